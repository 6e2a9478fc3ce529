// The golden outputs each document has, one name a line, from the
// conversion library's formats table: every format twconv offers that
// writes a text file of its own (not jsonl, whose records wrap another format,
// nor docx and odt),
// then with -s where standalone applies, and each of those with
// --commands keep where command lines can be kept ("html-standalone-keep").
#include <kq/convert.h>

#include <cstdio>
#include <string>

int main() {
    for (const kq::convert::FormatInfo& f : kq::convert::formats()) {
        // Binary packages are checked by their readers, not byte for byte.
        if (!f.offered || f.extension == nullptr || !f.utf8) continue;
        for (const bool standalone : {false, true}) {
            if (standalone && !f.standalone) continue;
            const std::string name = std::string(f.name) + (standalone ? "-standalone" : "");
            std::printf("%s\n", name.c_str());
            if (f.commands) std::printf("%s-keep\n", name.c_str());
        }
    }
    return 0;
}
