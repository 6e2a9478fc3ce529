// Marks the definition of an exported C name. Its visibility comes from its
// declaration in host/filter_entry.h; everything else in the module is hidden.
#pragma once

#define TW_EXPORT extern "C"
