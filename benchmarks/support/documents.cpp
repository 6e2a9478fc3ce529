/*
 * Runs the twgen generator into one of two sinks: a string cached for the life of the process, or
 * a file descriptor when the document belongs on disk. TempDir gives such files a folder that goes
 * away with the object.
 */
#include "documents.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <tuple>
#include <unistd.h>

#include "twgen/byte_sink.h"
#include "twgen/generator.h"

namespace kqbench {

const std::string& document(uint64_t size, uint64_t seed, const char* mix, int layouts) {
    // Map nodes stay put when others are added, so references returned earlier remain valid.
    static std::map<std::tuple<uint64_t, uint64_t, std::string, int>, std::string> made;
    auto key = std::make_tuple(size, seed, std::string(mix), layouts);
    auto it = made.find(key);
    if (it == made.end()) {
        twgen::StringSink sink;
        twgen::generate(twgen::generator_options(size, seed, mix, layouts), sink);
        it = made.emplace(key, sink.bytes()).first;
    }
    return it->second;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kq_bench_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

uint64_t write_document(const std::string& path, uint64_t size, uint64_t seed, const char* mix, int layouts) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error(path + ": cannot create");
    twgen::FdSink sink(fd, path);
    twgen::GenStats stats = twgen::generate(twgen::generator_options(size, seed, mix, layouts), sink);
    sink.flush();
    ::close(fd);
    return stats.bytes;
}

} // namespace kqbench
