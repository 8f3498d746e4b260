/*
 * Resolves the image's link names and patches the image in place. LinkImage runs LinkImageBlock
 * with a RuntimeLinkResolver over the loaded code and data blocks, ApplyDataFixups adjusts the
 * data block, and ResolvePendingLinks later patches the call chains that the resolver queued for
 * deferred members. The resolver handles each name in one of three ways: entry names through
 * FindEntryRoutine, external routines through a per-process list of loaded libraries, and deferred
 * members by queueing them. Names that neither the entry table nor the member finder knows get the
 * address of RuntimeUnresolvedEntry.
 */
#include "runtime/core/win32/imagelink.h"

#include <windows.h>

#include <vector>

#include "runtime/core/base/assertion.h"
#include "runtime/core/win32/entrytable.h"
#include "runtime/core/image/memberfinder.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/text/string.h"

namespace vx {

// CurrentLinkTarget reads this on every call, so its fields must be set before LinkImage,
// ApplyDataFixups or ResolvePendingLinks runs.
LoadedImage g_image;

namespace {

struct ExternalLibrary {
    std::string name;
    HMODULE module;
};

// chainHead goes to PatchChain unchanged. The member name is split by SplitDeferredMemberName only
// when the pass runs.
struct DeferredLink {
    std::string member;  // without the leading "!"
    uint32_t chainHead;
};

// Newest first, as the names were met.
std::vector<ExternalLibrary>& ExternalLibraries() {
    static std::vector<ExternalLibrary> libraries;
    return libraries;
}

std::vector<DeferredLink>& DeferredLinks() {
    static std::vector<DeferredLink> links;
    return links;
}

DeferredMemberFinder g_memberFinder = nullptr;

// Names are compared with FoldEqual, so "Kernel32" and "KERNEL32" share one entry and one
// LoadLibraryA call.
HMODULE LibraryFor(const std::string& library) {
    auto& libraries = ExternalLibraries();
    for (const ExternalLibrary& known : libraries) {
        if (FoldEqual(known.name.data(), int32_t(known.name.size()), library.data(), int32_t(library.size())))
            return known.module;
    }
    // Remembered even when loading failed, so a second record does not retry.
    HMODULE module = LoadLibraryA(library.c_str());
    // A failed load is stored with a null module. Later lookups return that null, so the missing
    // library is reported again without a second LoadLibraryA.
    libraries.insert(libraries.begin(), ExternalLibrary{library, module});
    return module;
}

// Call sites of names that resolved to nothing lead here, so that a call
// reports the fault instead of jumping to an arbitrary address.
extern "C" uint32_t RuntimeUnresolvedEntry() {
    OutputDebugStringA("Call of a runtime entry that could not be linked\n");
    // If control comes back from the assertion, the call yields 0.
    RuntimeAssert(kAssertMissingClass, "RuntimeMain", 0);
    return 0;
}

// The address as the 32-bit value that Resolve and PatchChain write into link sites.
uint32_t UnresolvedAddress() { return uint32_t(reinterpret_cast<uintptr_t>(&RuntimeUnresolvedEntry)); }

// The runtime's own classes, then what the plug-in host has installed.
uint32_t DefaultMemberFinder(const DeferredMemberName& name) {
    // A null result from FindDeferredMember becomes 0, which ResolvePendingLinks replaces with the
    // unresolved address.
    return uint32_t(reinterpret_cast<uintptr_t>(FindDeferredMember(name)));
}

}  // namespace

// A fresh snapshot of g_image on each call; the bases are the blocks' own addresses taken as
// 32-bit values.
LinkTarget CurrentLinkTarget() {
    LinkTarget target;
    target.code = g_image.code;
    target.codeSize = g_image.codeSize;
    target.codeBase = uint32_t(reinterpret_cast<uintptr_t>(g_image.code));
    target.dataBase = uint32_t(reinterpret_cast<uintptr_t>(g_image.data));
    return target;
}

LinkNameResult RuntimeLinkResolver::Resolve(const std::string& name, uint32_t chainHead, uint32_t* address,
                                            std::string* message) {
    switch (ClassifyLinkName(name)) {
        case LinkNameKind::kExternalRoutine: {
            std::string library, routine;
            SplitExternalRoutineName(name, &library, &routine);
            HMODULE module = LibraryFor(library);
            if (!module) {
                *message = MissingLibraryMessage(library);
                return LinkNameResult::kFailed;
            }
            // An empty routine part fails like a routine that is not found, without calling
            // GetProcAddress.
            FARPROC proc = routine.empty() ? nullptr : GetProcAddress(module, routine.c_str());
            if (!proc) {
                *message = MissingRoutineMessage(routine, library);
                return LinkNameResult::kFailed;
            }
            *address = uint32_t(reinterpret_cast<uintptr_t>(proc));
            return LinkNameResult::kRoutine;
        }
        case LinkNameKind::kDeferredMember:
            // Inserted at the front, and ResolvePendingLinks takes from the front, so the last
            // deferred name met is patched first. The site's chain stays unpatched until that
            // pass.
            DeferredLinks().insert(DeferredLinks().begin(), DeferredLink{name.substr(1), chainHead});
            return LinkNameResult::kDeferred;
        case LinkNameKind::kEntry:
            break;
    }
    // An entry name the table lacks still counts as resolved, so linking never fails on it; its
    // sites call RuntimeUnresolvedEntry instead.
    void* routine = FindEntryRoutine(name.c_str());
    *address = routine ? uint32_t(reinterpret_cast<uintptr_t>(routine)) : UnresolvedAddress();
    return LinkNameResult::kRoutine;
}

void SetDeferredMemberFinder(DeferredMemberFinder finder) { g_memberFinder = finder; }

int LoadedExternalLibraryCount() {
    int count = 0;
    // Failed loads stay in the list with a null module and are not counted.
    for (const ExternalLibrary& library : ExternalLibraries()) count += library.module != nullptr;
    return count;
}

}  // namespace vx

using namespace vx;

extern "C" bool LinkImage(const uint8_t* link, uint32_t length, StringRecord** message) {
    RuntimeLinkResolver resolver;
    std::string text;
    bool ok = LinkImageBlock(CurrentLinkTarget(), link, length, resolver, &text);
    *message = ok ? nullptr : NewString(text.data(), int32_t(text.size()));
    return ok;
}

extern "C" bool ApplyDataFixups(uint8_t* fixups, uint32_t length) {
    bool ok = ApplyFixupWords(CurrentLinkTarget(), g_image.data, g_image.dataSize, fixups, length);
    // The fixup block is released whether or not the words applied, so callers must not touch it
    // afterwards.
    RuntimeHeapRelease(fixups, length);
    return ok;
}

extern "C" void ResolvePendingLinks(void) {
    LinkTarget target = CurrentLinkTarget();
    // One budget serves every chain of this pass: PatchChain draws it down through the pointer.
    uint32_t budget = ChainBudget(target);
    auto& pending = DeferredLinks();
    while (!pending.empty()) {
        // Copied before erasing, because erasing invalidates a reference to the front element.
        DeferredLink link = pending.front();
        pending.erase(pending.begin());
        DeferredMemberName name = SplitDeferredMemberName(link.member);
        // An installed finder replaces the default one entirely.
        uint32_t address = g_memberFinder ? g_memberFinder(name) : DefaultMemberFinder(name);
        if (address == 0) address = UnresolvedAddress();
        // A failed patch is only reported to the debugger; the pass continues with the next queued
        // link.
        if (!PatchChain(target, link.chainHead, address, &budget))
            OutputDebugStringA("ResolvePendingLinks: a call chain leaves the code block\n");
    }
}
