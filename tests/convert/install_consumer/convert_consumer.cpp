// Converts one document to text on standard output with the installed
// conversion library; a failure is its message and exit code 1.
#include <kq/convert.h>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const kq::convert::Converter converter;
    kq::convert::Result r = converter.convert(kq::convert::Input::path(argv[1]),
                                              kq::convert::Output::fd(STDOUT_FILENO, "standard output"), {});
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", r.error.c_str());
        return 1;
    }
    return 0;
}
