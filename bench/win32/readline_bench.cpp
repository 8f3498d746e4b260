// Line reading speed: TextInputStreamReadLine over a generated text file of
// one number per line, beside a plain loop that reads the same file in large
// blocks and splits it into std::string lines, in the same process. Not a
// test: it prints figures only.
//
// Usage: readline_bench [scale]   (10,000,000 lines times scale)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchclock.h"
#include "runtime/files/folderitem.h"
#include "runtime/files/streams.h"

namespace {

// Size of each ReadFile in the baseline; a line that straddles two blocks is carried over in
// `pending` and finished in the next block.
constexpr DWORD kBaselineBlock = 64 * 1024;

// The byte totals are stored here at the end, and writing to a volatile cannot be dropped, so the
// work that produced them stays in the timed code.
volatile size_t g_sink;

// Numbers 0..99999 with CR LF line ends, as the histogram application reads.
bool Generate(const std::string& path, long lines) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string chunk;
    // A fixed seed and a linear congruential step that wraps mod 2^32 make every run write the
    // same file.
    unsigned seed = 12345;
    for (long i = 0; i < lines; ++i) {
        seed = seed * 1103515245u + 12345u;
        chunk += std::to_string((seed >> 8) % 100000);
        chunk += "\r\n";
        // The buffer is flushed once it passes 1 MiB or after the last line, so memory stays
        // bounded whatever the line count.
        if (chunk.size() > (1 << 20) || i + 1 == lines) {
            DWORD written = 0;
            WriteFile(h, chunk.data(), DWORD(chunk.size()), &written, nullptr);
            chunk.clear();
        }
    }
    CloseHandle(h);
    return true;
}

// Counts lines and sums their lengths as ReadLine returns them; each line is unlocked once
// measured, and the stream and item after the stream is closed.
long RuntimeLines(const std::string& path, size_t* bytes) {
    ObjectHandle item = FolderItemFromPath(path.c_str());
    ObjectHandle in = FolderItemOpenTextFile(item);
    long n = 0;
    size_t total = 0;
    while (!TextInputStreamEOF(in, 0)) {
        StringHandle line = TextInputStreamReadLine(in);
        total += size_t(vx::StringLength(line));
        RuntimeUnlockString(line);
        ++n;
    }
    TextInputStreamClose(in);
    RuntimeUnlockObject(in);
    RuntimeUnlockObject(item);
    *bytes = total;
    return n;
}

// Counts CR, LF or CR LF as one line end; answers 0 lines when the file cannot be opened. Example:
// a block ending "12\r" yields line "12" and sets skipLf; a next block starting "\n3" skips that
// LF at i == start, and "3" is left in `pending`.
long BaselineLines(const std::string& path, size_t* bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    std::vector<char> block(kBaselineBlock);
    std::string pending;
    long n = 0;
    size_t total = 0;
    bool skipLf = false;
    DWORD got = 0;
    while (ReadFile(h, block.data(), kBaselineBlock, &got, nullptr) && got > 0) {
        size_t start = 0;
        for (size_t i = 0; i < got; ++i) {
            const char c = block[i];
            if (c != '\r' && c != '\n') continue;
            if (c == '\n' && skipLf && i == start) {
                skipLf = false;
                start = i + 1;
                continue;
            }
            pending.append(block.data() + start, i - start);
            std::string line = std::move(pending);
            pending.clear();
            total += line.size();
            ++n;
            skipLf = c == '\r';
            start = i + 1;
        }
        pending.append(block.data() + start, got - start);
    }
    // A last line with no line end is still counted; a file ending in a line end adds no empty
    // line.
    if (!pending.empty()) {
        total += pending.size();
        ++n;
    }
    CloseHandle(h);
    *bytes = total;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    // atof answers 0 for text it cannot read, so bad or non-positive input falls back to scale 1;
    // "0.5" gives 5,000,000 lines.
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    const long lines = long(10000000.0 * (scale > 0 ? scale : 1.0));
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string path = std::string(temp) + "readline_bench.txt";
    if (!Generate(path, lines)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    size_t runtimeBytes = 0, baselineBytes = 0;
    // A first pass over each warms the file cache for both.
    BaselineLines(path, &baselineBytes);
    bench::Clock::time_point start = bench::Clock::now();
    // ReadLine is timed before the baseline, on a file the first baseline pass has already read.
    const long runtimeLines = RuntimeLines(path, &runtimeBytes);
    const double runtimeSeconds = bench::SecondsSince(start);
    start = bench::Clock::now();
    const long baselineLines = BaselineLines(path, &baselineBytes);
    const double baselineSeconds = bench::SecondsSince(start);
    // What the runtime's own string records cost per line, for reading the
    // ratio: every ReadLine result is one.
    start = bench::Clock::now();
    // The same number of strings as lines, each of 5 characters, like most generated numbers; the
    // lengths go into runtimeBytes so the loop feeds g_sink.
    for (long i = 0; i < lines; ++i) {
        StringHandle s = vx::NewString("12345", 5);
        runtimeBytes += size_t(vx::StringLength(s));
        RuntimeUnlockString(s);
    }
    const double stringSeconds = bench::SecondsSince(start);
    g_sink = runtimeBytes + baselineBytes;
    DeleteFileA(path.c_str());

    // ns/line is seconds * 1e9 / lines: 2.5 s over 10,000,000 lines gives 250 ns/line.
    std::printf("ReadLine          %ld lines %9.3f s  %7.1f ns/line\n", runtimeLines, runtimeSeconds,
                runtimeSeconds * 1e9 / double(runtimeLines));
    std::printf("block read+split  %ld lines %9.3f s  %7.1f ns/line\n", baselineLines, baselineSeconds,
                baselineSeconds * 1e9 / double(baselineLines));
    std::printf("string make+free  %ld times %9.3f s  %7.1f ns/string\n", lines, stringSeconds,
                stringSeconds * 1e9 / double(lines));
    // Above 1 means ReadLine is slower than the block split; differing counts mean the two readers
    // split the file differently.
    std::printf("ratio %.2f%s\n", runtimeSeconds / baselineSeconds,
                runtimeLines == baselineLines ? "" : "  (line counts differ!)");
    return 0;
}
