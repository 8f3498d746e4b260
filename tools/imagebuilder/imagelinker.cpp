/*
 * Links compiled objects and a description into the four image blocks. Linker::Run works in a
 * fixed order: the description's records are laid out first and open the data block, then each
 * object's code sections are appended to the code block and its data sections to the data block,
 * with one placement recorded per section. Symbols are then defined from those placements, the
 * description's labels and common symbols, and every relocation is patched in place before the
 * description's pending words are resolved. Import calls become per-name chains that LinkBlock
 * threads through the code. Absolute data references in code become link records, and absolute
 * references in data become fixups.
 */
#include "imagelinker.h"

#include <algorithm>
#include <map>

#include "builderror.h"
#include "datablocklayout.h"
#include "fixupencoder.h"
#include "runtime/core/image/datarecords.h"
#include "runtime/core/image/imageformat.h"

namespace vx::imagebuilder {

using namespace vx::image;
using coff::Object;
using coff::Section;
using coff::Symbol;

namespace {

// Gaps between code sections are filled with single-byte no-ops.
constexpr uint8_t kCodeFill = 0x90;
// The largest code or data block an image may have: the runtime allocates
// each block whole in a 32-bit process, and an object's declared size of
// uninitialised data is checked against it before anything is allocated.
// Applications are far smaller; the bound keeps a hostile object's cost low.
constexpr uint64_t kMaxBlockSize = 64u << 20;

// Which block a section joins. Symbols in kIgnored sections are skipped when defining, and a
// relocation against one is refused.
enum class Role { kCode, kData, kIgnored };

// Each object gets one per section, in section order, so a symbol's 1-based section number minus
// one indexes it.
struct Placement {
    Role role = Role::kIgnored;
    uint32_t offset = 0;  // in the code or data block
};

// A resolved reference: an offset into the code or data block, or, for kImport, a link name whose
// offset is unused.
struct Target {
    enum Kind { kCode, kData, kImport };
    Kind kind = kCode;
    uint32_t offset = 0;
    std::string link;  // kImport
};

// object names where the symbol was defined, so a duplicate definition can name both places.
struct GlobalSymbol {
    Target target;
    std::string object;
};

// For example ".text$mn" and ".text.x" match ".text", while ".textual" does not.
bool HasPrefix(const std::string& s, const std::string& prefix) {
    // ".text" itself, or ".text$x" / ".text.x" groups of it.
    return s.compare(0, prefix.size(), prefix) == 0 &&
           (s.size() == prefix.size() || s[prefix.size()] == '$' || s[prefix.size()] == '.');
}

// The flag and ".debug" tests run before the name tests, so removable, info or debug sections are
// dropped whatever they are called. An empty section with no relocations and an unknown name is
// also dropped, but any other unknown section throws.
Role RoleOf(const Section& s, const std::string& path) {
    if (s.characteristics & (coff::kScnLnkRemove | coff::kScnLnkInfo)) return Role::kIgnored;
    if (s.name.compare(0, 6, ".debug") == 0) return Role::kIgnored;
    if (HasPrefix(s.name, ".text")) return Role::kCode;
    if (HasPrefix(s.name, ".data") || HasPrefix(s.name, ".rdata") || HasPrefix(s.name, ".bss")) return Role::kData;
    if (s.size == 0 && s.relocations.empty()) return Role::kIgnored;
    throw BuildError(path + ": unsupported section " + s.name);
}

// Rounds v up to a multiple of a, which must be nonzero: AlignUp(13, 4) is 16/4*4 = 16, and
// AlignUp(12, 4) stays 12.
uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

class Linker {
public:
    // Only references are kept, so the description, objects and entry set must outlive the Linker;
    // BuildImage keeps them alive for its single Run.
    Linker(const Description& d, const std::vector<Object>& objects, const std::set<std::string>& entries)
        : d_(d), objects_(objects), entries_(entries) {}

    // Each step needs the previous one. Placements must exist before symbols get offsets, and
    // globals_ must be filled before Relocate resolves. Description words come last so the bounds
    // checks see the final code and data sizes, common symbols included. LinkBlock writes chain
    // links into the image's copy of the code, not into code_.
    ImageBlocks Run() {
        if (!d_.hasEntry) throw BuildError("the description names no entry routine");
        layout_ = LayOutDescription(d_);
        data_ = layout_.bytes;
        PlaceSections();
        DefineSymbols();
        for (size_t o = 0; o < objects_.size(); ++o)
            for (size_t s = 0; s < objects_[o].sections.size(); ++s) Relocate(o, s);
        ResolveDescriptionWords();

        ImageBlocks image;
        image.blocks[kCodeBlock] = code_;
        image.blocks[kLinkBlock] = LinkBlock(image.blocks[kCodeBlock]);
        image.blocks[kDataBlock] = data_;
        image.blocks[kFixupBlock] = EncodeFixups(fixups_);
        return image;
    }

private:
    // Every section gets a placement, ignored ones included, so placements_[o] stays indexed like
    // obj.sections. CheckRoom runs before any resize, so an oversized uninitialised section is
    // refused before memory is allocated.
    void PlaceSections() {
        placements_.resize(objects_.size());
        for (size_t o = 0; o < objects_.size(); ++o) {
            const Object& obj = objects_[o];
            for (const Section& s : obj.sections) {
                Placement p;
                p.role = RoleOf(s, obj.path);
                if (p.role == Role::kCode) {
                    CheckRoom(code_, s.size, s.alignment, obj.path, "code section " + s.name);
                    // Example: with 13 bytes of code and a section aligned to 16, three fill bytes
                    // are added and the section starts at offset 16.
                    code_.resize(AlignUp(uint32_t(code_.size()), s.alignment), kCodeFill);
                    p.offset = uint32_t(code_.size());
                    // A code section must carry all its declared bytes; uninitialised code cannot
                    // be placed.
                    if (s.bytes.size() != s.size)
                        throw BuildError(obj.path + ": code section " + s.name + " has no data");
                    code_.insert(code_.end(), s.bytes.begin(), s.bytes.end());
                } else if (p.role == Role::kData) {
                    CheckRoom(data_, s.size, s.alignment, obj.path, "section " + s.name);
                    // Data sections are aligned to at least the record alignment, even when the
                    // section asks for less.
                    data_.resize(AlignUp(uint32_t(data_.size()), std::max(s.alignment, records::kRecordAlignment)), 0);
                    p.offset = uint32_t(data_.size());
                    // An uninitialised section, which has no bytes, becomes its declared size of
                    // zeros.
                    if (s.bytes.empty())
                        data_.resize(data_.size() + s.size, 0);
                    else
                        data_.insert(data_.end(), s.bytes.begin(), s.bytes.end());
                }
                placements_[o].push_back(p);
            }
        }
    }

    // Refuses a section or common symbol that would make its block larger
    // than an image can hold.
    static void CheckRoom(const std::vector<uint8_t>& block, uint64_t size, uint64_t alignment, const std::string& path,
                          const std::string& what) {
        // The whole alignment is counted as the worst-case padding. The sum is 64-bit, so a huge
        // declared size cannot wrap. Example: a 60 MB block plus a 5 MB section exceeds 64 MB and
        // throws.
        if (uint64_t(block.size()) + alignment + size > kMaxBlockSize)
            throw BuildError(path + ": " + what + " of " + std::to_string(size) +
                             " bytes does not fit: an image block holds at most " +
                             std::to_string(kMaxBlockSize >> 20) + " MB");
    }

    // The first definition stays; a second one of the same name throws and names both definers.
    void Define(const std::string& name, const Target& t, const std::string& where) {
        auto [it, fresh] = globals_.emplace(name, GlobalSymbol{t, where});
        if (!fresh) throw BuildError("symbol " + name + " is defined in both " + it->second.object + " and " + where);
    }

    // Only non-auxiliary external symbols count. A symbol in a placed section lands at its
    // section's offset plus its value. Description labels are defined with a leading underscore,
    // so label "x" becomes "_x" and collides with an object's "_x". Common symbols get space only
    // when nothing defines them. They are allocated in name order, each aligned to the record
    // alignment and sized to the largest request.
    void DefineSymbols() {
        std::map<std::string, std::pair<uint32_t, std::string>> commons;
        for (size_t o = 0; o < objects_.size(); ++o) {
            const Object& obj = objects_[o];
            for (const Symbol& sym : obj.symbols) {
                if (sym.isAux || sym.storageClass != coff::kClassExternal) continue;
                if (sym.section > 0) {
                    const Placement& p = placements_[o][size_t(sym.section - 1)];
                    if (p.role == Role::kIgnored) continue;
                    Target t;
                    t.kind = p.role == Role::kCode ? Target::kCode : Target::kData;
                    t.offset = p.offset + sym.value;
                    Define(sym.name, t, obj.path);
                } else if (sym.section == coff::kSymUndefined && sym.value > 0) {
                    // A common symbol: the largest request wins.
                    auto& c = commons[sym.name];
                    // Example: requests of 8 and 32 bytes for one name keep 32 and the object that
                    // asked for it, in either order.
                    if (sym.value > c.first) c = {sym.value, obj.path};
                }
            }
        }
        for (const auto& [name, label] : layout_.labels) {
            Target t;
            t.kind = Target::kData;
            t.offset = label;
            Define("_" + name, t, "the description");
        }
        for (const auto& [name, c] : commons) {
            // A real definition, from a section or a label, takes precedence over a common
            // request.
            if (globals_.count(name)) continue;
            CheckRoom(data_, c.first, records::kRecordAlignment, c.second, "common symbol " + name);
            data_.resize(AlignUp(uint32_t(data_.size()), records::kRecordAlignment), 0);
            Target t;
            t.kind = Target::kData;
            t.offset = uint32_t(data_.size());
            data_.resize(data_.size() + c.first, 0);
            Define(name, t, c.second);
        }
        for (const auto& [symbol, link] : d_.imports) imports_[symbol] = link;
    }

    // The lookup order is a symbol in a placed section of this object, then global definitions,
    // then the description's import map, then runtime entry names. An undefined name like "_Name"
    // resolves to link "Name" when the entry list holds "Name". A mapping in the description
    // therefore wins over the entry list.
    Target Resolve(const Object& obj, size_t o, const Symbol& sym) {
        if (sym.isAux) throw BuildError(obj.path + ": malformed object: a relocation names an auxiliary symbol slot");
        if (sym.section > 0) {
            const Placement& p = placements_[o][size_t(sym.section - 1)];
            if (p.role == Role::kIgnored)
                throw BuildError(obj.path + ": relocation against symbol " + sym.name + " in section " +
                                 obj.sections[size_t(sym.section - 1)].name + ", which is not part of the image");
            Target t;
            t.kind = p.role == Role::kCode ? Target::kCode : Target::kData;
            t.offset = p.offset + sym.value;
            return t;
        }
        if (sym.section != coff::kSymUndefined)
            throw BuildError(obj.path + ": relocation against absolute or debug symbol " + sym.name +
                             " cannot be expressed in an image");
        auto g = globals_.find(sym.name);
        if (g != globals_.end()) return g->second.target;
        Target t;
        t.kind = Target::kImport;
        auto m = imports_.find(sym.name);
        if (m != imports_.end()) {
            t.link = m->second;
            return t;
        }
        // The length test keeps a bare "_" from being stripped to an empty link name.
        if (sym.name.size() > 1 && sym.name[0] == '_' && entries_.count(sym.name.substr(1))) {
            t.link = sym.name.substr(1);
            return t;
        }
        throw BuildError(obj.path + ": unknown import " + sym.name +
                         ": not a runtime entry and not mapped by the description");
    }

    // Always throws, naming the relocation type, the section, the offset and the symbol.
    [[noreturn]] void Inexpressible(const Object& obj, const Section& s, const coff::Relocation& rel, const Symbol& sym,
                                    const char* why) {
        throw BuildError(obj.path + ": " + coff::RelocationTypeName(rel.type) + " relocation in " + s.name +
                         " at offset " + std::to_string(rel.offset) + " to " + sym.name + " " + why +
                         ": the image format cannot express it");
    }

    // The addend is the word already stored at the site. In code, REL32 to code is patched
    // PC-relative and needs no record, because code moves as one block. REL32 to an import joins
    // that link name's chain. DIR32 to data is patched and listed as a data reference. In data,
    // only DIR32 is allowed, and it becomes a fixup of the target's kind.
    void Relocate(size_t o, size_t si) {
        const Object& obj = objects_[o];
        const Section& s = obj.sections[si];
        const Placement& p = placements_[o][si];
        if (s.relocations.empty() || p.role == Role::kIgnored) return;
        std::vector<uint8_t>& block = p.role == Role::kCode ? code_ : data_;
        for (const coff::Relocation& rel : s.relocations) {
            const Symbol& sym = obj.symbols[rel.symbolIndex];
            // The four-byte word must lie inside the section's bytes, so a section without bytes,
            // such as uninitialised data, cannot carry a relocation.
            if (s.bytes.size() < 4 || rel.offset > s.bytes.size() - 4)
                throw BuildError(obj.path + ": malformed object: relocation at offset " + std::to_string(rel.offset) +
                                 " lies outside section " + s.name);
            if (rel.type != coff::kRelDir32 && rel.type != coff::kRelRel32)
                Inexpressible(obj, s, rel, sym, "(only DIR32 and REL32 are supported)");
            Target t = Resolve(obj, o, sym);
            // site is a block offset: the section's placement plus the relocation's offset within
            // it.
            uint32_t site = p.offset + rel.offset;
            uint8_t* word = block.data() + site;
            uint32_t addend = ReadLE32(word);
            if (p.role == Role::kCode) {
                if (rel.type == coff::kRelRel32) {
                    if (t.kind == Target::kData) Inexpressible(obj, s, rel, sym, "(a relative reference into data)");
                    if (t.kind == Target::kCode) {
                        // Example: site 100, target 40 and addend 0 give 40 - 104 = -64, measured
                        // from the end of the four-byte word.
                        WriteLE32(word, addend + t.offset - (site + 4));
                    } else {
                        if (addend != 0) Inexpressible(obj, s, rel, sym, "(an import with an addend)");
                        // chainOrder_ keeps the order in which link names first appear, so the
                        // link block follows relocation order rather than name order. chainSymbol_
                        // keeps the first referrer for error messages.
                        auto [it, fresh] = chains_.emplace(t.link, std::vector<uint32_t>());
                        if (fresh) chainOrder_.push_back(t.link);
                        it->second.push_back(site);
                        chainSymbol_.emplace(t.link, sym.name + " in " + obj.path);
                    }
                } else {
                    if (t.kind == Target::kCode) Inexpressible(obj, s, rel, sym, "(an absolute reference to code)");
                    if (t.kind == Target::kImport) Inexpressible(obj, s, rel, sym, "(the address of an import)");
                    WriteLE32(word, addend + t.offset);
                    dataRefsInCode_.push_back(site);
                }
            } else {
                if (rel.type != coff::kRelDir32) Inexpressible(obj, s, rel, sym, "(a relative reference in data)");
                if (t.kind == Target::kImport) Inexpressible(obj, s, rel, sym, "(the address of an import)");
                WriteLE32(word, addend + t.offset);
                fixups_.push_back({site, t.kind == Target::kCode ? FixupKind::kCode : FixupKind::kData});
            }
        }
    }

    // Explicit offsets are used as given. A symbol is looked up as a description label first,
    // without an underscore, and then as a global symbol. Each word gets written into the data
    // block with the resolved offset and also gets a fixup of its kind.
    void ResolveDescriptionWords() {
        for (const PendingWord& pw : layout_.words) {
            Target t;
            const Word& w = pw.word;
            if (w.kind == Word::kCodeOffset) {
                t.kind = Target::kCode;
                t.offset = w.value;
            } else if (w.kind == Word::kDataOffset) {
                t.kind = Target::kData;
                t.offset = w.value;
            } else {
                auto label = layout_.labels.find(w.symbol);
                auto g = globals_.find(w.symbol);
                if (label != layout_.labels.end()) {
                    t.kind = Target::kData;
                    t.offset = label->second;
                } else if (g != globals_.end()) {
                    t = g->second.target;
                } else {
                    throw BuildError("the description's " + pw.context + " names the unknown symbol " + w.symbol);
                }
            }
            // Code offset 0 is accepted when there is no code at all; otherwise the offset must
            // lie inside the code block.
            if (t.kind == Target::kCode && t.offset >= code_.size() && !(t.offset == 0 && code_.empty()))
                throw BuildError("the description's " + pw.context + " refers to code offset " +
                                 std::to_string(t.offset) + " beyond the code block");
            if (t.kind == Target::kData && t.offset >= data_.size())
                throw BuildError("the description's " + pw.context + " refers to data offset " +
                                 std::to_string(t.offset) + " beyond the data block");
            // The word at the entry routine's slot must resolve to code.
            if (pw.offset == kDataEntryRoutineOffset && t.kind != Target::kCode)
                throw BuildError("the entry routine " + WordTextOf(w) + " is not code");
            WriteLE32(data_.data() + pw.offset, t.offset);
            fixups_.push_back({pw.offset, t.kind == Target::kCode ? FixupKind::kCode : FixupKind::kData});
        }
    }

    static std::string WordTextOf(const Word& w) {
        return w.kind == Word::kSymbol ? w.symbol : "at offset " + std::to_string(w.value);
    }

    // For each import, its sites are sorted and each site's word is set to the next site, with 0
    // ending the chain. Example: sites 300, 40 and 120 become 40→120→300→0, and the record heads
    // at 40. The record is a tag, the head site, a length byte and the name. Data-reference
    // records follow, sorted by site.
    std::vector<uint8_t> LinkBlock(std::vector<uint8_t>& code) {
        std::vector<uint8_t> link;
        auto put32 = [&](uint32_t v) {
            uint8_t b[4];
            WriteLE32(b, v);
            link.insert(link.end(), b, b + 4);
        };
        for (const std::string& name : chainOrder_) {
            std::vector<uint32_t>& sites = chains_[name];
            std::sort(sites.begin(), sites.end());
            // Offset 0 ends a chain, so no site may sit there.
            if (sites.front() == 0)
                throw BuildError("import " + chainSymbol_[name] + ": a call site at code offset 0 cannot be chained");
            // The name's length is stored in one byte, so a longer name would be cut short.
            if (name.size() > kMaxLinkNameLength)
                throw BuildError("import " + chainSymbol_[name] + ": link name longer than 255 bytes");
            for (size_t i = 0; i < sites.size(); ++i)
                WriteLE32(code.data() + sites[i], i + 1 < sites.size() ? sites[i + 1] : 0);
            link.push_back(kLinkRecordChain);
            put32(sites.front());
            link.push_back(uint8_t(name.size()));
            link.insert(link.end(), name.begin(), name.end());
        }
        std::sort(dataRefsInCode_.begin(), dataRefsInCode_.end());
        for (uint32_t site : dataRefsInCode_) {
            link.push_back(kLinkRecordDataRef);
            put32(site);
        }
        return link;
    }

    const Description& d_;
    const std::vector<Object>& objects_;
    const std::set<std::string>& entries_;
    DataLayout layout_;
    std::vector<uint8_t> code_;
    std::vector<uint8_t> data_;
    // One placement per section of each object, indexed like objects_ and then sections.
    std::vector<std::vector<Placement>> placements_;
    std::map<std::string, GlobalSymbol> globals_;
    std::map<std::string, std::string> imports_;
    // Link name to the code offsets of its REL32 call sites, threaded later by LinkBlock.
    std::map<std::string, std::vector<uint32_t>> chains_;
    std::map<std::string, std::string> chainSymbol_;
    std::vector<std::string> chainOrder_;
    std::vector<uint32_t> dataRefsInCode_;
    // Filled by Relocate for data-block references and by ResolveDescriptionWords for every
    // description word.
    std::vector<DataFixup> fixups_;
};

}  // namespace

// A fresh Linker per call, since Run builds up state in its members.
ImageBlocks BuildImage(const Description& description, const std::vector<Object>& objects,
                       const std::set<std::string>& entryNames) {
    return Linker(description, objects, entryNames).Run();
}

}  // namespace vx::imagebuilder
