// The batch's named temporary files, registered with the support library's
// copy inside this library: a program's signal handler removes them here.
#include "kq/batch.h"
#include "kq/support/temp_file.h"
#include "kq/support/temp_names.h"

namespace kq::convert {

void remove_batch_temporaries() noexcept { kq::support::remove_temp_names(); }

void use_named_temporaries(bool named) { kq::support::use_named_temporaries(named); }

} // namespace kq::convert
