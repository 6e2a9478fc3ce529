// The calls a MemoryHostFile recorded, one short text each, so that tests
// can state whole call sequences:
//   "GetInfo"        GetInfo(24, NULL) (another code shows as "GetInfo(code)")
//   "Tell=4"         Tell storing 4 ("Tell=?" when it stored nothing); Tell64 likewise
//   "Seek(4)"        Seek to offset 4, "Seek(4)!" when it failed; Seek64 likewise
//   "Read(2048)=17"  Read asked for 2048 bytes and delivered 17, "Read(2048)!" failed
#pragma once

#include <string>
#include <vector>

#include "memory_host_file.h"

namespace kqtest {

inline std::string brief(const HostCall& c) {
    auto n = [](int64_t v) { return std::to_string(v); };
    switch (c.op) {
    case HostOp::GetInfo: return c.arg == HOSTFILE_INFO_NO_64BIT ? "GetInfo" : "GetInfo(" + n(c.arg) + ")";
    case HostOp::Tell:
        return c.answer < 0 ? "Tell=?" : "Tell=" + n(static_cast<uint32_t>(c.answer));
    case HostOp::Tell64: return c.answer < 0 ? "Tell64=?" : "Tell64=" + n(c.answer);
    case HostOp::Seek: return "Seek(" + n(c.arg) + ")" + (c.result != 0 ? "!" : "");
    case HostOp::Seek64: return "Seek64(" + n(c.arg) + ")" + (c.result != 0 ? "!" : "");
    case HostOp::Read:
        return "Read(" + n(c.arg) + ")" + (c.result != 0 ? "!" : "=" + n(c.answer));
    }
    return "?";
}

inline std::vector<std::string> brief_calls(const MemoryHostFile& f) {
    std::vector<std::string> out;
    for (const HostCall& c : f.calls) out.push_back(brief(c));
    return out;
}

// The calls recorded since the last take, which forgets them.
inline std::vector<std::string> take_calls(MemoryHostFile& f) {
    std::vector<std::string> out = brief_calls(f);
    f.clear_calls();
    return out;
}

} // namespace kqtest
