// The conversion library's own rate, as the server's benchmark compares it:
// one document converted COUNT times from memory on THREADS threads, the
// output discarded. Prints documents per second.
//
//   twserve_convert_rate FILE FORMAT THREADS COUNT
#include <kq/convert.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// The threads share one const converter and two counters, while each makes its own input and
// output over the one document in memory. The exit code is 2 for arguments that cannot be used, 1
// when a conversion failed, in which case no rate is printed, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: twserve_convert_rate FILE FORMAT THREADS COUNT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string document{std::istreambuf_iterator<char>(in), {}};
    const auto format = kq::convert::parse_format(argv[2]);
    const int threads = std::atoi(argv[3]);
    const long count = std::atol(argv[4]);
    // atoi and atol give 0 for text that is not a number, so such a THREADS or COUNT is refused
    // here too.
    if (!in.is_open() || !format || threads < 1 || count < 1) {
        std::fprintf(stderr, "twserve_convert_rate: bad arguments\n");
        return 2;
    }
    const kq::convert::Converter converter;
    kq::convert::Options options;
    options.format = *format;
    std::atomic<long> next{0}, failed{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            const auto output = kq::convert::Output::callback([](std::string_view) { return true; });
            const auto input = kq::convert::Input::bytes(document.data(), document.size());
            // Each pass claims one number, so exactly COUNT conversions run however the threads
            // share them. With COUNT 10 and 4 threads, the numbers 0 to 9 convert and each thread
            // stops on its own number from 10 to 13.
            while (next.fetch_add(1) < count)
                if (!converter.convert(input, output, options).ok()) failed.fetch_add(1);
        });
    for (auto& t : pool) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed.load()) {
        std::fprintf(stderr, "twserve_convert_rate: %ld conversions failed\n", failed.load());
        return 1;
    }
    std::printf("%.1f\n", static_cast<double>(count) / seconds);
    return 0;
}
