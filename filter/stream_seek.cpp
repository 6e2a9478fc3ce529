// VwStreamSeek: back to the recorded position (savedPos), with the layout
// window of layoutNo loaded; the next read applies that layout again.
#include "core/tw_proc.h"
#include "decoder/layout_index.h"
#include "filter/export.h"
#include "stream/tw_stream.h"

TW_EXPORT int32_t VwStreamSeek(TwStream* stream, TwProc* proc) {
    tw::window_switch(stream, proc, proc->save.layoutNo);
    tw::seek(stream, proc->save.savedPos);
    return 0;
}
