/* Every export of the filter module, each written once. The lists are
 * X-macros: a user defines X and expands the list, and so gets the ABI
 * declarations (filter_entry.h), the module's routine table (VwGetRtns), the
 * version script (CMake reads the names from this file), the exported-name
 * check, the tests' table of entry points and the reference host's loader.
 * Adding an entry point is one line here, and its definition in filter/.
 *
 * KQ_ENTRY_POINTS(X): X(name, member, entry, version, driven, result, params...)
 *   name     the exported C name
 *   member   its name as a field of a host's table of entry points
 *   entry    its index in the host's VwRtns table, or -1: not in the table
 *   version  the least interface version for which VwGetRtns writes it
 *   driven   1 when a host drives documents with it (the reference host
 *            refuses a module whose table leaves it out), else 0
 *   result   the result type, then the parameters (void for none) */
#ifndef KQ_ENTRY_POINTS_H
#define KQ_ENTRY_POINTS_H

#define KQ_ENTRY_POINTS(X)                                                                       \
    X(VwStreamOpen, streamOpen, 0, 1, 1, int32_t,                                                \
      void* unused1, void* unused2, void* unused3, StreamInfo* info, TwProc* proc)               \
    X(VwStreamSection, streamSection, 1, 1, 1, int32_t, void* unused, TwProc* proc)              \
    X(VwStreamRead, streamRead, 2, 1, 1, int32_t, TwStream* stream, TwProc* proc)                \
    X(VwStreamTell, streamTell, 3, 1, 1, int32_t, TwStream* stream, TwProc* proc)                \
    X(VwStreamSeek, streamSeek, 4, 1, 1, int32_t, TwStream* stream, TwProc* proc)                \
    X(VwGetInfo, getInfo, 5, 1, 1, int32_t, void* out, uint16_t type)                            \
    X(VwGetData, getData, 6, 1, 1, void, void* target, void* source)                             \
    X(VwSetData, setData, 7, 1, 1, void, void* source, void* target)                             \
    X(VwLocalUp, localUp, 8, 1, 1, void, HostFile* file, TwStream** out, TwProc* proc)           \
    X(VwLocalDown, localDown, 9, 1, 1, void, TwStream* stream, HostFile** out)                   \
    X(VwAllocProc, allocProc, 10, 1, 1, TwProc*, void)                                           \
    X(VwFreeProc, freeProc, 11, 1, 1, void, TwProc* proc)                                        \
    X(VwSetUser, setUser, 12, 1, 1, void, void* user1, void* user2, TwProc* proc)                \
    X(VwSetSoRtn, setSoRtn, 13, 1, 1, void, uint16_t id, void* routine, TwProc* proc)            \
    X(VwStreamClose, streamClose, 14, 1, 0, void, void)                                          \
    X(VwStreamReadRecord, streamReadRecord, 17, 1, 0, void, void)                                \
    X(VwDoSpecial, doSpecial, 18, 19, 0, int32_t, void)                                          \
    X(VwGetRtns, getRtns, -1, 0, 0, void, void** table, uint16_t interfaceVersion)               \
    X(VwGetSectionDataFunc, getSectionDataFunc, -1, 0, 0, void, void)                            \
    X(VwSetSectionDataFunc, setSectionDataFunc, -1, 0, 0, void, void)                            \
    X(SODummy, soDummy, -1, 0, 0, int32_t, void)

/* Entries of VwRtns that VwGetRtns sets to null: X(first, last, version),
 * written for the interface version given and above (34 and 35 always). */
#define KQ_NULL_ENTRIES(X)                                                                       \
    X(15, 16, 1)                                                                                 \
    X(19, 22, 23)                                                                                \
    X(23, 33, 30)                                                                                \
    X(34, 35, 0)

/* The exported data, read-only: X(name, member, type, array bounds). */
#define KQ_EXPORTED_DATA(X)                                                                      \
    X(TwInit, twInit, const char, [80])                                                          \
    X(VwTwOverlayId, overlayId, const uint8_t, [360])                                            \
    X(version, versionVar, const char* const, )

#endif
