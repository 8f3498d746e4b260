// The SQL tokenizer: reads one token at a time from the front of a
// statement. Tokens: symbols ( ) , . = < > <= >= <>, quoted text (a doubled
// quote inside stands for one quote), numbers (a minus or digit followed by
// digits and points), bracketed names ([any text but ]) and words. Bytes
// below '!' (NUL included) separate tokens and are otherwise ignored. A
// quote or bracket left open is an Error token, never a shortened value.
#pragma once
#include <string>

namespace vx {
namespace db {
namespace sql {

struct Token {
    enum class Kind { End, Symbol, Quoted, Number, Bracketed, Word, Error };
    Kind kind = Kind::End;
    std::string text;  // Quoted: the text between the quotes, undoubled; Error: the message
    char quote = 0;    // Quoted: the quote character

    bool end() const { return kind == Kind::End; }
    bool is(const char* symbolOrKeyword) const;  // symbols exactly, words with the case-folding comparison
    // A name: a word or bracketed name that is a valid identifier.
    bool isIdentifier() const;
    // The text as it was written (quotes put back for Quoted).
    std::string source() const;
};

// Non-empty; first byte an ASCII letter or above 128; the others ASCII
// letters, digits, space, '#', '_' or above 128.
bool validIdentifier(const std::string& name);

class Lexer {
public:
    explicit Lexer(std::string text);
    Token next();
    Token peek();
    // Puts a token back in front of the remaining text (one at a time).
    void putBack(Token t);
    bool atEnd();

private:
    Token scan();
    std::string text_;
    size_t pos_ = 0;
    bool hasPending_ = false;
    Token pending_;
};

}  // namespace sql
}  // namespace db
}  // namespace vx
