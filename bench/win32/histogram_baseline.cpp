// The yardstick for the histogram application's File > Open: a plain console
// program that does the same work without the runtime. It reads the file in
// 64 KB blocks, splits it at CR, LF and CR LF, parses every line with a
// correctly rounded parser (std::from_chars), counts the truncated and
// clamped values in 100000 bins, computes count, minimum, maximum, mean,
// median, peak and sample standard deviation as the application does, and
// writes the same table of counts. Not a test: it prints figures only.
//
//   histogram_baseline --generate FILE LINES [RANGE]
//                                              writes LINES numbers 0..RANGE-1 (default 100000;
//                                              fixed seed, CR LF)
//   histogram_baseline FILE TABLE              prints "seconds: S", "cpu seconds: S" and
//                                              "fields: num|min|max|mean|median|sigma|peak"
#include <windows.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr DWORD kBlock = 64 * 1024;
constexpr int kMaxValue = 99999;

bool Generate(const char* path, long lines, unsigned range) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string chunk;
    unsigned seed = 12345;
    for (long i = 0; i < lines; ++i) {
        seed = seed * 1103515245u + 12345u;
        chunk += std::to_string((seed >> 8) % range);
        chunk += "\r\n";
        if (chunk.size() > (1 << 20) || i + 1 == lines) {
            DWORD written = 0;
            WriteFile(h, chunk.data(), DWORD(chunk.size()), &written, nullptr);
            chunk.clear();
        }
    }
    CloseHandle(h);
    return true;
}

// Processor time of the process so far (user and kernel): on a shared
// machine it varies far less than the elapsed time.
double ProcessorSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) { return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

// Truncation toward zero; NaN, infinities and values outside 32 bits give
// the smallest integer, as the application's conversion does.
int32_t Truncate(double x) {
    if (!(x >= -2147483648.0 && x < 2147483648.0)) return INT32_MIN;
    return int32_t(x);
}

struct Counts {
    std::vector<int32_t> bins = std::vector<int32_t>(kMaxValue + 1, 0);
    int32_t minimum = kMaxValue, maximum = 0, count = 0;
    double sum = 0.0;

    void Add(const char* begin, const char* end) {
        while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
        double x = 0.0;
        if (begin < end && *begin == '+') ++begin;
        if (std::from_chars(begin, end, x).ec != std::errc()) x = 0.0;
        int32_t v = Truncate(x);
        sum += double(v);
        ++count;
        if (v < 0) v = 0;
        if (v > kMaxValue) v = kMaxValue;
        if (v > maximum) maximum = v;
        if (v < minimum) minimum = v;
        ++bins[size_t(v)];
    }
};

bool Read(const char* path, Counts* counts) {
    HANDLE h =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::vector<char> block(kBlock);
    std::string carry;  // the unfinished line at the end of a block
    bool afterCr = false;
    DWORD got = 0;
    while (ReadFile(h, block.data(), kBlock, &got, nullptr) && got > 0) {
        const char* p = block.data();
        const char* end = p + got;
        if (afterCr && *p == '\n') ++p;
        afterCr = false;
        const char* start = p;
        for (; p < end; ++p) {
            if (*p != '\r' && *p != '\n') continue;
            if (carry.empty()) {
                counts->Add(start, p);
            } else {
                carry.append(start, p);
                counts->Add(carry.data(), carry.data() + carry.size());
                carry.clear();
            }
            if (*p == '\r') {
                if (p + 1 == end)
                    afterCr = true;
                else if (p[1] == '\n')
                    ++p;
            }
            start = p + 1;
        }
        carry.append(start, end);
    }
    CloseHandle(h);
    // The last line needs no line end; an empty file still gives one line.
    if (!carry.empty() || counts->count == 0) counts->Add(carry.data(), carry.data() + carry.size());
    return true;
}

bool WriteTable(const char* path, const Counts& c) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string out;
    char line[64];
    for (int32_t v = c.minimum; v <= c.maximum; ++v) {
        int n = std::snprintf(line, sizeof line, "%d , %d\r\n", v, c.bins[size_t(v)]);
        out.append(line, size_t(n));
    }
    DWORD written = 0;
    bool ok = WriteFile(h, out.data(), DWORD(out.size()), &written, nullptr) && written == out.size();
    CloseHandle(h);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--generate") {
        unsigned range = argc == 5 ? unsigned(std::strtoul(argv[4], nullptr, 10)) : 100000u;
        return range > 0 && Generate(argv[2], std::atol(argv[3]), range) ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: histogram_baseline --generate FILE LINES [RANGE] | histogram_baseline FILE TABLE\n");
        return 2;
    }
    auto started = std::chrono::steady_clock::now();
    const double startedCpu = ProcessorSeconds();
    Counts c;
    if (!Read(argv[1], &c)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    int32_t peakCount = 0, peakBin = 0;
    for (int32_t v = c.minimum; v <= c.maximum; ++v)
        if (c.bins[size_t(v)] > peakCount) peakCount = c.bins[size_t(v)], peakBin = v;
    double mean = c.sum / double(c.count);
    int64_t running = 0;
    int32_t value = 0;
    while (double(running) < double(c.count) / 2.0) running += c.bins[size_t(value++)];
    if (!WriteTable(argv[2], c)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    double acc = 0.0;
    for (int32_t v = c.minimum; v <= c.maximum; ++v) acc += (v - mean) * (v - mean) * double(c.bins[size_t(v)]);
    double sigma = std::sqrt(acc / double(c.count - 1));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("cpu seconds: %.3f\n", ProcessorSeconds() - startedCpu);
    std::printf("seconds: %.3f\nfields: %d|%d|%d|%.7f|%d|%.7f|Peak: %d at %d\n", seconds, c.count, c.minimum, c.maximum,
                mean, value - 1, sigma, peakCount, peakBin);
    return 0;
}
