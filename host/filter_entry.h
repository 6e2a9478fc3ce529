/* What the filter module libkq_tw.so exports, as a host sees it: the entry
 * points, the table VwGetRtns fills, the StreamInfo record VwStreamOpen fills
 * and the exported data. TwProc and TwStream are opaque to the host: it only
 * knows that a TwProc begins with TwSave, the decoding state it may copy
 * (VwGetInfo type 2 gives its size), and that the stream state block is what
 * VwGetData/VwSetData copy (VwGetInfo type 1). */
#ifndef KQ_FILTER_ENTRY_H
#define KQ_FILTER_ENTRY_H

#include <stdint.h>

#include "host_file.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The module's exports keep default visibility even when it builds with
 * hidden visibility for everything else. */
#define KQ_FILTER_API __attribute__((visibility("default")))

typedef struct TwProc TwProc;
typedef struct TwStream TwStream;

/* Sizes the host can also ask VwGetInfo for. */
#define TW_STATE_BLOCK_SIZE 44u /* type 1 */
#define TW_SAVE_SIZE 1096u      /* type 2 */
#define TW_INIT_SIZE 80u        /* type 3 */

/* The one address inside TwSave: TwProc.keywords, the address of TwInit in
 * this process. A copy of TwSave kept beyond the process (or beyond this
 * load of the module) leaves these bytes out; putting such a copy back keeps
 * the live record's own. */
#define TW_SAVE_KEYWORDS_OFFSET 40u
#define TW_SAVE_KEYWORDS_SIZE 8u

/* The record VwStreamOpen fills: bytes 0-7 and the name at 24; bytes 8-23
 * and everything after the name's NUL stay as the host had them. */
typedef struct StreamInfo {
    int32_t formatId;        /* 120 */
    int32_t formatFlags;     /* 0x10100 */
    uint8_t hostBytes[16];   /* never written by the module */
    char formatName[40];     /* "TotalWord" and its NUL */
} StreamInfo;

/* Entries of the host's VwRtns table (at least VW_RTNS_MIN_ENTRIES). */
enum VwRtnsEntry {
    VW_RTN_STREAM_OPEN = 0,
    VW_RTN_STREAM_SECTION = 1,
    VW_RTN_STREAM_READ = 2,
    VW_RTN_STREAM_TELL = 3,
    VW_RTN_STREAM_SEEK = 4,
    VW_RTN_GET_INFO = 5,
    VW_RTN_GET_DATA = 6,
    VW_RTN_SET_DATA = 7,
    VW_RTN_LOCAL_UP = 8,
    VW_RTN_LOCAL_DOWN = 9,
    VW_RTN_ALLOC_PROC = 10,
    VW_RTN_FREE_PROC = 11,
    VW_RTN_SET_USER = 12,
    VW_RTN_SET_SO_RTN = 13,
    VW_RTN_STREAM_CLOSE = 14,
    VW_RTN_STREAM_READ_RECORD = 17,
    VW_RTN_DO_SPECIAL = 18
};
#define VW_RTNS_MIN_ENTRIES 36

/* Exported entry points. */
KQ_FILTER_API void VwGetRtns(void** table, uint16_t interfaceVersion);
KQ_FILTER_API int32_t VwStreamOpen(void* unused1, void* unused2, void* unused3, StreamInfo* info, TwProc* proc);
KQ_FILTER_API int32_t VwStreamSection(void* unused, TwProc* proc);
KQ_FILTER_API int32_t VwStreamRead(TwStream* stream, TwProc* proc);
KQ_FILTER_API int32_t VwStreamTell(TwStream* stream, TwProc* proc);
KQ_FILTER_API int32_t VwStreamSeek(TwStream* stream, TwProc* proc);
KQ_FILTER_API int32_t VwGetInfo(void* out, uint16_t type);
KQ_FILTER_API void VwGetData(void* target, void* source);
KQ_FILTER_API void VwSetData(void* source, void* target);
KQ_FILTER_API void VwLocalUp(HostFile* file, TwStream** out, TwProc* proc);
KQ_FILTER_API void VwLocalDown(TwStream* stream, HostFile** out);
KQ_FILTER_API TwProc* VwAllocProc(void);
KQ_FILTER_API void VwFreeProc(TwProc* proc);
KQ_FILTER_API void VwSetUser(void* user1, void* user2, TwProc* proc);
KQ_FILTER_API void VwSetSoRtn(uint16_t id, void* routine, TwProc* proc);
KQ_FILTER_API void VwStreamClose(void);
KQ_FILTER_API void VwStreamReadRecord(void);
KQ_FILTER_API int32_t VwDoSpecial(void);
KQ_FILTER_API void VwGetSectionDataFunc(void);
KQ_FILTER_API void VwSetSectionDataFunc(void);
KQ_FILTER_API int32_t SODummy(void);

/* Exported data, read-only. */
extern KQ_FILTER_API const char TwInit[80];
extern KQ_FILTER_API const uint8_t VwTwOverlayId[360];
extern KQ_FILTER_API const char* const version;

#ifdef __cplusplus
}
#endif

#endif
