// The binary stream's typed reads over any file content, in an order and
// byte order the input chooses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/files/binaryio.h"
#include "tests/files/memoryfile.h"

using namespace vx::binaryio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Leading bytes up to 0xFF pick the reads; the bytes after it are the file.
    size_t ops = 0;
    while (ops < size && data[ops] != 0xFF) ++ops;
    if (ops == size) return 0;
    vxtest::MemoryFile file(std::string(reinterpret_cast<const char*>(data + ops + 1), size - ops - 1));
    for (size_t i = 0; i < ops; ++i) {
        bool little = data[i] & 0x80;
        switch (data[i] & 0x07) {
            case 0:
                ReadByte(&file);
                break;
            case 1:
                ReadShort(&file, little);
                break;
            case 2:
                ReadLong(&file, little);
                break;
            case 3:
                ReadSingle(&file, little);
                break;
            case 4:
                ReadDouble(&file, little);
                break;
            case 5:
                RuntimeUnlockString(ReadPString(&file));
                break;
            case 6:
                RuntimeUnlockString(ReadBytes(&file, int32_t(data[i] >> 3) * 37 - 100));
                break;
            case 7:
                file.Seek(int32_t(data[i] >> 3));
                break;
        }
    }
    return 0;
}
