/* The host's file object, as the filter module calls it.
 *
 * A HostFile is a record of nine pointer-sized entries; entry k (1..9) sits
 * at index k-1. Every operation receives the record itself first. Entries 1,
 * 3 and 7 are never called by the module, and a host may keep data of its
 * own after the nine entries (embed the HostFile first in a larger struct). */
#ifndef KQ_HOST_FILE_H
#define KQ_HOST_FILE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HostFile HostFile;

/* 0 = success; stores the bytes delivered (at most size, 0 at end of file). */
typedef int32_t (*HostFileReadFn)(HostFile* self, void* buf, uint32_t size, uint32_t* count);
/* 0 = success; origin is always 0 (from the start of the file). */
typedef int32_t (*HostFileSeekFn)(HostFile* self, uint16_t origin, int64_t offset);
/* Stores the current offset; the result is not examined. */
typedef int32_t (*HostFileTellFn)(HostFile* self, uint32_t* pos);
/* Called only as (24, NULL): nonzero = do not use Seek64/Tell64. */
typedef int32_t (*HostFileGetInfoFn)(HostFile* self, uint32_t code, void* arg);
typedef int32_t (*HostFileSeek64Fn)(HostFile* self, uint16_t origin, int64_t offset);
typedef int32_t (*HostFileTell64Fn)(HostFile* self, uint64_t* pos);

struct HostFile {
    void* entry1;              /* not used by the module */
    HostFileReadFn read;       /* entry 2 */
    void* entry3;              /* not used by the module */
    HostFileSeekFn seek;       /* entry 4 */
    HostFileTellFn tell;       /* entry 5 */
    HostFileGetInfoFn getInfo; /* entry 6 */
    void* entry7;              /* not used by the module */
    HostFileSeek64Fn seek64;   /* entry 8, may be NULL */
    HostFileTell64Fn tell64;   /* entry 9, may be NULL */
};

/* The GetInfo code that asks whether the 64-bit entries may be used. */
#define HOSTFILE_INFO_NO_64BIT 24u

#ifdef __cplusplus
}
#endif

#endif
