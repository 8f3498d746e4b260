/*
 * Checks the image linker and its helpers on an in-memory 64-byte code block. Link records are
 * processed in order. A chain record names a routine and the head of a list of call sites threaded
 * through the code words themselves, and each site is overwritten with a displacement to the
 * resolved address. A data reference record adds the data base to one code word. A fake resolver
 * decides per name whether resolving succeeds, fails or is deferred, and damaged records must fail
 * with kDamagedImageMessage without writing outside the block. Further tests cover the shared
 * chain budget, fixup words over data, link-name forms and messages, and the image container and
 * locator.
 */
#include "runtime/core/image/linker.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "runtime/core/image/imagecontainer.h"
#include "runtime/core/image/imageformat.h"
#include "runtime/core/image/linknames.h"

namespace {

using namespace vx;
using namespace vx::image;

constexpr uint32_t kCodeBase = 0x00400000;
constexpr uint32_t kDataBase = 0x10000000;

class FakeResolver : public LinkNameResolver {
public:
    std::map<std::string, uint32_t> routines;
    std::vector<std::string> seen;
    // Records each name in seen. "Fails" fails with the message "no", names starting with ! are
    // deferred, and any other name resolves to its routines entry, or to 0xDEAD0000 when it has
    // none.
    LinkNameResult Resolve(const std::string& name, uint32_t, uint32_t* address, std::string* message) override {
        seen.push_back(name);
        if (name == "Fails") {
            *message = "no";
            return LinkNameResult::kFailed;
        }
        if (name[0] == '!') return LinkNameResult::kDeferred;
        auto it = routines.find(name);
        *address = it == routines.end() ? 0xDEAD0000 : it->second;
        return LinkNameResult::kRoutine;
    }
};

struct LinkFixture {
    std::vector<uint8_t> code = std::vector<uint8_t>(64, 0);
    std::vector<uint8_t> link;

    LinkTarget Target() {
        LinkTarget t;
        t.code = code.data();
        t.codeSize = uint32_t(code.size());
        t.codeBase = kCodeBase;
        t.dataBase = kDataBase;
        return t;
    }
    uint32_t Word(uint32_t offset) const { return ReadLE32(code.data() + offset); }
    void SetWord(uint32_t offset, uint32_t value) { WriteLE32(code.data() + offset, value); }
    // Chain record: type byte, little-endian 32-bit head offset, a length byte, then the name
    // bytes.
    void Chain(uint32_t head, const std::string& name) {
        link.push_back(kLinkRecordChain);
        uint8_t w[4];
        WriteLE32(w, head);
        link.insert(link.end(), w, w + 4);
        link.push_back(uint8_t(name.size()));
        link.insert(link.end(), name.begin(), name.end());
    }
    // Data reference record: type byte and the little-endian offset of the code word to rebase.
    void DataRef(uint32_t offset) {
        link.push_back(kLinkRecordDataRef);
        uint8_t w[4];
        WriteLE32(w, offset);
        link.insert(link.end(), w, w + 4);
    }
    bool Link(FakeResolver& resolver, std::string* message) {
        return LinkImageBlock(Target(), link.data(), uint32_t(link.size()), resolver, message);
    }
};

// What a call site at code offset site must hold: the target measured from the address just past
// the site's four-byte field.
uint32_t Displacement(uint32_t target, uint32_t site) { return target - (kCodeBase + site + 4); }

TEST(LinkImage, PatchesEveryChainSiteAndDataReferences) {
    LinkFixture f;
    // Chain 4 -> 20 -> 36 -> end.
    f.SetWord(4, 20);
    f.SetWord(20, 36);
    // A 0 link ends the chain; before patching, each site's word holds the next site's offset.
    f.SetWord(36, 0);
    f.SetWord(48, 0x100);  // data offset 0x100 referenced from code
    f.Chain(4, "StringLen");
    f.link.push_back(0);   // a type byte 0 is a one-byte no-op
    f.link.push_back(77);  // so is any other unknown type
    f.DataRef(48);
    f.Chain(0, "NoSites");  // head 0: nothing to patch, not an error
    FakeResolver resolver;
    resolver.routines["StringLen"] = 0x00501000;
    std::string message;
    ASSERT_TRUE(f.Link(resolver, &message)) << message;
    // Each of the three sites gets its own displacement to the same routine.
    for (uint32_t site : {4u, 20u, 36u}) EXPECT_EQ(Displacement(0x00501000, site), f.Word(site)) << site;
    // The stored 0x100 has kDataBase added to it.
    EXPECT_EQ(kDataBase + 0x100, f.Word(48));
    // The name with head 0 is still resolved, and the unknown type bytes reach the resolver with
    // nothing.
    EXPECT_EQ((std::vector<std::string>{"StringLen", "NoSites"}), resolver.seen);
}

TEST(LinkImage, DisplacementWrapsBelowTheSite) {
    LinkFixture f;
    // The word at 8 is 0, so the chain has the single site 8.
    f.Chain(8, "Low");
    FakeResolver resolver;
    resolver.routines["Low"] = 0x1000;  // below the code block
    std::string message;
    ASSERT_TRUE(f.Link(resolver, &message));
    // Unsigned arithmetic: 0x1000 - 0x40000C wraps to 0xFFC00FF4.
    EXPECT_EQ(uint32_t(0x1000 - (kCodeBase + 12)), f.Word(8));
}

TEST(LinkImage, StopsAtTheFailingRecord) {
    LinkFixture f;
    f.Chain(4, "Fails");
    f.DataRef(48);
    FakeResolver resolver;
    std::string message;
    EXPECT_FALSE(f.Link(resolver, &message));
    // The resolver's message is passed through unchanged.
    EXPECT_EQ("no", message);
    EXPECT_EQ(0u, f.Word(48));  // the record after the failure was not applied
}

TEST(LinkImage, DeferredNamesLeaveTheirChainForLater) {
    LinkFixture f;
    f.SetWord(4, 12);
    f.Chain(4, "!MWidget!Frob");
    FakeResolver resolver;
    std::string message;
    ASSERT_TRUE(f.Link(resolver, &message));
    // Site 4 still holds its link 12, not a displacement.
    EXPECT_EQ(12u, f.Word(4));
}

TEST(LinkImage, DamagedRecordsAreRefusedWithoutWritingOutside) {
    struct Case {
        const char* what;
        void (*build)(LinkFixture&);
    };
    const Case cases[] = {
        {"chain head past the block", [](LinkFixture& f) { f.Chain(62, "X"); }},
        {"chain link past the block",
         [](LinkFixture& f) {
             // A link of 1000 points far past the 64-byte block.
             f.SetWord(4, 1000);
             f.Chain(4, "X");
         }},
        {"chain that loops",
         [](LinkFixture& f) {
             // 4 and 8 point at each other, so the chain never reaches a 0 link, and the link must
             // still fail.
             f.SetWord(4, 8);
             f.SetWord(8, 4);
             f.Chain(4, "Loop");
         }},
        {"data reference past the block", [](LinkFixture& f) { f.DataRef(61); }},
        {"truncated data reference",
         [](LinkFixture& f) {
             // Only two of the four offset bytes.
             f.link = {kLinkRecordDataRef, 1, 0};
         }},
        {"truncated chain header",
         [](LinkFixture& f) {
             // A head but no name length byte.
             f.link = {kLinkRecordChain, 4, 0, 0, 0};
         }},
        {"name longer than the block", [](LinkFixture& f) { f.link = {kLinkRecordChain, 4, 0, 0, 0, 9, 'A'}; }},
    };
    for (const Case& c : cases) {
        LinkFixture f;
        c.build(f);
        FakeResolver resolver;
        // Loop resolves to a code address, so only its looping chain can make that case fail.
        resolver.routines["Loop"] = kCodeBase + 4;
        std::string message;
        EXPECT_FALSE(f.Link(resolver, &message)) << c.what;
        // Every kind of damage gives the same message.
        EXPECT_EQ(kDamagedImageMessage, message) << c.what;
    }
}

// A pass may visit each word of the code once: chains that would visit the
// same sites again (records sharing or overlapping chains) run out of the
// pass's budget instead of costing records x code size.
TEST(LinkImage, ChainsOfOnePassShareOneBudget) {
    LinkFixture f;
    const LinkTarget target = f.Target();
    auto layChain = [&f] {
        // Fifteen sites, 4, 8, ..., 60, each linking to the next; 60 ends the chain.
        for (uint32_t site = 4; site < 60; site += 4) f.SetWord(site, site + 4);
        f.SetWord(60, 0);
    };
    uint32_t budget = ChainBudget(target);
    // Patching overwrites the links with displacements, so the chain is laid afresh before each
    // walk.
    layChain();
    EXPECT_TRUE(PatchChain(target, 4, 0x00501000, &budget));
    // One budget unit per site visited.
    EXPECT_EQ(budget, ChainBudget(target) - 15);
    layChain();  // the same fifteen sites again
    // What is left cannot cover fifteen more sites, so the walk fails and uses up the budget.
    EXPECT_FALSE(PatchChain(target, 4, 0x00501000, &budget));
    EXPECT_EQ(budget, 0u);
    // A fresh pass walks the same chain in full.
    budget = ChainBudget(target);
    layChain();
    EXPECT_TRUE(PatchChain(target, 4, 0x00501000, &budget));
}

struct FixupCase {
    const char* what;
    std::vector<uint16_t> words;
    std::vector<uint32_t> expected;  // the data words afterwards (all start as 1)
    bool ok;
};

TEST(ApplyFixups, WordPatterns) {
    // Data words start at 1, so a patched word reads kCodeBase + 1 or kDataBase + 1: the base is
    // added, not stored.
    const uint32_t c = kCodeBase + 1, d = kDataBase + 1;
    // From these cases: 0x40xx, 0x41xx and 0x46xx add the code base and 0x42xx and 0x43xx the data
    // base, over a run of the low nine bits plus one words (0x4001 two, 0x4300 257). 0x8xxx skips
    // its low twelve bits plus one bytes (0x8003 four, 0x8000 one), and 0x0000, 0x4400 and 0xC123
    // are ignored. Each run or skip starts where the previous one ended.
    const FixupCase cases[] = {
        {"code run of 2", {0x4001}, {c, c, 1, 1}, true},
        {"data run of 1 after a 4-byte skip", {0x8003, 0x4200}, {1, d, 1, 1}, true},
        {"skips of 1 and 3 bytes", {0x8000, 0x8002, 0x4200}, {1, d, 1, 1}, true},
        {"0x46xx adds the code base", {0x8007, 0x4601}, {1, 1, c, c}, true},
        {"0x43xx is a data run of 257 words", {0x4300}, {1, 1, 1, 1}, false},
        {"0x4201 is a data run of 2", {0x4201}, {d, d, 1, 1}, true},
        {"ignored words do not move the cursor", {0x0000, 0x4400, 0xC123, 0x4200}, {d, 1, 1, 1}, true},
        {"cursor never moves back", {0x4000, 0x4000}, {c, c, 1, 1}, true},
        {"run past the end", {0x8007, 0x4002}, {1, 1, 1, 1}, false},
        {"skip past the end", {0x8FFF}, {1, 1, 1, 1}, false},
    };
    for (const FixupCase& fc : cases) {
        std::vector<uint8_t> data(16);
        for (int i = 0; i < 4; ++i) WriteLE32(data.data() + 4 * i, 1);
        std::vector<uint8_t> fixups;
        // Each fixup word is stored little-endian.
        for (uint16_t w : fc.words) {
            fixups.push_back(uint8_t(w));
            fixups.push_back(uint8_t(w >> 8));
        }
        fixups.push_back(0x42);  // an odd trailing byte is ignored
        LinkTarget t;
        t.codeBase = kCodeBase;
        t.dataBase = kDataBase;
        EXPECT_EQ(fc.ok, ApplyFixupWords(t, data.data(), 16, fixups.data(), uint32_t(fixups.size()))) << fc.what;
        if (!fc.ok) continue;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(fc.expected[i], ReadLE32(data.data() + 4 * i)) << fc.what << " word " << i;
    }
}

TEST(ApplyFixups, LongRunAndLongSkip) {
    // A 4096-byte skip, then a full 512-word run, exactly to the end.
    std::vector<uint8_t> data(4096 + 2048, 0);
    // 0x8FFF skips 4096 bytes, and 0x41FF patches 512 code words, 2048 bytes, ending exactly at
    // the end of the data.
    std::vector<uint8_t> fixups = {0xFF, 0x8F, 0xFF, 0x41};
    LinkTarget t;
    t.codeBase = 7;
    ASSERT_TRUE(ApplyFixupWords(t, data.data(), uint32_t(data.size()), fixups.data(), 4));
    // The last skipped word stays 0; the first and last patched words get the code base 7.
    EXPECT_EQ(0u, ReadLE32(data.data() + 4092));
    EXPECT_EQ(7u, ReadLE32(data.data() + 4096));
    EXPECT_EQ(7u, ReadLE32(data.data() + data.size() - 4));
}

TEST(LinkNames, Forms) {
    // A name without a leading ! is a runtime entry and !X marks an external routine; any other
    // name starting with !, even ! alone, is a deferred member.
    EXPECT_EQ(LinkNameKind::kEntry, ClassifyLinkName("RuntimeInit"));
    EXPECT_EQ(LinkNameKind::kExternalRoutine, ClassifyLinkName("!Xuser32.dll!MessageBeep"));
    EXPECT_EQ(LinkNameKind::kDeferredMember, ClassifyLinkName("!xlower-case x is a member kind"));
    EXPECT_EQ(LinkNameKind::kDeferredMember, ClassifyLinkName("!"));

    std::string library, routine;
    SplitExternalRoutineName("!Xuser32.dll!MessageBeep", &library, &routine);
    EXPECT_EQ("user32.dll", library);
    EXPECT_EQ("MessageBeep", routine);
    // Library and routine split at the first ! after !X; later ! belong to the routine, and with
    // no ! the routine is empty.
    SplitExternalRoutineName("!Xa!b!c", &library, &routine);
    EXPECT_EQ("a", library);
    EXPECT_EQ("b!c", routine);
    SplitExternalRoutineName("!Xnoroutine", &library, &routine);
    EXPECT_EQ("noroutine", library);
    EXPECT_EQ("", routine);

    struct Case {
        const char* text;
        char kind;
        const char* className;
        const char* member;
    };
    // The first character is the kind; a class name runs up to a !, the member follows it, and
    // with no ! the rest is the member.
    const Case cases[] = {
        {"MWidget!Frob", 'M', "Widget", "Frob"},
        {"GFrob", 'G', "", "Frob"},
        {"S!Frob", 'S', "", "Frob"},
        {"W", 'W', "", ""},
    };
    for (const Case& c : cases) {
        DeferredMemberName n = SplitDeferredMemberName(c.text);
        EXPECT_EQ(c.kind, n.kind) << c.text;
        EXPECT_EQ(c.className, n.className) << c.text;
        EXPECT_EQ(c.member, n.member) << c.text;
    }
    EXPECT_EQ("The application could not be loaded because a necessary shared library x.dll could not be found.",
              MissingLibraryMessage("x.dll"));
    EXPECT_EQ(
        "The application could not be loaded because the routine F could not be found in the shared library "
        "x.dll.",
        MissingRoutineMessage("F", "x.dll"));
}

TEST(ImageContainer, SplitsBlocksAndRefusesTruncation) {
    // Four blocks, each a little-endian 32-bit size followed by that many bytes (2, 0, 1 and 3),
    // 22 bytes in all.
    std::vector<uint8_t> image = {2, 0, 0, 0, 0xAA, 0xBB, 0, 0, 0, 0, 1, 0, 0, 0, 0xCC, 3, 0, 0, 0, 1, 2, 3};
    ImageBlockView blocks[4];
    ASSERT_TRUE(SplitImageContainer(image.data(), image.size(), blocks));
    EXPECT_EQ(2u, blocks[0].size);
    EXPECT_EQ(0xAA, blocks[0].bytes[0]);
    EXPECT_EQ(0u, blocks[1].size);
    EXPECT_EQ(0xCC, blocks[2].bytes[0]);
    EXPECT_EQ(3u, blocks[3].size);
    // Every shorter prefix, the empty one included, is refused.
    for (size_t cut = 0; cut < image.size(); ++cut)
        EXPECT_FALSE(SplitImageContainer(image.data(), cut, blocks)) << "cut at " << cut;
    // A size of 0xFFFFFFFF with only one byte behind it is refused.
    std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_FALSE(SplitImageContainer(huge.data(), huge.size(), blocks));
}

TEST(ImageContainer, Locator) {
    uint32_t store = 1;
    const uint8_t placeholder[8] = {'P', 'I', 'C', 'K', 0x10, 0, 0, 0};
    // The placeholder bytes give 0 and set the store to 0.
    EXPECT_EQ(0u, ReadImageLocator(placeholder, 8, &store));
    EXPECT_EQ(0u, store);
    const uint8_t filled[8] = {0x00, 0x20, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // The first little-endian word is returned and the second goes to the store.
    EXPECT_EQ(0x2000u, ReadImageLocator(filled, 8, &store));
    EXPECT_EQ(0xFFFFFFFFu, store);
    // Fewer than 8 bytes, or none at all, give 0.
    EXPECT_EQ(0u, ReadImageLocator(filled, 4, &store));
    EXPECT_EQ(0u, ReadImageLocator(nullptr, 0, &store));
}

}  // namespace
