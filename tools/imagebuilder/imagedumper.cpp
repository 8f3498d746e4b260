/*
 * Turns a loaded image back into description text followed by a commented listing. DecodeFixups
 * maps each relocated data offset to its kind. Recovery uses that map and the data block to
 * rebuild the description: it parses the application record named in the data header, gathers
 * candidate items from data references in code and data, classifies each by shape, then walks the
 * block from the header, stitching items together until something cannot be placed. DumpImage
 * prints the result, the block sizes, the link and fixup listings and every problem as comment
 * lines.
 */
#include "imagedumper.h"

#include <cctype>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "datablocklayout.h"
#include "fixupencoder.h"
#include "descriptionprinter.h"
#include "runtime/core/image/datarecords.h"
#include "runtime/core/image/imageformat.h"
#include "runtime/core/image/streamcodec.h"

namespace vx::imagebuilder {

using namespace vx::image;
using namespace vx::records;
using vx::stream::StreamReader;

namespace {

// Deeper menus than this are taken as damage rather than followed.

// A problem's text as one comment line: control bytes it may carry (from a
// link name or a path) are escaped, so the dump still parses.
std::string CommentText(const std::string& text) {
    // Escapes only control bytes and DEL; bytes 0x80 and above pass through unchanged.
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out;
}

// Bytes of window stream the recovery may read per byte of the data block.
constexpr uint64_t kWindowBudgetPerByte = 8;
// With a 1000-byte data block the budget is 8*1000 + 65536 = 73536 bytes of window stream.
constexpr uint64_t kWindowBudgetBase = 1 << 16;

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// Labels are fixed-width hex offsets, e.g. 0x1C gives "d_001C"; they start with a letter, so the
// parser accepts them as names.
std::string Label(uint32_t offset) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "d_%04X", offset);
    return buf;
}

// Rounds up to a multiple of 4 using 64-bit input, e.g. 13 gives 16 and 16 stays 16.
uint32_t AlignUp4(uint64_t v) { return uint32_t((v + 3) & ~uint64_t(3)); }

struct FixupListing {
    std::vector<std::string> lines;
    std::map<uint32_t, FixupKind> kinds;  // data offset -> what the loader adds there
};

// Reads the block two bytes at a time with a byte cursor held in 64 bits, so long skip chains
// cannot wrap it. A skip word advances the cursor by its count plus one bytes; a run word marks
// count plus one 4-byte words, with the alternate code pattern also read as code. Any other word
// is listed as ignored and leaves the cursor where it is.
FixupListing DecodeFixups(const std::vector<uint8_t>& fixups, uint32_t dataSize, std::vector<std::string>* problems) {
    FixupListing out;
    uint64_t cursor = 0;
    for (size_t i = 0; i + 1 < fixups.size(); i += 2) {
        uint16_t w = ReadLE16(fixups.data() + i);
        std::string line = Hex(w) + " ";
        if ((w & kFixupSkipMask) == kFixupSkip) {
            uint32_t n = (w & kFixupSkipCountMask) + 1u;
            line += "skip " + std::to_string(n);
            cursor += n;
        } else if ((w & kFixupRunMask) == kFixupRunCode || (w & kFixupRunMask) == kFixupRunData ||
                   (w & kFixupRunMask) == kFixupRunCodeAlt) {
            bool data = (w & kFixupRunMask) == kFixupRunData;
            uint32_t n = (w & kFixupRunCountMask) + 1u;
            line += std::string(data ? "data" : "code") + " run " + std::to_string(n) + " at " + Hex(uint32_t(cursor));
            for (uint32_t k = 0; k < n; ++k, cursor += 4) {
                // A run that reaches past the end of the data block is cut short with a problem;
                // only the words that fit are recorded.
                if (cursor + 4 > dataSize) {
                    problems->push_back("fixup word " + Hex(w) + " runs past the data block");
                    break;
                }
                out.kinds[uint32_t(cursor)] = data ? FixupKind::kData : FixupKind::kCode;
            }
        } else {
            line += "ignored";
        }
        out.lines.push_back(line);
    }
    // The trailing odd byte is not decoded, only noted in the listing.
    if (fixups.size() % 2) out.lines.push_back("odd trailing byte ignored");
    return out;
}

// Reconstructs a Description from the data block. It keeps references to the image's data block
// and the decoded fixups, so both must outlive it; covered_, nestedStart_ and the window budget
// are shared across the parsing helpers while Run proceeds.
class Recovery {
public:
    Recovery(const ImageBlocks& image, const FixupListing& fixups, std::vector<std::string>* problems)
        : data_(image.blocks[kDataBlock]),
          fixups_(fixups),
          problems_(problems),
          windowBudget_(kWindowBudgetPerByte * uint64_t(data_.size()) + kWindowBudgetBase) {}

    // Bounds checks in 64 bits, so offsets near 2^32 fail instead of wrapping.
    bool Read32(uint64_t at, uint32_t* v) const {
        if (at + 4 > data_.size()) return false;
        *v = ReadLE32(data_.data() + at);
        return true;
    }
    // A word counts as a data or code reference only when the fixup list relocates it; the stored
    // value alone decides nothing.
    bool IsData(uint32_t at) const {
        auto it = fixups_.kinds.find(at);
        return it != fixups_.kinds.end() && it->second == FixupKind::kData;
    }
    bool IsCode(uint32_t at) const {
        auto it = fixups_.kinds.find(at);
        return it != fixups_.kinds.end() && it->second == FixupKind::kCode;
    }
    // A word as a description sees it; data references are relabelled later.
    Word WordAt(uint32_t at) const {
        Word w;
        Read32(at, &w.value);
        if (IsCode(at)) w.kind = Word::kCodeOffset;
        if (IsData(at)) w.kind = Word::kDataOffset;
        return w;
    }

    // An embedded plug-in list at `at`: elements back to back, each chained
    // to the next by a data reference (0 after the last), with a name of 1 to
    // 127 bytes ending in ".dll" and a size that covers the name. Sets *end
    // past the last element.
    bool PluginListAt(uint32_t at, std::vector<EmbeddedLibrary>* libraries, uint32_t* end) const {
        // Element layout: next-element word at p, size word at p+4, an unread word at p+8, the
        // name length byte at p+12, the name from p+13, then the library bytes up to p+8+size.
        constexpr uint32_t kHeader = 5;  // the unread word and the name length byte
        libraries->clear();
        for (uint32_t p = at;;) {
            uint32_t next, size;
            // Elements must start on a record boundary and have both header words inside the
            // block.
            if (p % kRecordAlignment || !Read32(p, &next) || !Read32(uint64_t(p) + 4, &size)) return false;
            if (uint64_t(p) + 13 > data_.size()) return false;
            uint32_t nameLength = data_[p + 12];
            // The size counts everything after the size word, so it must at least cover the unread
            // word, the length byte and the name.
            if (nameLength == 0 || nameLength > 127 || size < kHeader + nameLength) return false;
            uint64_t elementEnd = uint64_t(p) + 8 + size;
            if (elementEnd > data_.size()) return false;
            EmbeddedLibrary library;
            library.fileName.assign(reinterpret_cast<const char*>(&data_[p + 13]), nameLength);
            // A name must be longer than ".dll" alone and end in that suffix, compared without
            // case.
            if (library.fileName.size() < 5) return false;
            std::string suffix = library.fileName.substr(library.fileName.size() - 4);
            for (char& c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (suffix != ".dll") return false;
            library.bytes.assign(data_.begin() + p + 13 + nameLength, data_.begin() + long(elementEnd));
            libraries->push_back(std::move(library));
            // E.g. an element at 0x40 with size 0x20 ends at 0x68, which is already aligned, so
            // the next element must start at 0x68.
            uint32_t following = AlignUp4(elementEnd);
            // The last element's link is an unrelocated zero.
            if (next == 0 && !IsData(p)) {
                *end = following;
                return true;
            }
            // Any other element must be chained by a relocated reference to exactly the next
            // aligned position, so the list is contiguous.
            if (!IsData(p) || next != following) return false;
            p = following;
        }
    }

    // A string constant whose record is at r; sets *start to its text.
    bool StringAt(uint32_t r, std::string* text, uint32_t* start) const {
        // Record layout at r: a reference-count word equal to kStringConstantRefCount, a relocated
        // pointer to the text, then size and length words that must match. The text lies just
        // before the record: a length byte capped at kStringLengthByteMax, the bytes, a NUL,
        // padded so that its aligned end is r. E.g. text at 0x20 of length 5 ends at 0x27, which
        // aligns to 0x28 = r.
        uint32_t ref, textAt, size, length;
        if (!Read32(r, &ref) || ref != kStringConstantRefCount || !IsData(r + 4) || !Read32(r + 4, &textAt) ||
            !Read32(r + 8, &size) || !Read32(r + 12, &length) || size != length || textAt >= r)
            return false;
        if (uint64_t(textAt) + length + 2 > r || AlignUp4(uint64_t(textAt) + length + 2) != r) return false;
        if (data_[textAt] != std::min<uint32_t>(length, kStringLengthByteMax) || data_[textAt + 1 + length] != 0)
            return false;
        text->assign(reinterpret_cast<const char*>(data_.data() + textAt + 1), length);
        *start = textAt;
        return true;
    }

    // A length word and a window stream that it covers exactly.
    bool WindowAt(uint32_t at, WindowDescription* w, uint32_t* end) {
        // A window is a non-zero length word followed by a stream of that many bytes that must end
        // inside the block.
        uint32_t length;
        if (!Read32(at, &length) || length == 0 || uint64_t(at) + 4 + length > data_.size()) return false;
        // Candidates may overlap (every word of a block can look like a
        // length), so the bytes read as window streams are budgeted: the
        // windows of a real image lie apart and stay far below it.
        if (windowBudget_ == 0) {
            if (!budgetReported_)
                problems_->push_back("too many overlapping window candidates: the rest are shown as words");
            budgetReported_ = true;
            return false;
        }
        StreamReader r(data_.data() + at + 4, length);
        bool whole = ReadWindow(r, w) && r.Position() == length;
        // Bytes read plus the length word are charged whether or not the stream parsed, and min
        // keeps the budget from going below zero.
        windowBudget_ -= std::min<uint64_t>(windowBudget_, uint64_t(r.Position()) + 4);
        // A stream that parses but leaves bytes unread is rejected, so a window must fill its
        // length exactly.
        if (!whole) return false;
        *end = AlignUp4(uint64_t(at) + 4 + length);
        return true;
    }

    // Stream order is property count, class index, properties, control count, controls, binding
    // count, bindings; a negative count fails.
    static bool ReadWindow(StreamReader& r, WindowDescription* w) {
        int32_t count;
        if (!r.ReadInt(&count) || !r.ReadInt(&w->classIndex) || !ReadProperties(r, count, &w->properties)) return false;
        if (!r.ReadInt(&count) || count < 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            Control c;
            int32_t n;
            if (!r.ReadInt(&c.classIndex) || !r.ReadInt(&n) || !ReadProperties(r, n, &c.properties)) return false;
            w->controls.push_back(std::move(c));
        }
        if (!r.ReadInt(&count) || count < 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            Binding b;
            if (!r.ReadInt(&b.source) || !r.ReadString(&b.sourceText) || !r.ReadInt(&b.target) ||
                !r.ReadString(&b.targetText) || !r.ReadInt(&b.classIndex) || !r.ReadString(&b.text1) ||
                !r.ReadString(&b.text2))
                return false;
            w->bindings.push_back(std::move(b));
        }
        return true;
    }

    static bool ReadProperties(StreamReader& r, int32_t count, std::vector<Property>* out) {
        if (count < 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            Property p;
            if (!r.ReadString(&p.name) || !r.ReadString(&p.value)) return false;
            out->push_back(std::move(p));
        }
        return true;
    }

    // Same field order, depth limit and item-list rule as the parser's menu entries.
    static bool ReadMenu(StreamReader& r, bool topLevel, int depth, MenuEntry* m) {
        if (depth > kMenuMaxDepth) return false;
        if (!r.ReadInt(&m->kind) || !r.ReadString(&m->text) || !r.ReadString(&m->name) || !r.ReadInt(&m->index) ||
            !r.ReadString(&m->commandKey) || !r.ReadString(&m->text1) || !r.ReadString(&m->text2) ||
            !r.ReadByte(&m->plainByte) || !r.ReadByte(&m->submenu) || !r.ReadInt(&m->classIndex))
            return false;
        if (!topLevel && !m->submenu) return true;
        int32_t count;
        if (!r.ReadInt(&count) || count < 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            MenuEntry item;
            if (!ReadMenu(r, false, depth + 1, &item)) return false;
            m->items.push_back(std::move(item));
        }
        return true;
    }

    bool SettingsStream(const uint8_t* bytes, uint32_t length, Settings* s) const {
        StreamReader r(bytes, length);
        std::vector<uint8_t> reserved;
        // The eight reserved bytes are read as one block and then split into words.
        if (!r.ReadByte(&s->reservedByte) || !r.ReadBytes(8, &reserved)) return false;
        for (size_t k = 0; k < kSettingsReservedWords; ++k)
            s->reservedWords[k] = uint32_t(reserved[4 * k]) << 24 | uint32_t(reserved[4 * k + 1]) << 16 |
                                  uint32_t(reserved[4 * k + 2]) << 8 | reserved[4 * k + 3];
        int32_t count;
        if (!r.ReadInt(&count) || count < 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            FileType f;
            if (!r.ReadString(&f.name) || !r.ReadString(&f.creator) || !r.ReadString(&f.typeCode) ||
                !r.ReadString(&f.extensions))
                return false;
            s->fileTypes.push_back(std::move(f));
        }
        if (!r.ReadInt(&count) || count < 0) return false;
        for (int32_t i = 0; i < count; ++i) {
            std::string m;
            if (!r.ReadString(&m)) return false;
            s->messages.push_back(std::move(m));
        }
        // The stream must end exactly after the title.
        return r.ReadByte(&s->mdi) && r.ReadString(&s->title) && r.Position() == length;
    }

    // Reads a name reference: 0 or a string constant; notes its extent.
    bool NameAt(uint32_t at, std::string* name, bool allowNone) {
        uint32_t ref;
        if (!Read32(at, &ref)) return false;
        if (ref == 0 && !IsData(at)) return allowNone;
        uint32_t start;
        if (!IsData(at) || !StringAt(ref, name, &start)) return false;
        Cover(start, ref + uint32_t(kStringConstantSize));
        return true;
    }

    // Reads a class record word by word through next(), which advances p even when the read fails.
    // Runtime: kind and name reference. Image: kind, instance size, name reference, superclass,
    // lifecycle, constructor and destructor only when lifecycle is non-zero, interface flag,
    // interface count and indices, method, event and menu-handler lists, then method-table count
    // and words. *end is just past the last word.
    bool ClassAt(uint32_t at, ClassRecord* c, uint32_t* end) {
        uint32_t p = at, kind, v;
        auto next = [&](uint32_t* out) {
            bool ok = Read32(p, out);
            p += 4;
            return ok;
        };
        if (!next(&kind)) return false;
        if (kind == kClassKindRuntime) {
            c->runtime = true;
            if (!NameAt(p, &c->name, false)) return false;
            *end = p + 4;
            return true;
        }
        if (kind != kClassKindImage || !next(&c->instanceSize) || !NameAt(p, &c->name, true)) return false;
        // NameAt does not move p, so the name word is skipped here.
        p += 4;
        if (!next(&v)) return false;
        c->superclass = int32_t(v);
        if (!next(&c->lifecycle)) return false;
        if (c->lifecycle) {
            c->constructor = WordAt(p);
            c->destructor = WordAt(p + 4);
            p += 8;
        }
        uint32_t count;
        if (!next(&c->interfaceFlag) || !next(&count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            if (!next(&v)) return false;
            c->interfaces.push_back(int32_t(v));
        }
        bool namesOnly = c->interfaceFlag & kInterfaceFlagMask;
        // Each list is a count followed by entries of a name reference, an optional code word and
        // an optional key word.
        auto named = [&](std::vector<NamedCode>* list, bool withCode, bool withKey) {
            uint32_t n;
            if (!next(&n)) return false;
            for (uint32_t i = 0; i < n; ++i) {
                NamedCode e;
                if (!NameAt(p, &e.name, false)) return false;
                p += 4;
                if (withCode) {
                    // WordAt does not report a read past the block, so the bound is checked here.
                    if (p + 4 > data_.size()) return false;
                    e.code = WordAt(p);
                    p += 4;
                }
                if (withKey && !next(&e.key)) return false;
                list->push_back(std::move(e));
            }
            return true;
        };
        if (!named(&c->methods, !namesOnly, false) || !named(&c->events, true, true) ||
            !named(&c->menuHandlers, true, false) || !next(&count))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            if (p + 4 > data_.size()) return false;
            c->methodTable.push_back(WordAt(p));
            p += 4;
        }
        *end = p;
        return true;
    }

    // A menu bar is kind, length and a menu stream; settings are kind, the list word, length and a
    // settings stream. Both streams must be consumed exactly and end on an aligned offset. Any
    // other kind becomes a raw resource with no words that spans only its kind word, and a problem
    // notes it.
    bool ResourceAt(uint32_t at, Resource* r, uint32_t* end) {
        uint32_t kind, length;
        if (!Read32(at, &kind)) return false;
        if (kind == kResourceMenuBar) {
            if (!Read32(at + 4, &length) || uint64_t(at) + 8 + length > data_.size()) return false;
            StreamReader s(data_.data() + at + 8, length);
            int32_t count;
            if (!s.ReadInt(&count) || count < 0) return false;
            for (int32_t i = 0; i < count; ++i) {
                MenuEntry m;
                if (!ReadMenu(s, true, 0, &m)) return false;
                r->menus.push_back(std::move(m));
            }
            if (s.Position() != length) return false;
            r->kind = Resource::kMenuBar;
            *end = AlignUp4(uint64_t(at) + 8 + length);
            return true;
        }
        if (kind == kResourceSettings) {
            if (!Read32(at + 8, &length) || uint64_t(at) + 12 + length > data_.size()) return false;
            r->kind = Resource::kSettings;
            r->settings.list = WordAt(at + 4);
            if (!SettingsStream(data_.data() + at + 12, length, &r->settings)) return false;
            *end = AlignUp4(uint64_t(at) + 12 + length);
            return true;
        }
        problems_->push_back("resource kind " + std::to_string(kind) + " at " + Hex(at) +
                             " has no layout the dumper knows; shown without its words");
        r->kind = Resource::kRaw;
        r->rawKind = kind;
        *end = at + 4;
        return true;
    }

    // Layout: a class count and that many relocated references to class records, then a resource
    // count and references to resources, where an unrelocated zero stands for an empty resource.
    // Every record read is marked covered, and *end is just past the resource reference table.
    bool ApplicationAt(uint32_t at, Application* a, uint32_t* end) {
        uint32_t count, ref;
        uint32_t p = at;
        if (!Read32(p, &count)) return false;
        p += 4;
        for (uint32_t i = 0; i < count; ++i, p += 4) {
            ClassRecord c;
            uint32_t classEnd;
            if (!Read32(p, &ref) || !IsData(p) || !ClassAt(ref, &c, &classEnd)) {
                problems_->push_back("class " + std::to_string(i) + " of the application record is damaged");
                return false;
            }
            Cover(ref, classEnd);
            a->classes.push_back(std::move(c));
        }
        if (!Read32(p, &count)) return false;
        p += 4;
        for (uint32_t i = 0; i < count; ++i, p += 4) {
            Resource r;
            uint32_t resourceEnd;
            if (!Read32(p, &ref)) return false;
            if (ref == 0 && !IsData(p)) {
                a->resources.push_back(r);
                continue;
            }
            if (!IsData(p) || !ResourceAt(ref, &r, &resourceEnd)) {
                problems_->push_back("resource " + std::to_string(i) + " of the application record is damaged");
                return false;
            }
            Cover(ref, resourceEnd);
            a->resources.push_back(std::move(r));
        }
        *end = p;
        return true;
    }

    // Lowers nestedStart_ so the application item starts at its earliest nested record, which can
    // lie before the reference table itself.
    void Cover(uint32_t start, uint32_t end) {
        nestedStart_ = std::min(nestedStart_, start);
        covered_.push_back({start, end});
    }

    struct Found {
        Item item;
        uint32_t start = 0;  // first byte of the item and its records
        uint32_t end = 0;
    };

    // What a data reference from code or data points at.
    bool Classify(uint32_t at, Found* f) {
        f->item.label = Label(at);
        if (StringAt(at, &f->item.text, &f->start)) {
            f->item.kind = Item::kString;
            f->end = at + uint32_t(kStringConstantSize);
            return true;
        }
        f->start = at;
        if (PluginListAt(at, &f->item.plugins, &f->end)) {
            f->item.kind = Item::kPlugins;
            return true;
        }
        if (WindowAt(at, &f->item.window, &f->end)) {
            f->item.kind = Item::kWindow;
            return true;
        }
        if (at % kRecordAlignment || uint64_t(at) + 4 > data_.size()) return false;
        f->item.kind = Item::kWord;
        f->item.word = WordAt(at);
        f->end = at + 4;
        return true;
    }

    Description Run(const ImageBlocks& image) {
        Description d;
        // Without both header words there is neither an entry word nor an application reference to
        // read.
        if (data_.size() < kDataHeaderSize) {
            problems_->push_back("the data block is shorter than its two header words");
            return d;
        }
        d.hasEntry = true;
        d.entry = WordAt(kDataEntryRoutineOffset);
        std::map<uint32_t, Found> items;  // by start
        uint32_t appAt = 0;
        Read32(kDataApplicationRecordOffset, &appAt);
        // The application record is taken only when the header word is relocated as data.
        if (IsData(kDataApplicationRecordOffset)) {
            Found f;
            f.item.kind = Item::kApplication;
            f.item.label = Label(appAt);
            nestedStart_ = appAt;
            if (ApplicationAt(appAt, &f.item.application, &f.end)) {
                // Set only after ApplicationAt has lowered nestedStart_ through Cover.
                f.start = nestedStart_;
                items[f.start] = std::move(f);
            }
        }
        std::set<uint32_t> roots;
        const std::vector<uint8_t>& code = image.blocks[kCodeBlock];
        // Each data-reference site in the link block names a code offset whose word holds a data
        // offset; sites past the code block are skipped.
        for (uint32_t site : DataRefSites(image.blocks[kLinkBlock]))
            if (uint64_t(site) + 4 <= code.size()) roots.insert(ReadLE32(code.data() + site));
        for (const auto& [at, kind] : fixups_.kinds)
            if (kind == FixupKind::kData && at >= kDataHeaderSize) {
                // A string constant's pointer to its own text is no root.
                std::string text;
                uint32_t v, start;
                // In a string constant the text pointer sits 4 bytes after the record's start, so
                // a relocated word whose preceding word begins a valid string record is skipped.
                if (Read32(at, &v) && !(at >= 4 && StringAt(at - 4, &text, &start))) roots.insert(v);
            }
        // Whether a root lies inside something already found, in logarithmic
        // time: the application record's extents are sorted once with the
        // running maximum of their ends; items found from roots start at or
        // before their root and roots come in ascending order, so for them
        // the largest end so far decides.
        std::vector<std::pair<uint32_t, uint32_t>> fixed(covered_);
        for (const auto& [s, f] : items) fixed.push_back({s, f.end});
        std::sort(fixed.begin(), fixed.end());
        std::vector<uint32_t> fixedEnds;
        // A running maximum of ends, e.g. extents (0x10,0x40) and (0x20,0x30) give ends 0x40 and
        // 0x40, so a root at 0x35 counts as inside.
        for (const auto& [s, e] : fixed) fixedEnds.push_back(std::max(e, fixedEnds.empty() ? 0 : fixedEnds.back()));
        uint32_t foundEnd = 0;
        auto inside = [&](uint32_t at) {
            // upper_bound with UINT32_MAX as the second element finds the first extent starting
            // after at, including extents that start exactly at it.
            auto after = std::upper_bound(fixed.begin(), fixed.end(), std::make_pair(at, UINT32_MAX));
            if (after != fixed.begin() && fixedEnds[size_t(after - fixed.begin()) - 1] > at) return true;
            return at < foundEnd;
        };
        for (uint32_t root : roots) {
            // Roots in the header or inside records already found are not items of their own.
            if (root < kDataHeaderSize || inside(root)) continue;
            Found f;
            if (Classify(root, &f)) {
                foundEnd = std::max(foundEnd, f.end);
                // emplace keeps the first item found at a given start.
                items.emplace(f.start, std::move(f));
            }
        }
        // The description's records lie back to back from the header on;
        // strings and windows that nothing refers to are found by shape, and
        // other unreferenced words before the last string, window or
        // application record are plain word items.
        uint32_t certainEnd = kDataHeaderSize;
        for (const auto& [start, f] : items)
            if (f.item.kind != Item::kWord) certainEnd = std::max(certainEnd, f.end);
        uint32_t p = kDataHeaderSize;
        std::map<uint32_t, std::string> labels;
        for (;;) {
            auto it = items.find(p);
            if (it == items.end()) {
                Found f;
                std::string text;
                // Guesses a string whose text starts at p: the length byte gives the record
                // position, e.g. p=0x20 with length byte 5 puts the record at 0x28.
                uint32_t start, length = p < data_.size() ? data_[p] : 0;
                uint32_t record = AlignUp4(uint64_t(p) + length + 2);
                if (p < data_.size() && StringAt(record, &text, &start) && start == p) {
                    Classify(record, &f);
                } else if (WindowAt(p, &f.item.window, &f.end)) {
                    f.item.kind = Item::kWindow;
                    f.item.label = Label(p);
                    f.start = p;
                } else if (p < certainEnd && Classify(p, &f) && f.item.kind == Item::kWord) {
                } else {
                    // The walk stops at the first offset where nothing fits; that offset is
                    // reported as the end of the description records.
                    break;
                }
                it = items.emplace(f.start, std::move(f)).first;
            }
            // References point at a string's record rather than its text, and at the application's
            // reference table rather than its earliest nested record, so labels are keyed by those
            // offsets.
            uint32_t labelAt;
            if (it->second.item.kind == Item::kString)
                labelAt = it->second.end - uint32_t(kStringConstantSize);
            else if (it->second.item.kind == Item::kApplication)
                labelAt = appAt;
            else
                labelAt = it->second.start;
            labels[labelAt] = it->second.item.label;
            d.items.push_back(it->second.item);
            // Items are taken as back to back, so the next one is looked for at the aligned end of
            // this one.
            p = AlignUp4(it->second.end);
        }
        descriptionEnd_ = p;
        Relabel(&d, labels);
        return d;
    }

    uint32_t DescriptionEnd() const { return descriptionEnd_; }

    // Link records are a type byte then a body: a data reference has a 4-byte site; a chain has a
    // 4-byte head, a name length byte and the name. Other type bytes are stepped over one at a
    // time, and a truncated record ends the scan.
    static std::vector<uint32_t> DataRefSites(const std::vector<uint8_t>& link) {
        std::vector<uint32_t> sites;
        for (size_t i = 0; i < link.size();) {
            uint8_t type = link[i++];
            if (type == kLinkRecordDataRef) {
                if (i + 4 > link.size()) break;
                sites.push_back(ReadLE32(link.data() + i));
                i += 4;
            } else if (type == kLinkRecordChain) {
                if (i + 5 > link.size()) break;
                i += 5 + link[i + 4];
            }
        }
        return sites;
    }

private:
    // Data references to top-level items print as their labels.
    static void Relabel(Description* d, const std::map<uint32_t, std::string>& labels) {
        // Only data-offset words whose value equals a labelled item's offset become symbols; all
        // others stay as data+N.
        auto fix = [&](Word& w) {
            if (w.kind != Word::kDataOffset) return;
            auto it = labels.find(w.value);
            if (it == labels.end()) return;
            w.kind = Word::kSymbol;
            w.symbol = it->second;
        };
        for (Item& item : d->items) {
            if (item.kind == Item::kWord) fix(item.word);
            if (item.kind != Item::kApplication) continue;
            for (ClassRecord& c : item.application.classes) {
                fix(c.constructor);
                fix(c.destructor);
                for (auto* list : {&c.methods, &c.events, &c.menuHandlers})
                    for (NamedCode& n : *list) fix(n.code);
                for (Word& w : c.methodTable) fix(w);
            }
            for (Resource& r : item.application.resources) {
                fix(r.settings.list);
                for (Word& w : r.rawWords) fix(w);
            }
        }
    }

    // A reference into the image, not a copy.
    const std::vector<uint8_t>& data_;
    const FixupListing& fixups_;
    std::vector<std::string>* problems_;
    // Byte extents [start, end) of records parsed inside the application record.
    std::vector<std::pair<uint32_t, uint32_t>> covered_;
    uint32_t nestedStart_ = 0;
    uint32_t descriptionEnd_ = 0;
    // Remaining bytes of window stream that WindowAt may still read.
    uint64_t windowBudget_;
    bool budgetReported_ = false;
};

// Lists every link record as a comment line. A truncated record adds a problem and ends the
// listing, and unknown type bytes are listed one by one.
void ListLinkBlock(std::ostringstream& out, const ImageBlocks& image, std::vector<std::string>* problems) {
    const std::vector<uint8_t>& link = image.blocks[kLinkBlock];
    const std::vector<uint8_t>& code = image.blocks[kCodeBlock];
    std::set<uint32_t> listed;
    for (size_t i = 0; i < link.size();) {
        size_t at = i;
        uint8_t type = link[i++];
        if (type == kLinkRecordChain) {
            if (i + 5 > link.size() || i + 5 + link[i + 4] > link.size()) {
                problems->push_back("truncated link record at link offset " + Hex(uint32_t(at)));
                return;
            }
            // The chain starts at the head site in code; each site's word holds the next site, and
            // 0 ends the chain.
            uint32_t head = ReadLE32(link.data() + i);
            std::string name(reinterpret_cast<const char*>(link.data() + i + 5), link[i + 4]);
            i += 5 + link[i + 4];
            out << "# import " << QuoteString(name) << " sites";
            // Every site belongs to one chain: a walk that reaches a site
            // already listed stops there, so the listing stays linear however
            // many records share one chain.
            for (uint32_t site = head; site;) {
                // The site must also leave room for its 4-byte word inside the code block.
                if (uint64_t(site) + 4 > code.size() || !listed.insert(site).second) {
                    out << " (chain leaves the code block or reaches a listed site at " << Hex(site) << ")";
                    problems->push_back("the chain of " + QuoteString(name) + " is damaged");
                    break;
                }
                out << ' ' << Hex(site);
                site = ReadLE32(code.data() + site);
            }
            out << "\n";
        } else if (type == kLinkRecordDataRef) {
            if (i + 4 > link.size()) {
                problems->push_back("truncated link record at link offset " + Hex(uint32_t(at)));
                return;
            }
            uint32_t site = ReadLE32(link.data() + i);
            i += 4;
            out << "# dataref code " << Hex(site);
            if (uint64_t(site) + 4 <= code.size())
                out << " -> data+" << Hex(ReadLE32(code.data() + site));
            else
                out << " (outside the code block)";
            out << "\n";
        } else {
            out << "# ignored link byte " << Hex(type) << " at link offset " << Hex(uint32_t(at)) << "\n";
        }
    }
}

}  // namespace

// Recovers only the description, adding problems to the caller's list, without producing a
// listing.
Description RecoverDescription(const ImageBlocks& image, std::vector<std::string>* problems) {
    FixupListing fixups = DecodeFixups(image.blocks[kFixupBlock], uint32_t(image.blocks[kDataBlock].size()), problems);
    return Recovery(image, fixups, problems).Run(image);
}

std::string DumpImage(const LoadedImage& loaded) {
    std::ostringstream out;
    // A copy, so problems found while dumping can be added without changing the loaded image.
    std::vector<std::string> problems = loaded.problems;
    // An incomplete image gets no description or block listing, only the locator notes and the
    // problems.
    if (loaded.complete) {
        const ImageBlocks& image = loaded.image;
        FixupListing fixups =
            DecodeFixups(image.blocks[kFixupBlock], uint32_t(image.blocks[kDataBlock].size()), &problems);
        Recovery recovery(image, fixups, &problems);
        out << PrintDescription(recovery.Run(image));
        out << "\n# listing\n";
        out << "# blocks: code " << image.blocks[kCodeBlock].size() << ", link " << image.blocks[kLinkBlock].size()
            << ", data " << image.blocks[kDataBlock].size() << ", fixup " << image.blocks[kFixupBlock].size() << "\n";
        out << "# description records end at data+" << Hex(recovery.DescriptionEnd()) << "\n";
        ListLinkBlock(out, image, &problems);
        for (const std::string& line : fixups.lines) out << "# fixup " << line << "\n";
    } else {
        out << "# listing\n";
    }
    if (loaded.embedded && loaded.hasLocator)
        out << "# locator " << Hex(loaded.locator[0]) << ' ' << Hex(loaded.locator[1])
            << (loaded.placeholder ? " (placeholder)" : "") << "\n";
    if (!loaded.embedded) out << "# loose files\n";
    for (const std::string& p : problems) out << "# problem: " << CommentText(p) << "\n";
    return out.str();
}

}  // namespace vx::imagebuilder
