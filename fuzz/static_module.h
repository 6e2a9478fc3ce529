// The module linked into the fuzz target itself, presented like the module a
// host loads: its entry points taken from the table VwGetRtns fills.
#pragma once

#include "tw_module.h"

namespace kqfuzz {

const kqtest::TwModule& static_module();

} // namespace kqfuzz
