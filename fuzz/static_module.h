// The module linked into the fuzz target itself, presented like the module a
// host loads: the same exported entry points, reached through a TwModule.
#pragma once

#include "tw_module.h"

namespace kqfuzz {

const kqtest::TwModule& static_module();

} // namespace kqfuzz
