// Writes the fuzz targets' seed corpus: whole files (sound, interrupted
// with a journal, flag set without a journal) and every page of a sound file.
#include <cstdio>
#include <string>

#include "db_seed_file.h"
#include "runtime/database/store/format.h"

namespace {

void write(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder holding file/ and page/>\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    using vx::db::fuzz::seedFile;
    auto sound = seedFile(60, 300);  // the page target's base file
    write(dir + "/file/sound", cat({0}, seedFile()));
    write(dir + "/file/small", cat({0}, seedFile(3)));
    std::vector<uint8_t> journal;
    auto open = seedFile(60, 40, true, &journal);
    uint32_t n = uint32_t(journal.size());
    write(dir + "/file/interrupted", cat(cat({1, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}, journal), open));
    write(dir + "/file/flag-without-journal", cat({0}, open));
    size_t pages = (sound.size() - vx::db::kHeaderSize) / vx::db::kPageSize;
    for (size_t p = 0; p < pages; ++p) {
        auto first = sound.begin() + long(vx::db::kHeaderSize + p * vx::db::kPageSize);
        std::vector<uint8_t> image(first, first + vx::db::kPageSize);
        // Trailing zeros are implied by the target.
        while (!image.empty() && image.back() == 0) image.pop_back();
        write(dir + "/page/page" + std::to_string(p), cat({uint8_t(p)}, image));
    }
    return 0;
}
