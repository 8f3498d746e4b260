// Writes seed inputs for the stream targets from application descriptions:
// per description its window, menu-bar and settings streams as the image
// builder encodes them. Usage: fuzz_seedmaker <out dir> <description>...
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/imagebuilder/datablocklayout.h"
#include "tools/imagebuilder/descriptionparser.h"
#include "tools/imagebuilder/fileio.h"

using namespace vx::imagebuilder;

namespace {

// Creates the directory when needed. With lengthWord, the byte count is put in front as a
// little-endian 32-bit word, so 300 bytes get 2C 01 00 00.
void Write(const std::filesystem::path& dir, const std::string& name, std::vector<uint8_t> bytes,
           bool lengthWord = false) {
    std::filesystem::create_directories(dir);
    if (lengthWord) {
        uint32_t n = uint32_t(bytes.size());
        bytes.insert(bytes.begin(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    }
    WriteWholeFile((dir / name).string(), bytes);
}

}  // namespace

int main(int argc, char** argv) {
    // Needs an output directory and at least one description; otherwise it exits with 2.
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_seedmaker <out dir> <description>...\n");
        return 2;
    }
    std::filesystem::path out = argv[1];
    for (int a = 2; a < argc; ++a) {
        // Seeds are named after the file's stem plus a counter over all items. Items that write
        // nothing still use up a number, so an application that is the second item gets "-1".
        std::string stem = std::filesystem::path(argv[a]).stem().string();
        std::vector<uint8_t> text = ReadWholeFile(argv[a]);
        Description d = ParseDescription(std::string(text.begin(), text.end()), argv[a]);
        int n = 0;
        for (const Item& item : d.items) {
            std::string name = stem + "-" + std::to_string(n++);
            // Only window seeds get the length word, because the window target reads a length word
            // before the stream it announces.
            if (item.kind == Item::kWindow)
                Write(out / "window_stream_fuzz", name, EncodeWindowStream(item.window), true);
            if (item.kind != Item::kApplication) continue;
            // Every resource of one application writes under the same name in its directory, so a
            // later menu bar or settings resource replaces an earlier one.
            for (const Resource& r : item.application.resources) {
                if (r.kind == Resource::kMenuBar)
                    Write(out / "menubar_stream_fuzz", name, EncodeMenuBarStream(r.menus));
                if (r.kind == Resource::kSettings)
                    Write(out / "settings_stream_fuzz", name, EncodeSettingsStream(r.settings));
            }
        }
    }
    return 0;
}
