// Named temporary files that must not outlive the process: where the file
// system has no unnamed files, outputs are written under a hidden name, and
// a program's signal handler removes every such name before it ends
// (kq::convert::remove_batch_temporaries).
#pragma once

#include <string>

namespace kq::convert::detail {

// A name under folder descriptor `dir`, removed by remove_batch_temporaries while
// registered. The registration ends (without removing the file) when the
// object is destroyed or forget() is called.
class TempName {
public:
    TempName(int dir, const std::string& name);
    ~TempName() { forget(); }
    TempName(const TempName&) = delete;
    TempName& operator=(const TempName&) = delete;
    void forget();

private:
    int slot_ = -1;
};

} // namespace kq::convert::detail
