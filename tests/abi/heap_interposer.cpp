/*
 * Takes the program's malloc, free, calloc and realloc calls and hands them on to glibc's __libc_
 * functions, which avoids calling itself. While watching is on, malloc and free record each call
 * in the one HeapControl that heap() returns; calloc and realloc pass through uncounted.
 */
#include "heap_interposer.h"

#include <cerrno>

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
}

namespace kqtest {

HeapControl& heap() {
    static HeapControl control;
    return control;
}

} // namespace kqtest

extern "C" {

void* malloc(size_t size) {
    kqtest::HeapControl& h = kqtest::heap();
    if (!h.watching) return __libc_malloc(size);
    int n = h.mallocs++;
    if (n < kqtest::HeapControl::kMax) h.sizes[n] = size;
    auto number = static_cast<uint64_t>(n) + 1;
    // With failAt 2, call 1 succeeds and call 2 fails; call 3 fails too only when persistent is
    // set.
    if (h.failAt != 0 && (number == h.failAt || (h.persistent && number > h.failAt))) {
        errno = ENOMEM;
        return nullptr;
    }
    void* p = __libc_malloc(size);
    if (n < kqtest::HeapControl::kMax) h.returned[n] = p;
    return p;
}

void free(void* p) {
    kqtest::HeapControl& h = kqtest::heap();
    if (h.watching && p != nullptr) {
        if (h.frees < kqtest::HeapControl::kMax) h.freed[h.frees] = p;
        ++h.frees;
    }
    __libc_free(p);
}

void* calloc(size_t n, size_t size) { return __libc_calloc(n, size); }

void* realloc(void* p, size_t size) { return __libc_realloc(p, size); }

} // extern "C"
