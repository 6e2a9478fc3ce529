// Resumes bookmarks from their byte forms in a process of its own: for each
// FORM file, a fresh document over DOCUMENT resumed there and read to the
// end, stopping at every break. Prints each read's calls one a line, "--"
// after each read and "==" after each bookmark.
// Exit codes: 0 done, 1 a file or form could not be used, 2 usage.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "kq/document.h"
#include "kq/input_file.h"
#include "kq/module.h"
#include "recording_sink.h"

namespace {

std::vector<unsigned char> file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string(path) + ": cannot open");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: resume_from_bytes DOCUMENT FORM...\n");
        return 2;
    }
    try {
        const kq::Module module;
        const std::vector<unsigned char> document = file_bytes(argv[1]);
        for (int i = 2; i < argc; ++i) {
            kq::Bookmark mark = kq::Bookmark::parse(module, file_bytes(argv[i]));
            kq::MemoryFile file(document.data(), document.size());
            kqtest::RecordingSink sink;
            sink.stopAtBreaks = true;
            kq::Document doc(module, file, sink);
            doc.resume(mark);
            for (int reads = 0; reads < 1000000; ++reads) {
                sink.calls.clear();
                kq::ReadEnd end = doc.read();
                for (const std::string& call : sink.calls) std::cout << call << '\n';
                std::cout << "--\n";
                if (end != kq::ReadEnd::Stopped) break;
            }
            std::cout << "==\n";
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "resume_from_bytes: %s\n", e.what());
        return 1;
    }
    return std::cout.flush() ? 0 : 1;
}
