// A shared library with none of a filter module's entry points.
extern "C" __attribute__((visibility("default"))) int not_a_module() { return 0; }
