// The runtime side of linking: where the image's blocks live, how link names
// resolve (entry-point table, external library routines, deferred plug-in
// members) and the deferred-link pass that runs once plug-ins are loaded.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/image/linker.h"
#include "runtime/core/image/linknames.h"

namespace vx {

// The loaded image: set by the loader, kept for the life of the process.
struct LoadedImage {
    uint8_t* code = nullptr;
    uint32_t codeSize = 0;
    uint8_t* data = nullptr;
    uint32_t dataSize = 0;
};
extern LoadedImage g_image;

LinkTarget CurrentLinkTarget();

// Resolves link names for LinkImage: the entry-point table (first slot whose
// name matches ignoring case), "!X" library routines (each library loaded
// once, whatever the letter case of its name) and deferred members (queued).
// Names that are in no table are linked to a routine that reports the
// missing entry instead of jumping to an arbitrary address.
class RuntimeLinkResolver : public LinkNameResolver {
public:
    LinkNameResult Resolve(const std::string& name, uint32_t chainHead, uint32_t* address,
                           std::string* message) override;
};

// Replaces the deferred-link pass's finder (by default FindDeferredMember
// over the runtime's classes and the plug-in host's finders); returns a
// routine or 0 after reporting its absence.
using DeferredMemberFinder = uint32_t (*)(const DeferredMemberName& name);
void SetDeferredMemberFinder(DeferredMemberFinder finder);

// Number of library modules loaded for "!X" names (for tests).
int LoadedExternalLibraryCount();

}  // namespace vx

extern "C" {
// Applies the link records of the image; on failure *message receives the
// text to show (owned by the caller, a runtime string).
bool LinkImage(const uint8_t* link, uint32_t length, struct StringRecord** message);
// Applies the fixup words to the data block and releases the fixup block.
// False when a word reaches past the data block (a damaged image).
bool ApplyDataFixups(uint8_t* fixups, uint32_t length);
// The deferred-link pass: patches the sites of every queued plug-in member.
void ResolvePendingLinks(void);
}
