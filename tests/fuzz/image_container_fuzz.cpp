// The image container as the loader reads it: the locator words, the four
// blocks, the link records (every name through the link-name rules) and the
// fixup words.
#include <cstddef>
#include <cstdint>
#include <string>

#include "relocatedimage.h"
#include "runtime/core/image/linknames.h"

namespace {

// Resolves every name as the runtime would classify it; routines resolve
// to a fixed address, a third of the external names fail.
class FuzzResolver : public vx::LinkNameResolver {
public:
    vx::LinkNameResult Resolve(const std::string& name, uint32_t, uint32_t* address, std::string* message) override {
        switch (vx::ClassifyLinkName(name)) {
            case vx::LinkNameKind::kExternalRoutine: {
                std::string library, routine;
                vx::SplitExternalRoutineName(name, &library, &routine);
                if (library.size() % 3 == 0) {
                    *message = vx::MissingRoutineMessage(routine, library);
                    return vx::LinkNameResult::kFailed;
                }
                break;
            }
            case vx::LinkNameKind::kDeferredMember:
                vx::SplitDeferredMemberName(name.substr(1));
                return vx::LinkNameResult::kDeferred;
            case vx::LinkNameKind::kEntry:
                break;
        }
        *address = 0x00401000;
        return vx::LinkNameResult::kRoutine;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t store = 0;
    vx::ReadImageLocator(data, size, &store);
    vxfuzz::RelocatedImage image;
    if (!vxfuzz::LoadRelocated(data, size, &image)) return 0;
    vx::LinkTarget target;
    target.code = image.code.data();
    target.codeSize = uint32_t(image.code.size());
    target.codeBase = vxfuzz::Low32(image.code.data());
    target.dataBase = vxfuzz::Low32(image.data.data());
    FuzzResolver resolver;
    std::string message;
    vx::LinkImageBlock(target, image.link.bytes, image.link.size, resolver, &message);
    return 0;
}
