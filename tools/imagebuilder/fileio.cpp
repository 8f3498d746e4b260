/*
 * Reads or writes a whole file as raw bytes and throws BuildError naming the path when opening,
 * reading or writing fails.
 */
#include "fileio.h"

#include <fstream>
#include <iterator>

#include "builderror.h"

namespace vx::imagebuilder {

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BuildError("cannot open " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets eof and fail bits, so only bad() marks a real read error.
    if (in.bad()) throw BuildError("cannot read " + path);
    return bytes;
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw BuildError("cannot create " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Flushing here surfaces write errors that would otherwise be lost when the stream is closed
    // in its destructor.
    if (!out.flush()) throw BuildError("cannot write " + path);
}

}  // namespace vx::imagebuilder
