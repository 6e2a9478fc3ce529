// Converts one document with the installed host library and prints where
// the module came from, the number of characters and the read results.
#include <kq/host.h>

#include <cstdio>

struct Counter : kq::Sink {
    long chars = 0;
    void on_char(uint16_t) override { ++chars; }
};

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    kq::Module module;
#ifdef PACKAGE_MODULE
    if (module.path() != PACKAGE_MODULE) return 3;
#endif
    auto file = kq::FdFile::open(argv[1]);
    Counter sink;
    kq::Document doc(module, *file, sink);
    kq::ReadEnd end = doc.read();
    std::printf("module %s\nchars %ld\nend %d\n", module.path().c_str(), sink.chars, int(end));
    return 0;
}
