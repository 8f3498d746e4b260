/*
 * Splits a statement into tokens on demand. scan reads one token from pos_ onward, while next,
 * peek and putBack share a single pending slot, so the parser can look one token ahead or give one
 * back. The Token helpers compare, classify and reprint scanned tokens, and validIdentifier
 * decides which words and bracketed names count as names.
 */
#include "runtime/database/sql/lexer.h"

#include <cstring>

#include "runtime/database/store/collation.h"

namespace vx {
namespace db {
namespace sql {

// Symbols compare byte for byte and words through namesEqual; quoted, number, bracketed, end and
// error tokens never match, so a quoted 'select' is not the keyword.
bool Token::is(const char* s) const {
    if (kind == Kind::Symbol) return text == s;
    if (kind == Kind::Word) return namesEqual(text, s);
    return false;
}

bool Token::isIdentifier() const { return (kind == Kind::Word || kind == Kind::Bracketed) && validIdentifier(text); }

// Re-doubles each quote inside the text, so a Quoted token with quote ' and text it's prints as
// 'it''s'.
std::string Token::source() const {
    if (kind != Kind::Quoted) return text;
    std::string s(1, quote);
    for (char c : text) {
        s += c;
        if (c == quote) s += c;
    }
    return s + quote;
}

bool validIdentifier(const std::string& name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        uint8_t c = uint8_t(name[i]);
        // Bytes above 128 count as letters, so they may also start a name.
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c > 128;
        bool other = (c >= '0' && c <= '9') || c == ' ' || c == '#' || c == '_';
        // The first byte must be a letter; later bytes may also be digits, space, '#' or '_', so
        // "2x" and "_a" are refused.
        if (!letter && (i == 0 || !other)) return false;
    }
    return true;
}

Lexer::Lexer(std::string text) : text_(std::move(text)) {}

Token Lexer::next() {
    if (hasPending_) {
        hasPending_ = false;
        return std::move(pending_);
    }
    return scan();
}

// Scans at most once per pending token: repeated peeks return copies of the same cached token
// until next takes it.
Token Lexer::peek() {
    if (!hasPending_) {
        pending_ = scan();
        hasPending_ = true;
    }
    return pending_;
}

// Overwrites the pending slot, so a token that was peeked but not yet taken is lost if another one
// is put back.
void Lexer::putBack(Token t) {
    pending_ = std::move(t);
    hasPending_ = true;
}

bool Lexer::atEnd() { return peek().end(); }

Token Lexer::scan() {
    Token t;
    const size_t n = text_.size();
    while (pos_ < n && uint8_t(text_[pos_]) < '!') ++pos_;
    // Only blanks were left, so this is a default Token of kind End.
    if (pos_ >= n) return t;
    char c = text_[pos_];
    if (std::strchr("(),.=", c)) {
        t.kind = Token::Kind::Symbol;
        t.text = std::string(1, c);
        ++pos_;
    } else if (c == '<' || c == '>') {
        t.kind = Token::Kind::Symbol;
        t.text = std::string(1, c);
        ++pos_;
        // The two-character operators are <=, >= and <>; a > followed by < stays two separate
        // tokens.
        if (pos_ < n && (text_[pos_] == '=' || (c == '<' && text_[pos_] == '>'))) t.text += text_[pos_++];
    } else if (c == '\'' || c == '"') {
        t.kind = Token::Kind::Quoted;
        t.quote = c;
        ++pos_;
        for (;;) {
            // With no closing quote the rest of the text is consumed and pos_ stays at the end, so
            // scans after the Error give End.
            if (pos_ >= n) {
                t.kind = Token::Kind::Error;
                t.text = std::string("Expecting closing quote ") + c;
                return t;
            }
            if (text_[pos_] == c) {
                // Example: 'a''b' yields the text a'b.
                if (pos_ + 1 < n && text_[pos_ + 1] == c) {
                    t.text += c;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            t.text += text_[pos_++];
        }
    } else if (c == '-' || (c >= '0' && c <= '9')) {
        // A lone '-' is also a Number token with text "-"; digits and points are taken in any
        // order, so "1.2.3" is one token.
        t.kind = Token::Kind::Number;
        t.text = std::string(1, c);
        ++pos_;
        while (pos_ < n && ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.')) t.text += text_[pos_++];
    } else if (c == '[') {
        size_t close = text_.find(']', pos_ + 1);
        if (close == std::string::npos) {
            t.kind = Token::Kind::Error;
            t.text = "Expecting ']'";
            // pos_ jumps to the end, so nothing after the open bracket is read as further tokens.
            pos_ = n;
            return t;
        }
        t.kind = Token::Kind::Bracketed;
        t.text = text_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
    } else {
        // A word runs until a blank or one of ( ) , . < = >, so quotes, '[' and '*' inside it stay
        // part of the word.
        t.kind = Token::Kind::Word;
        size_t start = pos_;
        while (pos_ < n && uint8_t(text_[pos_]) >= '!' && !std::strchr("(),.<=>", text_[pos_])) ++pos_;
        t.text = text_.substr(start, pos_ - start);
    }
    return t;
}

}  // namespace sql
}  // namespace db
}  // namespace vx
