// Path rules and file-type matching over any path and name texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzbytes.h"
#include "runtime/files/filetypes.h"
#include "runtime/files/pathrules.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxfuzz::FuzzBytes in(data, size);
    // The low bit of the first byte selects the directory case passed to TransferTarget.
    bool directory = in.Byte() & 1;
    std::string a = in.Piece();
    std::string b = in.Piece();
    path::CurrentPath(a);
    path::Split(a);
    path::ParentPath(a);
    path::HasVolume(b);
    path::ResolveAgainst(a, b);
    path::ChildPath(a, b);
    path::RenamedPath(a, b);
    path::TransferTarget(a, b, directory);
    path::IsDriveRoot(a);
    path::SameName(a, b);
    // A 16-byte buffer, so that most texts are longer than the room CopyToBuffer is given.
    char buffer[16];
    path::CopyToBuffer(b, buffer, sizeof buffer);

    std::vector<filetypes::FileType> types;
    // Up to 8 types, each taking four pieces in turn. Once the input runs out, further pieces are
    // empty strings.
    while (!in.Done() && types.size() < 8) {
        filetypes::FileType t;
        t.name = in.Piece();
        t.creator = in.Piece();
        t.typeCode = in.Piece();
        t.extensions = in.Piece();
        types.push_back(t);
    }
    // The results are discarded; only running these matchers over the built types and texts
    // matters.
    filetypes::BuildFilter(types, b);
    filetypes::TypeNameForPath(types, a);
    filetypes::FourCharCode(b);
    return 0;
}
