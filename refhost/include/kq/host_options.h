/* Settings of the reference host's option service (libkq_host.so).
 *
 * The filter module asks for one option, 112: its read-buffer size in KiB.
 * The answer is the value set with kq_host_set_buffer_kib, else the
 * environment variable KQ_BUFFER_KIB (a decimal number of KiB); with
 * neither, the service fails and the module uses its 2048-byte default. */
#ifndef KQ_HOST_OPTIONS_H
#define KQ_HOST_OPTIONS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the buffer size that option 112 answers, for every document opened
 * afterwards in this process. 0 takes the setting back (environment or
 * default again). Safe to call from any thread. */
void kq_host_set_buffer_kib(uint32_t kib);

#ifdef __cplusplus
}
#endif

#endif
