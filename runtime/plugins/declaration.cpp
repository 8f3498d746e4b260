/*
 * Parses a plug-in method declaration, such as a name, an optional parenthesised parameter list
 * and an optional "As" return type, into a MethodDeclaration. Tokenize splits the text into words,
 * single-character punctuation, other characters and a closing end token, each with its start
 * offset. Parser walks these with Peek and Next. Types come from the fixed kTypes words, or, for
 * any other word the ClassKnown callback accepts, become an object type carrying that class name.
 * ParametersMatch then compares a parsed list against type names written the same way, with "()"
 * marking arrays.
 */
#include "runtime/plugins/declaration.h"

#include <cctype>
#include <cstring>

#include "runtime/core/text/foldtable.h"

namespace vx::plugins {
namespace {

struct Token {
    enum Kind { kWord, kPunct, kOther, kEnd };
    Kind kind = kEnd;
    std::string text;
    // Offset of the token's first character in the text; ParseAll uses it to slice out
    // parameterText.
    size_t start = 0;
};

bool IsWordStart(char c) { return std::isalpha(uint8_t(c)) || c == '_'; }
bool IsWordChar(char c) { return std::isalnum(uint8_t(c)) || c == '_'; }

// Only spaces and tabs are skipped; any other character outside words and "(),", such as a newline
// or a digit starting a token, becomes a kOther token, which the parser rejects. The final kEnd
// token sits at the text's length.
std::vector<Token> Tokenize(const std::string& text) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        Token t;
        t.start = i;
        if (IsWordStart(c)) {
            size_t j = i;
            while (j < text.size() && IsWordChar(text[j])) ++j;
            t.kind = Token::kWord;
            t.text = text.substr(i, j - i);
            i = j;
        } else if (c == '(' || c == ')' || c == ',') {
            t.kind = Token::kPunct;
            t.text = std::string(1, c);
            ++i;
        } else {
            t.kind = Token::kOther;
            t.text = std::string(1, c);
            ++i;
        }
        tokens.push_back(t);
    }
    Token end;
    end.start = text.size();
    tokens.push_back(end);
    return tokens;
}

bool Is(const Token& t, const char* keyword) {
    // Compares with FoldEqual rather than exact equality.
    return t.kind == Token::kWord &&
           FoldEqual(t.text.data(), int32_t(t.text.size()), keyword, int32_t(std::strlen(keyword)));
}

bool IsPunct(const Token& t, char c) { return t.kind == Token::kPunct && t.text[0] == c; }

const struct {
    const char* word;
    PropertyType type;
} kTypes[] = {{"Integer", kPropertyInteger}, {"Single", kPropertySingle}, {"Double", kPropertyDouble},
              {"Boolean", kPropertyBoolean}, {"String", kPropertyString}, {"Color", kPropertyColor}};

std::string TypeName(const DeclaredType& type) {
    // An object type names its class; a type missing from kTypes yields an empty name, which
    // matches only an empty string.
    if (type.type == kPropertyObject) return type.className;
    for (const auto& k : kTypes)
        if (k.type == type.type) return k.word;
    return std::string();
}

bool KeywordType(const Token& t, DeclaredType* type) {
    for (const auto& k : kTypes) {
        if (Is(t, k.word)) {
            type->type = k.type;
            type->className.clear();
            return true;
        }
    }
    return false;
}

class Parser {
public:
    // The callback is held by reference and must outlive the parser, as it does in
    // ParseDeclaration.
    Parser(const std::string& text, const ClassKnown& known) : text_(text), tokens_(Tokenize(text)), known_(known) {}

    bool Parse(MethodDeclaration* out, std::string* diagnostic) {
        if (!ParseAll(out)) {
            *diagnostic = message_;
            return false;
        }
        return true;
    }

private:
    const Token& Peek() const { return tokens_[at_]; }
    // Never advances past the final kEnd token, so reading beyond the end keeps returning kEnd
    // rather than running off the vector.
    const Token& Next() { return tokens_[at_ < tokens_.size() - 1 ? at_++ : at_]; }

    bool Format() {
        message_ = "Invalid plugin method format: " + text_;
        return false;
    }

    bool ParseType(DeclaredType* type) {
        const Token& t = Next();
        if (KeywordType(t, type)) return true;
        // An empty callback accepts no class names, leaving only the kTypes keywords.
        if (t.kind == Token::kWord && known_ && known_(t.text)) {
            type->type = kPropertyObject;
            type->className = t.text;
            return true;
        }
        return false;
    }

    // ByRef sets byRef, while ByVal is consumed and leaves it unchanged. An empty "()" after the
    // name marks an array, and "As" with a type is required.
    bool ParseParameter(DeclaredParameter* p) {
        if (Is(Peek(), "ByRef")) {
            p->byRef = true;
            Next();
        } else if (Is(Peek(), "ByVal")) {
            Next();
        }
        const Token& name = Next();
        if (name.kind != Token::kWord) return false;
        p->name = name.text;
        if (IsPunct(Peek(), '(')) {
            Next();
            if (!IsPunct(Next(), ')')) return false;
            p->array = true;
        }
        if (!Is(Next(), "As")) return false;
        return ParseType(&p->type);
    }

    bool ParseAll(MethodDeclaration* out) {
        const Token& name = Next();
        if (name.kind != Token::kWord) return Format();
        out->name = name.text;
        if (IsPunct(Peek(), '(')) {
            size_t open = Next().start;
            if (!IsPunct(Peek(), ')')) {
                for (;;) {
                    // Checked before each parameter, so a list longer than kMaxDeclaredParameters
                    // fails at the first extra one.
                    if (int(out->parameters.size()) == kMaxDeclaredParameters) return Format();
                    DeclaredParameter p;
                    if (!ParseParameter(&p)) return Format();
                    out->parameters.push_back(p);
                    if (IsPunct(Peek(), ',')) {
                        Next();
                        continue;
                    }
                    break;
                }
            }
            const Token& close = Next();
            if (!IsPunct(close, ')')) return Format();
            // The raw text between the parentheses. For "F(a As Integer)", open is 1 and close is
            // 14, giving "a As Integer".
            out->parameterText = text_.substr(open + 1, close.start - open - 1);
        }
        if (Is(Peek(), "As")) {
            Next();
            const Token& type = Peek();
            // A missing word or a keyword here gets its own message; a word that is neither a type
            // nor a known class gets the "Unknown type" message below.
            if (type.kind != Token::kWord || Is(type, "As") || Is(type, "ByVal") || Is(type, "ByRef")) {
                message_ = "Invalid return type: " + text_;
                return false;
            }
            if (!ParseType(&out->result)) {
                message_ = "Unknown type \"" + type.text + "\" in plugin method " + text_;
                return false;
            }
            out->hasResult = true;
        }
        // Anything left after the declaration, such as a second return type, is a format error.
        if (Peek().kind != Token::kEnd) return Format();
        return true;
    }

    std::string text_;
    std::vector<Token> tokens_;
    size_t at_ = 0;
    const ClassKnown& known_;
    std::string message_;
};

}  // namespace

bool ParametersMatch(const std::vector<DeclaredParameter>& parameters, const std::vector<std::string>& types) {
    if (parameters.size() != types.size()) return false;
    for (size_t i = 0; i < types.size(); ++i) {
        // For example, an Integer array parameter must match the text "Integer()"; a different
        // count of types fails at once.
        const std::string want = TypeName(parameters[i].type) + (parameters[i].array ? "()" : "");
        if (!FoldEqual(want.data(), int32_t(want.size()), types[i].data(), int32_t(types[i].size()))) return false;
    }
    return true;
}

bool ParseDeclaration(const char* text, const ClassKnown& classKnown, MethodDeclaration* out, std::string* diagnostic) {
    *out = MethodDeclaration{};
    Parser parser(text ? text : "", classKnown);
    return parser.Parse(out, diagnostic);
}

}  // namespace vx::plugins
