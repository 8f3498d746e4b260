/*
 * Renders a Description back into the text form that the parser reads, with a fixed statement
 * order and two-space indentation. PrintDescription walks the top-level items in order and hands
 * classes, resources, menus and properties to helpers that all write into one ostringstream.
 * QuoteString and WordText produce string and word tokens that the tokenizer reads back to the
 * same values. Fields are written in exactly the order the parser's helpers consume them, so
 * changing one side means changing the other.
 */
#include "descriptionprinter.h"

#include <cstdio>
#include <sstream>

#include "runtime/core/image/datarecords.h"

namespace vx::imagebuilder {

namespace {

// Uppercase hex with a 0x prefix, e.g. 255 gives "0xFF", a form ParseNumber accepts.
std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// Two spaces per depth level.
void Indent(std::ostringstream& out, int depth) { out << std::string(size_t(depth) * 2, ' '); }

// Writes "menu" at top level and "item" below it, and opens braces under the same condition the
// parser expects them; a top-level menu with no items still prints " {" and a closing "}".
void PrintMenu(std::ostringstream& out, const MenuEntry& m, int depth, bool topLevel) {
    Indent(out, depth);
    // The byte fields are cast to int so they print as numbers and not as characters.
    out << (topLevel ? "menu " : "item ") << m.kind << ' ' << QuoteString(m.text) << ' ' << QuoteString(m.name) << ' '
        << m.index << ' ' << QuoteString(m.commandKey) << ' ' << QuoteString(m.text1) << ' ' << QuoteString(m.text2)
        << ' ' << int(m.plainByte) << ' ' << int(m.submenu) << ' ' << m.classIndex;
    if (topLevel || m.submenu) {
        out << " {\n";
        for (const MenuEntry& item : m.items) PrintMenu(out, item, depth + 1, false);
        Indent(out, depth);
        out << "}";
    }
    out << "\n";
}

// A runtime class is one line with only its name. For an image class, an empty name is omitted
// because the parser rejects an empty one; lifecycle and interfaceflag appear only when non-zero.
void PrintClass(std::ostringstream& out, const ClassRecord& c) {
    if (c.runtime) {
        out << "  class runtime " << QuoteString(c.name) << "\n";
        return;
    }
    out << "  class image {\n";
    if (!c.name.empty()) out << "    name " << QuoteString(c.name) << "\n";
    out << "    size " << c.instanceSize << "\n";
    out << "    super " << c.superclass << "\n";
    if (c.lifecycle)
        out << "    lifecycle " << c.lifecycle << ' ' << WordText(c.constructor) << ' ' << WordText(c.destructor)
            << "\n";
    // Written before the methods because the parser decides from this flag whether methods carry
    // code words.
    if (c.interfaceFlag) out << "    interfaceflag " << c.interfaceFlag << "\n";
    for (int32_t i : c.interfaces) out << "    interface " << i << "\n";
    // Same test the parser uses, so the code word is left out exactly where the parser will not
    // read one.
    bool namesOnly = c.interfaceFlag & records::kInterfaceFlagMask;
    for (const NamedCode& m : c.methods) {
        out << "    method " << QuoteString(m.name);
        if (!namesOnly) out << ' ' << WordText(m.code);
        out << "\n";
    }
    for (const NamedCode& e : c.events)
        out << "    event " << QuoteString(e.name) << ' ' << WordText(e.code) << ' ' << e.key << "\n";
    for (const NamedCode& h : c.menuHandlers)
        out << "    menuhandler " << QuoteString(h.name) << ' ' << WordText(h.code) << "\n";
    for (const Word& w : c.methodTable) out << "    vtable " << WordText(w) << "\n";
    out << "  }\n";
}

// Settings always print every statement, defaults included; the reserved words are printed in hex.
void PrintResource(std::ostringstream& out, const Resource& r) {
    switch (r.kind) {
        case Resource::kEmpty:
            out << "  resource empty\n";
            break;
        case Resource::kMenuBar:
            out << "  resource menubar {\n";
            for (const MenuEntry& m : r.menus) PrintMenu(out, m, 2, true);
            out << "  }\n";
            break;
        case Resource::kSettings: {
            const Settings& s = r.settings;
            out << "  resource settings {\n";
            out << "    list " << WordText(s.list) << "\n";
            out << "    reserved " << int(s.reservedByte) << ' ' << Hex(s.reservedWords[0]) << ' '
                << Hex(s.reservedWords[1]) << "\n";
            for (const FileType& f : s.fileTypes)
                out << "    filetype " << QuoteString(f.name) << ' ' << QuoteString(f.creator) << ' '
                    << QuoteString(f.typeCode) << ' ' << QuoteString(f.extensions) << "\n";
            for (const std::string& m : s.messages) out << "    message " << QuoteString(m) << "\n";
            out << "    mdi " << int(s.mdi) << "\n";
            out << "    title " << QuoteString(s.title) << "\n";
            out << "  }\n";
            break;
        }
        case Resource::kRaw:
            // A raw resource's words all go on one line between the braces; an empty list prints
            // as "{ }".
            out << "  resource raw " << r.rawKind << " {";
            for (const Word& w : r.rawWords) out << ' ' << WordText(w);
            out << " }\n";
            break;
    }
}

void PrintProperties(std::ostringstream& out, const std::vector<Property>& props, int depth) {
    for (const Property& p : props) {
        Indent(out, depth);
        out << "property " << QuoteString(p.name) << ' ' << QuoteString(p.value) << "\n";
    }
}

}  // namespace

// Escapes the five characters with named escapes and every other byte below 0x20 or at 0x7F and
// above as \xHH, e.g. byte 0xE9 becomes "\xE9". The result is one printable line that the
// tokenizer decodes back to the same bytes.
std::string QuoteString(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

// Values print in decimal and offsets in hex with their prefix: a code offset of 16 gives
// "code+0x10", and a value holding the bits of -1 prints 4294967295, which ParseNumber accepts.
std::string WordText(const Word& w) {
    switch (w.kind) {
        case Word::kValue:
            return std::to_string(w.value);
        case Word::kSymbol:
            return w.symbol;
        case Word::kCodeOffset:
            return "code+" + Hex(w.value);
        case Word::kDataOffset:
            return "data+" + Hex(w.value);
    }
    // Reached only for a kind outside the enumerators listed.
    return "";
}

// Writes entry first, then all imports, then items in stored order, so imports end up ahead of
// every item whatever their order in the source.
std::string PrintDescription(const Description& d) {
    std::ostringstream out;
    if (d.hasEntry) out << "entry " << WordText(d.entry) << "\n";
    for (const auto& [symbol, link] : d.imports) out << "import " << symbol << " = " << QuoteString(link) << "\n";
    for (const Item& item : d.items) {
        switch (item.kind) {
            case Item::kString:
                out << "string " << item.label << ' ' << QuoteString(item.text) << "\n";
                break;
            case Item::kWord:
                out << "word " << item.label << ' ' << WordText(item.word) << "\n";
                break;
            case Item::kWindow: {
                const WindowDescription& w = item.window;
                out << "window " << item.label << " {\n";
                out << "  class " << w.classIndex << "\n";
                PrintProperties(out, w.properties, 1);
                for (const Control& c : w.controls) {
                    out << "  control " << c.classIndex << " {\n";
                    PrintProperties(out, c.properties, 2);
                    out << "  }\n";
                }
                for (const Binding& b : w.bindings)
                    out << "  binding " << b.source << ' ' << QuoteString(b.sourceText) << ' ' << b.target << ' '
                        << QuoteString(b.targetText) << ' ' << b.classIndex << ' ' << QuoteString(b.text1) << ' '
                        << QuoteString(b.text2) << "\n";
                out << "}\n";
                break;
            }
            case Item::kPlugins:
                out << "plugins " << item.label << " {";
                for (const EmbeddedLibrary& library : item.plugins) out << ' ' << QuoteString(library.fileName);
                out << " }\n";
                break;
            case Item::kApplication:
                out << "application " << item.label << " {\n";
                for (const ClassRecord& c : item.application.classes) PrintClass(out, c);
                for (const Resource& r : item.application.resources) PrintResource(out, r);
                out << "}\n";
                break;
        }
    }
    return out.str();
}

}  // namespace vx::imagebuilder
