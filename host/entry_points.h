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
 *   entry    VW_RTN(NAME, index): its index in the host's VwRtns table,
 *            named VW_RTN_NAME there; or NO_VW_RTN: not in the table
 *   version  the least interface version for which VwGetRtns writes it
 *   driven   1 when a host drives documents with it (the reference host
 *            refuses a module whose table leaves it out), else 0
 *   result   the result type, then the parameters (void for none) */
#ifndef KQ_ENTRY_POINTS_H
#define KQ_ENTRY_POINTS_H

#define KQ_ENTRY_POINTS(X)                                                                       \
    X(VwStreamOpen, streamOpen, VW_RTN(STREAM_OPEN, 0), 1, 1, int32_t,                           \
      void* unused1, void* unused2, void* unused3, StreamInfo* info, TwProc* proc)               \
    X(VwStreamSection, streamSection, VW_RTN(STREAM_SECTION, 1), 1, 1, int32_t,                  \
      void* unused, TwProc* proc)                                                                \
    X(VwStreamRead, streamRead, VW_RTN(STREAM_READ, 2), 1, 1, int32_t,                           \
      TwStream* stream, TwProc* proc)                                                            \
    X(VwStreamTell, streamTell, VW_RTN(STREAM_TELL, 3), 1, 1, int32_t,                           \
      TwStream* stream, TwProc* proc)                                                            \
    X(VwStreamSeek, streamSeek, VW_RTN(STREAM_SEEK, 4), 1, 1, int32_t,                           \
      TwStream* stream, TwProc* proc)                                                            \
    X(VwGetInfo, getInfo, VW_RTN(GET_INFO, 5), 1, 1, int32_t, void* out, uint16_t type)          \
    X(VwGetData, getData, VW_RTN(GET_DATA, 6), 1, 1, void, void* target, void* source)           \
    X(VwSetData, setData, VW_RTN(SET_DATA, 7), 1, 1, void, void* source, void* target)           \
    X(VwLocalUp, localUp, VW_RTN(LOCAL_UP, 8), 1, 1, void,                                       \
      HostFile* file, TwStream** out, TwProc* proc)                                              \
    X(VwLocalDown, localDown, VW_RTN(LOCAL_DOWN, 9), 1, 1, void,                                 \
      TwStream* stream, HostFile** out)                                                          \
    X(VwAllocProc, allocProc, VW_RTN(ALLOC_PROC, 10), 1, 1, TwProc*, void)                       \
    X(VwFreeProc, freeProc, VW_RTN(FREE_PROC, 11), 1, 1, void, TwProc* proc)                     \
    X(VwSetUser, setUser, VW_RTN(SET_USER, 12), 1, 1, void,                                      \
      void* user1, void* user2, TwProc* proc)                                                    \
    X(VwSetSoRtn, setSoRtn, VW_RTN(SET_SO_RTN, 13), 1, 1, void,                                  \
      uint16_t id, void* routine, TwProc* proc)                                                  \
    X(VwStreamClose, streamClose, VW_RTN(STREAM_CLOSE, 14), 1, 0, void, void)                    \
    X(VwStreamReadRecord, streamReadRecord, VW_RTN(STREAM_READ_RECORD, 17), 1, 0, void, void)    \
    X(VwDoSpecial, doSpecial, VW_RTN(DO_SPECIAL, 18), 19, 0, int32_t, void)                      \
    X(VwGetRtns, getRtns, NO_VW_RTN, 0, 0, void, void** table, uint16_t interfaceVersion)        \
    X(VwGetSectionDataFunc, getSectionDataFunc, NO_VW_RTN, 0, 0, void, void)                     \
    X(VwSetSectionDataFunc, setSectionDataFunc, NO_VW_RTN, 0, 0, void, void)                     \
    X(SODummy, soDummy, NO_VW_RTN, 0, 0, int32_t, void)

/* An entry's index in VwRtns (-1 for NO_VW_RTN), and its enumerator of
 * VwRtnsEntry (none for NO_VW_RTN). VW_RTN and NO_VW_RTN are never macros:
 * they are pasted onto these names. */
#define KQ_ENTRY_INDEX(entry) KQ_ENTRY_INDEX_##entry
#define KQ_ENTRY_INDEX_VW_RTN(rtn, index) index
#define KQ_ENTRY_INDEX_NO_VW_RTN (-1)
#define KQ_ENTRY_ENUMERATOR(entry) KQ_ENTRY_ENUMERATOR_##entry
#define KQ_ENTRY_ENUMERATOR_VW_RTN(rtn, index) VW_RTN_##rtn = index,
#define KQ_ENTRY_ENUMERATOR_NO_VW_RTN
/* What a host writes for an entry only when it drives documents with it:
 * KQ_IF_DRIVEN(driven)(text). */
#define KQ_IF_DRIVEN(driven) KQ_IF_DRIVEN_##driven
#define KQ_IF_DRIVEN_1(...) __VA_ARGS__
#define KQ_IF_DRIVEN_0(...)

/* Entries of VwRtns that VwGetRtns sets to null: X(first, last, version),
 * written for the interface version given and above (34 and 35 always). */
#define KQ_NULL_ENTRIES(X)                                                                       \
    X(15, 16, 1)                                                                                 \
                                                                                                 \
    X(19, 22, 23)                                                                                \
                                                                                                 \
    X(23, 33, 30)                                                                                \
                                                                                                 \
    X(34, 35, 0)

/* The exported data, read-only: X(name, member, type, array bounds). */
#define KQ_EXPORTED_DATA(X)                                                                      \
    X(TwInit, twInit, const char, [80])                                                          \
                                                                                                 \
    X(VwTwOverlayId, overlayId, const uint8_t, [360])                                            \
                                                                                                 \
    X(version, versionVar, const char* const, )

#endif
