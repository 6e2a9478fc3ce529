// Where a document goes as it is written: a string (tests, samples) or a
// file descriptor behind a fixed buffer, so that writing any size of
// document takes the same memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace twgen {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(std::string_view bytes) = 0;
};

class StringSink final : public ByteSink {
public:
    void write(std::string_view bytes) override { bytes_.append(bytes); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Buffers writes to a file descriptor it does not own. Errors throw
// std::runtime_error with the name given for the file.
class FdSink final : public ByteSink {
public:
    FdSink(int fd, std::string name);
    ~FdSink() override = default;
    void write(std::string_view bytes) override;
    void flush();

private:
    int fd_;
    std::string name_;
    std::vector<char> buffer_;
    size_t used_ = 0;
};

} // namespace twgen
