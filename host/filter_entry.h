/* What the filter module libkq_tw.so exports, as a host sees it: the entry
 * points, the table VwGetRtns fills, the StreamInfo record VwStreamOpen fills
 * and the exported data. TwProc and TwStream are opaque to the host: it only
 * knows that a TwProc begins with TwSave, the decoding state it may copy
 * (VwGetInfo type 2 gives its size), and that the stream state block is what
 * VwGetData/VwSetData copy (VwGetInfo type 1). */
#ifndef KQ_FILTER_ENTRY_H
#define KQ_FILTER_ENTRY_H

#include <stdint.h>

#include "entry_points.h"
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

/* The VwGetInfo types with a meaning of their own; types 4, 5, 6 and 10 to
 * 13 give fixed values, and type 0 and those above 13 are not answered. */
enum VwInfoType {
    VW_INFO_STATE_BLOCK_SIZE = 1, /* uint16: TW_STATE_BLOCK_SIZE */
    VW_INFO_SAVE_SIZE = 2,        /* uint16: TW_SAVE_SIZE */
    VW_INFO_INIT_SIZE = 3,        /* uint16: TW_INIT_SIZE */
    VW_INFO_OVERLAY_CODE = 7,     /* uint16: the overlay code in VwTwOverlayId */
    VW_INFO_BUILD_DATE = 8,       /* 12 bytes: "Mmm dd yyyy" and its NUL */
    VW_INFO_BUILD_TIME = 9        /* 9 bytes: "hh:mm:ss" and its NUL */
};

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

/* Entries of the host's VwRtns table (at least VW_RTNS_MIN_ENTRIES), named
 * from the list of entry points: VW_RTN_STREAM_OPEN = 0 ... VW_RTN_DO_SPECIAL = 18. */
enum VwRtnsEntry {
#define KQ_RTNS_ENTRY(name, member, entry, ...) KQ_ENTRY_ENUMERATOR(entry)
    KQ_ENTRY_POINTS(KQ_RTNS_ENTRY)
#undef KQ_RTNS_ENTRY
};
#define VW_RTNS_MIN_ENTRIES 36

/* Exported entry points and data, declared from their one list. */
#define KQ_DECLARE_ENTRY_POINT(name, member, entry, version, driven, result, ...)                \
    KQ_FILTER_API result name(__VA_ARGS__);
KQ_ENTRY_POINTS(KQ_DECLARE_ENTRY_POINT)
#undef KQ_DECLARE_ENTRY_POINT

#define KQ_DECLARE_EXPORTED_DATA(name, member, type, bounds) extern KQ_FILTER_API type name bounds;
KQ_EXPORTED_DATA(KQ_DECLARE_EXPORTED_DATA)
#undef KQ_DECLARE_EXPORTED_DATA

#ifdef __cplusplus
}
#endif

#endif
