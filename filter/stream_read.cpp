// VwStreamRead: one read of the document's text body.
#include "core/tw_proc.h"
#include "decoder/text_decoder.h"
#include "filter/export.h"
#include "stream/tw_stream.h"

TW_EXPORT int32_t VwStreamRead(TwStream* stream, TwProc* proc) {
    return tw::read_document(stream, proc);
}
