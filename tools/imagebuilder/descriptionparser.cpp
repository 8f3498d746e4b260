/*
 * Turns the text form of an application description into a Description. The constructor tokenizes
 * the whole text up front into words, quoted strings, the punctuation `{ } =` and a closing end
 * token; ParseFile then walks that token vector with one cursor. Each statement starts with a
 * keyword and goes to a recursive-descent helper (window, application, class, resource, menu,
 * settings) that takes its fields in a fixed order. Any syntax or rule violation throws BuildError
 * carrying the source name and the offending token's line, so parsing stops at the first error.
 */
#include "descriptionparser.h"

#include <cctype>
#include <cstdlib>
#include <set>

#include "builderror.h"
#include "runtime/core/image/datarecords.h"

namespace vx::imagebuilder {

namespace {

// A lexical token and the line it starts on; a kEnd token with empty text is always the last
// element of the token list.
struct Token {
    enum Kind { kWord, kString, kPunct, kEnd };
    Kind kind = kEnd;
    std::string text;
    int line = 0;
};

// Besides letters and digits, the sign, dot and symbol characters are word characters, so
// "data+4", "-12" and "0x1F" each lex as one word token rather than several.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '$' || c == '.' || c == '?' ||
           c == '+' || c == '-';
}

// Returns 0 to 15 for a hex digit in either case and -1 otherwise, so callers can reject
// non-digits with one test.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The dumper's plug-in recovery likewise rejects names longer than 127 bytes.
constexpr size_t kMaxPluginNameLength = 127;

class Parser {
public:
    // Tokenizing in the constructor means a lexical error throws before any statement is parsed.
    Parser(const std::string& text, const std::string& source) : source_(source) { Tokenize(text); }

    // Reads statements until the end token, keeping items in file order. All item kinds share one
    // label namespace, while import symbols are checked only against other imports. Entry may
    // appear at most once and at most one application item is allowed.
    Description ParseFile() {
        Description d;
        std::set<std::string> labels;
        while (Peek().kind != Token::kEnd) {
            std::string keyword = Keyword();
            if (keyword == "entry") {
                // Fail reports the line of the token just consumed, which here is the entry
                // keyword.
                if (d.hasEntry) Fail("a second entry");
                d.hasEntry = true;
                d.entry = ParseWordValue();
            } else if (keyword == "import") {
                std::string symbol = Name();
                Expect("=");
                std::string link = String();
                // The link name is checked after quoting and escapes are resolved, so "\x41"
                // counts as one byte.
                if (link.empty() || link.size() > 255) Fail("a link name must have 1 to 255 bytes");
                // Linear scan over earlier imports: only the symbol must be unique, so two symbols
                // may name the same link.
                for (const auto& [s, l] : d.imports)
                    if (s == symbol) Fail("a second import for " + symbol);
                d.imports.emplace_back(symbol, link);
            } else if (keyword == "string" || keyword == "word" || keyword == "window" || keyword == "application" ||
                       keyword == "plugins") {
                Item item;
                item.label = Name();
                // insert().second is false when the label is already present; the check runs
                // before the body is parsed, so the error points at the label's line.
                if (!labels.insert(item.label).second) Fail("the label " + item.label + " is defined twice");
                if (keyword == "string") {
                    item.kind = Item::kString;
                    item.text = String();
                } else if (keyword == "word") {
                    item.kind = Item::kWord;
                    item.word = ParseWordValue();
                } else if (keyword == "window") {
                    item.kind = Item::kWindow;
                    item.window = ParseWindow();
                } else if (keyword == "plugins") {
                    item.kind = Item::kPlugins;
                    Expect("{");
                    // If the input ends before "}", String() meets the end token and fails with
                    // "expected a quoted string".
                    while (!PeekPunct("}")) {
                        EmbeddedLibrary library;
                        library.fileName = String();
                        if (library.fileName.empty() || library.fileName.size() > kMaxPluginNameLength)
                            Fail("a plug-in file name must have 1 to 127 bytes");
                        item.plugins.push_back(std::move(library));
                    }
                    Expect("}");
                    // An empty "{ }" list passes the loop and is rejected only after the closing
                    // brace is consumed.
                    if (item.plugins.empty()) Fail("a plugins list needs at least one library");
                } else {
                    // Scans only items already parsed, so whichever application comes second is
                    // the one reported.
                    for (const Item& other : d.items)
                        if (other.kind == Item::kApplication) Fail("a second application record");
                    item.kind = Item::kApplication;
                    item.application = ParseApplication();
                }
                d.items.push_back(std::move(item));
            } else {
                Fail("unknown statement '" + keyword + "'");
            }
        }
        return d;
    }

private:
    // Single pass over the text. The line counter advances only on '\n', so each token records the
    // line it begins on, and strings cannot span lines.
    void Tokenize(const std::string& s) {
        int line = 1;
        size_t i = 0;
        while (i < s.size()) {
            char c = s[i];
            // Newline is tested before isspace, which also matches '\n' and would otherwise skip
            // the line count.
            if (c == '\n') {
                ++line;
                ++i;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '#') {
                while (i < s.size() && s[i] != '\n') ++i;
            } else if (c == '{' || c == '}' || c == '=') {
                // Each of '{', '}' and '=' becomes its own one-character token, even with no
                // spaces around it.
                tokens_.push_back({Token::kPunct, std::string(1, c), line});
                ++i;
            } else if (c == '"') {
                // A string token takes the line of its opening quote, which is also the line every
                // string error reports.
                Token t{Token::kString, "", line};
                ++i;
                for (;;) {
                    // A bare newline or the end of the text inside quotes is an error; a newline
                    // in the text must be written as \n.
                    if (i >= s.size() || s[i] == '\n') FailAt(line, "unterminated string");
                    char ch = s[i++];
                    if (ch == '"') break;
                    if (ch != '\\') {
                        t.text += ch;
                        continue;
                    }
                    // A backslash as the very last character of the input leaves nothing to
                    // escape.
                    if (i >= s.size()) FailAt(line, "unterminated string");
                    char e = s[i++];
                    switch (e) {
                        case 'r':
                            t.text += '\r';
                            break;
                        case 'n':
                            t.text += '\n';
                            break;
                        case 't':
                            t.text += '\t';
                            break;
                        case '"':
                            t.text += '"';
                            break;
                        case '\\':
                            t.text += '\\';
                            break;
                        case 'x': {
                            // Exactly two hex digits are required, with bounds checks so a short
                            // tail fails instead of reading past the text; e.g. "\x4A" gives
                            // 4*16+10 = 74.
                            int hi = i < s.size() ? HexDigit(s[i]) : -1;
                            int lo = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
                            if (hi < 0 || lo < 0) FailAt(line, "\\x needs two hex digits");
                            // Any byte from 0 to 255 can be produced this way, including NUL, so
                            // string texts are arbitrary bytes.
                            t.text += char(hi * 16 + lo);
                            i += 2;
                            break;
                        }
                        default:
                            // FailAt never returns, so the switch needs no break after it.
                            FailAt(line, std::string("unknown escape \\") + e);
                    }
                }
                tokens_.push_back(std::move(t));
            } else if (IsWordChar(c)) {
                // A word is the longest run of word characters, e.g. "code+0x10" up to the next
                // space, brace or '='.
                size_t start = i;
                while (i < s.size() && IsWordChar(s[i])) ++i;
                tokens_.push_back({Token::kWord, s.substr(start, i - start), line});
            } else {
                // Any character outside these classes, for example ';' or a non-ASCII byte outside
                // quotes, stops tokenizing.
                FailAt(line, std::string("unexpected character '") + c + "'");
            }
        }
        // The end token carries the last line, so "expected ..." errors at end of input name the
        // final line.
        tokens_.push_back({Token::kEnd, "", line});
    }

    // Error text is "source:line: why".
    [[noreturn]] void FailAt(int line, const std::string& why) const {
        throw BuildError(source_ + ":" + std::to_string(line) + ": " + why);
    }
    // Uses the line of the last consumed token, or of the first token when nothing has been
    // consumed yet, so callers call it after taking the offending token.
    [[noreturn]] void Fail(const std::string& why) const { FailAt(tokens_[pos_ ? pos_ - 1 : 0].line, why); }

    const Token& Peek() const { return tokens_[pos_]; }
    // Never moves past the end token, so repeated reads at the end keep returning it and each
    // caller fails with its own message instead of indexing out of range.
    const Token& Next() {
        const Token& t = tokens_[pos_];
        if (t.kind != Token::kEnd) ++pos_;
        return t;
    }
    bool PeekPunct(const char* p) const { return Peek().kind == Token::kPunct && Peek().text == p; }
    bool PeekKeyword(const char* k) const { return Peek().kind == Token::kWord && Peek().text == k; }
    void Expect(const char* p) {
        const Token& t = Next();
        if (t.kind != Token::kPunct || t.text != p) FailAt(t.line, std::string("expected '") + p + "'");
    }
    // Any word counts, numbers included; callers compare the text themselves.
    std::string Keyword() {
        const Token& t = Next();
        if (t.kind != Token::kWord) FailAt(t.line, "expected a keyword");
        return t.text;
    }
    // Rejects words that start with a digit or sign, so labels and import symbols never read as
    // numbers; word tokens are never empty, so text[0] exists.
    std::string Name() {
        const Token& t = Next();
        if (t.kind != Token::kWord || std::isdigit(static_cast<unsigned char>(t.text[0])) || t.text[0] == '-' ||
            t.text[0] == '+')
            FailAt(t.line, "expected a name");
        return t.text;
    }
    std::string String() {
        const Token& t = Next();
        if (t.kind != Token::kString) FailAt(t.line, "expected a quoted string");
        return t.text;
    }
    // Decimal or 0x hex, optional minus sign; must fit 32 bits signed or unsigned.
    static bool ParseNumber(const std::string& s, uint32_t* out) {
        size_t i = 0;
        bool negative = false;
        if (i < s.size() && s[i] == '-') {
            negative = true;
            ++i;
        }
        // A lone "-" or an empty word is not a number.
        if (i >= s.size()) return false;
        int base = 10;
        // The prefix is honoured only with at least one digit after it; "0x" alone falls through
        // to decimal and fails on 'x'.
        if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            base = 16;
            i += 2;
        }
        uint64_t v = 0;
        for (; i < s.size(); ++i) {
            int d = base == 16 ? HexDigit(s[i]) : (std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0' : -1);
            if (d < 0) return false;
            v = v * uint64_t(base) + uint64_t(d);
            // The check after every digit keeps v at most 0xFFFFFFFF, so the next multiplication
            // by 10 or 16 stays within 64 bits.
            if (v > 0xFFFFFFFFull) return false;
        }
        if (negative) {
            // Magnitudes up to 0x80000000 are allowed and stored as two's complement, e.g. "-1"
            // gives 0xFFFFFFFF and "-2147483648" gives 0x80000000.
            if (v > 0x80000000ull) return false;
            v = (0 - v) & 0xFFFFFFFFull;
        }
        *out = uint32_t(v);
        return true;
    }
    // Returns the raw 32-bit pattern; signed and unsigned spellings of the same bits give the same
    // value.
    uint32_t Number() {
        const Token& t = Next();
        uint32_t v;
        if (t.kind != Token::kWord || !ParseNumber(t.text, &v)) FailAt(t.line, "expected a number");
        return v;
    }
    // Reinterprets the bits, so "-1" and "0xFFFFFFFF" both give -1.
    int32_t Int() { return int32_t(Number()); }
    uint8_t Byte() {
        uint32_t v = Number();
        // "-1" becomes 0xFFFFFFFF and is rejected here, so a byte accepts only 0 to 255.
        if (v > 0xFF) Fail("expected a byte (0 to 255)");
        return uint8_t(v);
    }

    // Tries the offset prefixes first, then a plain number, then a symbol: "code+0x20" gives a
    // code offset of 0x20, "42" the value 42, "-1" the value 0xFFFFFFFF and "main" a symbol.
    Word ParseWordValue() {
        const Token& t = Next();
        if (t.kind != Token::kWord) FailAt(t.line, "expected a number, a symbol, code+N or data+N");
        Word w;
        uint32_t v;
        // Returns false when the prefix is absent, but a present prefix with a bad offset such as
        // "data+x" is an error and not a symbol.
        auto offsetAfter = [&](const char* prefix, Word::Kind kind) {
            size_t n = std::char_traits<char>::length(prefix);
            if (t.text.compare(0, n, prefix) != 0) return false;
            if (!ParseNumber(t.text.substr(n), &v)) FailAt(t.line, "bad offset in " + t.text);
            w.kind = kind;
            w.value = v;
            return true;
        };
        if (offsetAfter("code+", Word::kCodeOffset) || offsetAfter("data+", Word::kDataOffset)) return w;
        if (ParseNumber(t.text, &v)) {
            w.kind = Word::kValue;
            w.value = v;
            return w;
        }
        // A word that starts like a number but does not parse, e.g. "12ab", is an error rather
        // than a symbol name.
        if (std::isdigit(static_cast<unsigned char>(t.text[0])) || t.text[0] == '-')
            FailAt(t.line, "bad number " + t.text);
        w.kind = Word::kSymbol;
        w.symbol = t.text;
        return w;
    }

    Property ParseProperty() {
        Property p;
        p.name = String();
        p.value = String();
        return p;
    }

    // Window statements may come in any order; properties, controls and bindings keep their order,
    // and a repeated class statement overwrites the earlier one.
    WindowDescription ParseWindow() {
        WindowDescription w;
        bool hasClass = false;
        Expect("{");
        while (!PeekPunct("}")) {
            std::string k = Keyword();
            if (k == "class") {
                w.classIndex = Int();
                hasClass = true;
            } else if (k == "property") {
                w.properties.push_back(ParseProperty());
            } else if (k == "control") {
                Control c;
                c.classIndex = Int();
                Expect("{");
                while (!PeekPunct("}")) {
                    // Keyword() consumes the word first, so the error line is that of the wrong
                    // keyword.
                    if (Keyword() != "property") Fail("a control holds only properties");
                    c.properties.push_back(ParseProperty());
                }
                Expect("}");
                w.controls.push_back(std::move(c));
            } else if (k == "binding") {
                // Binding fields are read in the same order the printer writes them.
                Binding b;
                b.source = Int();
                b.sourceText = String();
                b.target = Int();
                b.targetText = String();
                b.classIndex = Int();
                b.text1 = String();
                b.text2 = String();
                w.bindings.push_back(std::move(b));
            } else {
                Fail("unknown window statement '" + k + "'");
            }
        }
        Expect("}");
        // Checked after the closing brace, so a window with no class statement reports the line of
        // its "}".
        if (!hasClass) Fail("a window needs its class index");
        return w;
    }

    // A menu or item is ten fixed fields followed, when required, by a braced list of nested
    // items; top-level menus start at depth 0 and each nesting adds one, failing once depth
    // exceeds records::kMenuMaxDepth.
    MenuEntry ParseMenuEntry(bool topLevel, int depth) {
        if (depth > records::kMenuMaxDepth)
            Fail("menu items nested deeper than " + std::to_string(records::kMenuMaxDepth) + " levels");
        MenuEntry m;
        m.kind = Int();
        m.text = String();
        m.name = String();
        m.index = Int();
        m.commandKey = String();
        m.text1 = String();
        m.text2 = String();
        m.plainByte = Byte();
        m.submenu = Byte();
        m.classIndex = Int();
        // Every top-level menu has an item list; an item only when its submenu flag is set.
        if (topLevel || m.submenu) {
            // The printer and the dumper's stream reader use the same condition, so the braces are
            // present exactly when an item list is stored.
            Expect("{");
            while (!PeekPunct("}")) {
                if (Keyword() != "item") Fail("expected 'item'");
                m.items.push_back(ParseMenuEntry(false, depth + 1));
            }
            Expect("}");
        }
        return m;
    }

    // Settings statements may come in any order; list, reserved, mdi and title overwrite earlier
    // values, while filetype and message append.
    Settings ParseSettings() {
        Settings s;
        Expect("{");
        while (!PeekPunct("}")) {
            std::string k = Keyword();
            if (k == "list") {
                s.list = ParseWordValue();
            } else if (k == "reserved") {
                // One byte followed by two full 32-bit numbers.
                s.reservedByte = Byte();
                s.reservedWords[0] = Number();
                s.reservedWords[1] = Number();
            } else if (k == "filetype") {
                FileType f;
                f.name = String();
                f.creator = String();
                f.typeCode = String();
                f.extensions = String();
                s.fileTypes.push_back(std::move(f));
            } else if (k == "message") {
                s.messages.push_back(String());
            } else if (k == "mdi") {
                s.mdi = Byte();
            } else if (k == "title") {
                s.title = String();
            } else {
                Fail("unknown settings statement '" + k + "'");
            }
        }
        Expect("}");
        return s;
    }

    // Events carry a numeric key after the code word; menu handlers do not.
    NamedCode ParseNamedCode(bool withKey) {
        NamedCode n;
        n.name = String();
        n.code = ParseWordValue();
        if (withKey) n.key = Number();
        return n;
    }

    // Statement order is free, except that a method's shape depends on the interfaceflag value
    // seen so far: methods after a flag with kInterfaceFlagMask set take a name only. The printer
    // writes interfaceflag before any method for that reason.
    ClassRecord ParseImageClass() {
        ClassRecord c;
        Expect("{");
        while (!PeekPunct("}")) {
            std::string k = Keyword();
            if (k == "name") {
                c.name = String();
                // An empty name is how an anonymous class is stored, so it is written by leaving
                // out the name statement instead.
                if (c.name.empty()) Fail("an anonymous class has no name statement");
            } else if (k == "size") {
                c.instanceSize = Number();
            } else if (k == "super") {
                c.superclass = Int();
            } else if (k == "lifecycle") {
                c.lifecycle = Number();
                // A zero flag means no constructor or destructor, and the printer then omits the
                // statement, so an explicit zero is refused.
                if (!c.lifecycle) Fail("a lifecycle statement needs a non-zero flag");
                c.constructor = ParseWordValue();
                c.destructor = ParseWordValue();
            } else if (k == "interfaceflag") {
                c.interfaceFlag = Number();
            } else if (k == "interface") {
                c.interfaces.push_back(Int());
            } else if (k == "method") {
                NamedCode n;
                n.name = String();
                // Without the mask bit each method also takes a code word.
                if (!(c.interfaceFlag & records::kInterfaceFlagMask)) n.code = ParseWordValue();
                c.methods.push_back(std::move(n));
            } else if (k == "event") {
                c.events.push_back(ParseNamedCode(true));
            } else if (k == "menuhandler") {
                c.menuHandlers.push_back(ParseNamedCode(false));
            } else if (k == "vtable") {
                c.methodTable.push_back(ParseWordValue());
            } else {
                Fail("unknown class statement '" + k + "'");
            }
        }
        Expect("}");
        return c;
    }

    // Classes and resources are appended in file order, mixed statements included.
    Application ParseApplication() {
        Application a;
        Expect("{");
        while (!PeekPunct("}")) {
            std::string k = Keyword();
            if (k == "class") {
                std::string kind = Keyword();
                if (kind == "runtime") {
                    ClassRecord c;
                    // A runtime class is only its name; every other field keeps its default.
                    c.runtime = true;
                    c.name = String();
                    a.classes.push_back(std::move(c));
                } else if (kind == "image") {
                    a.classes.push_back(ParseImageClass());
                } else {
                    Fail("a class is 'runtime' or 'image'");
                }
            } else if (k == "resource") {
                Resource r;
                std::string kind = Keyword();
                // An empty resource has no body.
                if (kind == "empty") {
                    r.kind = Resource::kEmpty;
                } else if (kind == "menubar") {
                    r.kind = Resource::kMenuBar;
                    Expect("{");
                    while (!PeekPunct("}")) {
                        if (Keyword() != "menu") Fail("expected 'menu'");
                        // Top-level menus start at depth 0, so they always take a braced item
                        // list.
                        r.menus.push_back(ParseMenuEntry(true, 0));
                    }
                    Expect("}");
                } else if (kind == "settings") {
                    r.kind = Resource::kSettings;
                    r.settings = ParseSettings();
                } else if (kind == "raw") {
                    r.kind = Resource::kRaw;
                    // The kind number comes before the braces, followed by any number of word
                    // values, possibly none.
                    r.rawKind = Number();
                    Expect("{");
                    while (!PeekPunct("}")) r.rawWords.push_back(ParseWordValue());
                    Expect("}");
                } else {
                    Fail("unknown resource kind '" + kind + "'");
                }
                a.resources.push_back(std::move(r));
            } else {
                Fail("unknown application statement '" + k + "'");
            }
        }
        Expect("}");
        return a;
    }

    std::string source_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

}  // namespace

// Each call builds a fresh Parser, so no state carries over between texts.
Description ParseDescription(const std::string& text, const std::string& sourceName) {
    return Parser(text, sourceName).ParseFile();
}

}  // namespace vx::imagebuilder
