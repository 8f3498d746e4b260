/*
 * Lays out a Description as the data block's bytes, its label offsets and the words still waiting
 * for a code or data address. A private Writer appends little-endian words to a shared DataLayout;
 * any word that is not a plain number is written as 0 and recorded as a PendingWord with a context
 * string for messages. LayOutDescription writes the entry word and a placeholder for the
 * application reference, then each item at a record-aligned offset, and fills the placeholder
 * through a pending word once the application record's offset is known. The window, menu-bar and
 * settings encoders build byte streams with the stream codec's append helpers.
 */
#include "datablocklayout.h"

#include "builderror.h"
#include "runtime/core/image/datarecords.h"
#include "runtime/core/image/imageformat.h"
#include "runtime/core/image/streamcodec.h"

namespace vx::imagebuilder {

using namespace vx::records;
using vx::stream::AppendByte;
using vx::stream::AppendInt;
using vx::stream::AppendString;

namespace {

class Writer {
public:
    explicit Writer(DataLayout& layout) : layout_(layout) {}

    uint32_t Here() const { return uint32_t(layout_.bytes.size()); }
    void Align() {
        while (layout_.bytes.size() % kRecordAlignment) layout_.bytes.push_back(0);
    }
    // Appends one little-endian word and returns its offset, which callers keep in order to refer
    // to it or patch it.
    uint32_t Value(uint32_t v) {
        uint32_t at = Here();
        layout_.bytes.resize(at + 4);
        vx::image::WriteLE32(layout_.bytes.data() + at, v);
        return at;
    }
    void Ref(const Word& w, const std::string& context) {
        // Only plain numbers are final here; symbols and code or data offsets leave 0 in place and
        // are recorded at this offset for the linker.
        uint32_t at = Value(w.kind == Word::kValue ? w.value : 0);
        if (w.kind != Word::kValue) layout_.words.push_back({at, w, context});
    }
    // Every reference to a record inside the block goes through here, so it always becomes a
    // pending data-offset word even though the offset is already known.
    void DataRef(uint32_t offset, const std::string& context) {
        Word w;
        w.kind = Word::kDataOffset;
        w.value = offset;
        Ref(w, context);
    }
    void Bytes(const std::vector<uint8_t>& b) { layout_.bytes.insert(layout_.bytes.end(), b.begin(), b.end()); }

    // Text then record; returns the record's offset.
    uint32_t StringConstant(const std::string& text) {
        Align();
        uint32_t textAt = Here();
        // The length byte saturates at kStringLengthByteMax for long text, while the two words
        // after the record's text reference carry the full length; "abc" writes the bytes 3, 'a',
        // 'b', 'c', 0 before padding.
        layout_.bytes.push_back(uint8_t(text.size() > kStringLengthByteMax ? kStringLengthByteMax : text.size()));
        layout_.bytes.insert(layout_.bytes.end(), text.begin(), text.end());
        layout_.bytes.push_back(0);
        Align();
        // The record follows the text at the next aligned offset: reference count, a data
        // reference back to the text, then the length twice.
        uint32_t recordAt = Value(kStringConstantRefCount);
        DataRef(textAt, "string constant");
        Value(uint32_t(text.size()));
        Value(uint32_t(text.size()));
        return recordAt;
    }

    // Name strings of class records are shared by text.
    uint32_t NameString(const std::string& text) {
        // The cache lives for the whole layout, so a name used by several classes or methods is
        // stored once and every record refers to the same constant.
        auto it = names_.find(text);
        if (it != names_.end()) return it->second;
        uint32_t at = StringConstant(text);
        names_.emplace(text, at);
        return at;
    }

    // A word (length) followed by a stream, padded to the record alignment.
    void LengthAndStream(const std::vector<uint8_t>& stream) {
        Value(uint32_t(stream.size()));
        Bytes(stream);
        Align();
    }

    uint32_t ClassRecordOf(const ClassRecord& c, size_t index) {
        std::string context = "class " + std::to_string(index);
        // A runtime class record is just its kind word and a reference to its name string.
        if (c.runtime) {
            uint32_t name = NameString(c.name);
            uint32_t at = Value(kClassKindRuntime);
            DataRef(name, context);
            return at;
        }
        // The record's strings come first so that the record itself is contiguous.
        std::map<std::string, uint32_t> strings;
        // Any string not yet cached is laid out here, before the kind word, and the local map
        // keeps its offset for the record's name words.
        auto need = [&](const std::string& s) { strings[s] = NameString(s); };
        if (!c.name.empty()) need(c.name);
        for (const NamedCode& m : c.methods) need(m.name);
        for (const NamedCode& e : c.events) need(e.name);
        for (const NamedCode& h : c.menuHandlers) need(h.name);

        uint32_t at = Value(kClassKindImage);
        Value(c.instanceSize);
        // An anonymous class gets a 0 name word instead of a reference.
        if (c.name.empty())
            Value(0);
        else
            DataRef(strings[c.name], context);
        // A superclass of -1 is written as 0xFFFFFFFF.
        Value(uint32_t(c.superclass));
        Value(c.lifecycle);
        // Constructor and destructor words exist only when lifecycle is non-zero; otherwise the
        // later fields sit two words earlier.
        if (c.lifecycle) {
            Ref(c.constructor, context + " constructor");
            Ref(c.destructor, context + " destructor");
        }
        Value(c.interfaceFlag);
        Value(uint32_t(c.interfaces.size()));
        for (int32_t i : c.interfaces) Value(uint32_t(i));
        // When any bit of kInterfaceFlagMask is set, each method entry is one name word; otherwise
        // it is two, name and code.
        bool namesOnly = c.interfaceFlag & kInterfaceFlagMask;
        Value(uint32_t(c.methods.size()));
        for (const NamedCode& m : c.methods) {
            DataRef(strings[m.name], context);
            if (!namesOnly) Ref(m.code, context + " method " + m.name);
        }
        Value(uint32_t(c.events.size()));
        // Each event entry is three words: name, code and key.
        for (const NamedCode& e : c.events) {
            DataRef(strings[e.name], context);
            Ref(e.code, context + " event " + e.name);
            Value(e.key);
        }
        Value(uint32_t(c.menuHandlers.size()));
        for (const NamedCode& h : c.menuHandlers) {
            DataRef(strings[h.name], context);
            Ref(h.code, context + " menu handler " + h.name);
        }
        Value(uint32_t(c.methodTable.size()));
        for (const Word& w : c.methodTable) Ref(w, context + " method table");
        return at;
    }

    uint32_t ResourceRecordOf(const Resource& r, size_t index) {
        std::string context = "resource " + std::to_string(index);
        // An empty resource writes nothing and returns 0, which cannot be a real record offset
        // because the two header words occupy the start of the block.
        uint32_t at = Here();
        switch (r.kind) {
            case Resource::kEmpty:
                return 0;
            case Resource::kMenuBar:
                Value(kResourceMenuBar);
                LengthAndStream(EncodeMenuBarStream(r.menus));
                break;
            case Resource::kSettings:
                Value(kResourceSettings);
                // The settings list word precedes the encoded stream, either as a value or as a
                // pending reference.
                Ref(r.settings.list, context + " list");
                LengthAndStream(EncodeSettingsStream(r.settings));
                break;
            case Resource::kRaw:
                // A raw resource is its kind word followed by its words, with no length word.
                Value(r.rawKind);
                for (const Word& w : r.rawWords) Ref(w, context);
                break;
        }
        return at;
    }

    void ApplicationOf(const Application& a, const std::string& label) {
        std::vector<uint32_t> classes, resources;
        // Classes and resources are laid out before the application record, so the record's label
        // points past them and its references point back to lower offsets.
        for (size_t i = 0; i < a.classes.size(); ++i) classes.push_back(ClassRecordOf(a.classes[i], i));
        for (size_t i = 0; i < a.resources.size(); ++i) resources.push_back(ResourceRecordOf(a.resources[i], i));
        layout_.labels[label] = Here();
        Value(uint32_t(classes.size()));
        for (uint32_t c : classes) DataRef(c, "application record");
        Value(uint32_t(resources.size()));
        for (uint32_t r : resources) {
            // Empty resources stay as 0 words so the other resources keep their indices.
            if (r)
                DataRef(r, "application record");
            else
                Value(0);
        }
    }

private:
    DataLayout& layout_;
    std::map<std::string, uint32_t> names_;
};

void AppendProperties(std::vector<uint8_t>& out, const std::vector<Property>& props) {
    for (const Property& p : props) {
        AppendString(out, p.name);
        AppendString(out, p.value);
    }
}

void AppendMenu(std::vector<uint8_t>& out, const MenuEntry& m, bool topLevel) {
    AppendInt(out, m.kind);
    AppendString(out, m.text);
    AppendString(out, m.name);
    AppendInt(out, m.index);
    AppendString(out, m.commandKey);
    AppendString(out, m.text1);
    AppendString(out, m.text2);
    AppendByte(out, m.plainByte);
    AppendByte(out, m.submenu);
    AppendInt(out, m.classIndex);
    // Top-level menus always carry an item count, even 0, while a nested entry carries one only
    // when its submenu flag is set.
    if (topLevel || m.submenu) {
        AppendInt(out, int32_t(m.items.size()));
        for (const MenuEntry& item : m.items) AppendMenu(out, item, false);
    } else if (!m.items.empty()) {
        // Without the flag the items would not be written, so a nested entry with items is refused
        // instead of having them dropped.
        throw BuildError("menu item \"" + m.text + "\" has items but no submenu flag");
    }
}

}  // namespace

std::vector<uint8_t> EncodeWindowStream(const WindowDescription& w) {
    std::vector<uint8_t> out;
    // The property count comes before the window's class index, and each control's class index
    // comes before its property count.
    AppendInt(out, int32_t(w.properties.size()));
    AppendInt(out, w.classIndex);
    AppendProperties(out, w.properties);
    AppendInt(out, int32_t(w.controls.size()));
    for (const Control& c : w.controls) {
        AppendInt(out, c.classIndex);
        AppendInt(out, int32_t(c.properties.size()));
        AppendProperties(out, c.properties);
    }
    AppendInt(out, int32_t(w.bindings.size()));
    for (const Binding& b : w.bindings) {
        AppendInt(out, b.source);
        AppendString(out, b.sourceText);
        AppendInt(out, b.target);
        AppendString(out, b.targetText);
        AppendInt(out, b.classIndex);
        AppendString(out, b.text1);
        AppendString(out, b.text2);
    }
    return out;
}

std::vector<uint8_t> EncodeMenuBarStream(const std::vector<MenuEntry>& menus) {
    std::vector<uint8_t> out;
    AppendInt(out, int32_t(menus.size()));
    for (const MenuEntry& m : menus) AppendMenu(out, m, true);
    return out;
}

std::vector<uint8_t> EncodeSettingsStream(const Settings& s) {
    std::vector<uint8_t> out;
    // Order: reserved byte, the two big-endian reserved words (0x01020304 becomes bytes 01 02 03
    // 04), file types, messages, the mdi byte, then the title.
    AppendByte(out, s.reservedByte);
    // The two reserved words are the stream's only big-endian numbers.
    for (uint32_t w : s.reservedWords)
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(w >> shift));
    AppendInt(out, int32_t(s.fileTypes.size()));
    for (const FileType& f : s.fileTypes) {
        AppendString(out, f.name);
        AppendString(out, f.creator);
        AppendString(out, f.typeCode);
        AppendString(out, f.extensions);
    }
    AppendInt(out, int32_t(s.messages.size()));
    for (const std::string& m : s.messages) AppendString(out, m);
    AppendByte(out, s.mdi);
    AppendString(out, s.title);
    return out;
}

DataLayout LayOutDescription(const Description& d) {
    DataLayout layout;
    Writer w(layout);
    // Offset 0 holds the entry routine reference, or 0 when the description has none.
    if (d.hasEntry)
        w.Ref(d.entry, "entry routine");
    else
        w.Value(0);
    // This word stays 0 unless an application item later adds a pending data reference to its
    // record.
    uint32_t appWordAt = w.Value(0);
    for (const Item& item : d.items) {
        // Each item starts record-aligned, so every label offset is a multiple of
        // kRecordAlignment.
        w.Align();
        switch (item.kind) {
            case Item::kString:
                // A string item's label names the record, not the text laid out before it.
                layout.labels[item.label] = w.StringConstant(item.text);
                break;
            case Item::kWord:
                layout.labels[item.label] = w.Here();
                w.Ref(item.word, "word " + item.label);
                break;
            case Item::kWindow:
                layout.labels[item.label] = w.Here();
                w.LengthAndStream(EncodeWindowStream(item.window));
                break;
            case Item::kPlugins: {
                // Chained elements: next, payload size, an unread word, the
                // name length byte, the name, the library's bytes.
                layout.labels[item.label] = w.Here();
                for (size_t i = 0; i < item.plugins.size(); ++i) {
                    const EmbeddedLibrary& library = item.plugins[i];
                    // The next word is left 0 here; only elements with a successor get a pending
                    // reference, so the last element's 0 ends the chain.
                    uint32_t nextAt = w.Value(0);
                    // The size matches the bytes written after it before padding: a 5-character
                    // name with 100 library bytes gives 4 + 1 + 5 + 100 = 110.
                    w.Value(uint32_t(5 + library.fileName.size() + library.bytes.size()));
                    w.Value(0);
                    layout.bytes.push_back(uint8_t(library.fileName.size()));
                    w.Bytes(std::vector<uint8_t>(library.fileName.begin(), library.fileName.end()));
                    w.Bytes(library.bytes);
                    w.Align();
                    if (i + 1 < item.plugins.size()) {
                        Word next;
                        next.kind = Word::kDataOffset;
                        // After Align, Here is the start of the next element, where its next word
                        // will be written.
                        next.value = w.Here();
                        layout.words.push_back({nextAt, next, "plug-in list " + item.label});
                    }
                }
                break;
            }
            case Item::kApplication: {
                w.ApplicationOf(item.application, item.label);
                Word ref;
                ref.kind = Word::kDataOffset;
                // ApplicationOf has already stored the record's offset under the item's label, so
                // the header word can point at it.
                ref.value = layout.labels[item.label];
                layout.words.push_back({appWordAt, ref, "application record reference"});
                break;
            }
        }
    }
    // The block ends on a record boundary even when the last item did not align itself.
    w.Align();
    return layout;
}

}  // namespace vx::imagebuilder
