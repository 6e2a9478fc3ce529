/* Services the host supplies to the filter module: memory for the
 * per-document record and the global option service. The module imports
 * these names; the reference host's libkq_host.so defines them, and a host
 * process that defines them itself takes precedence. */
#ifndef KQ_HOST_SERVICES_H
#define KQ_HOST_SERVICES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Memory service: a handle, NULL on failure. */
void* SYSNativeAlloc(uint32_t size);
/* The block's address, valid until SYSNativeUnlock; NULL on failure. */
void* SYSNativeLock(void* handle);
void SYSNativeUnlock(void* handle);
void SYSNativeFree(void* handle);

/* Option service: *size holds the value area's size on entry; 0 = success. */
int32_t UTGetGlobalOption(uint32_t id, void* value, uint32_t* size);

/* The only option the module asks for: the read-buffer size in KiB. */
#define KQ_OPTION_BUFFER_KIB 112u

#ifdef __cplusplus
}
#endif

#endif
