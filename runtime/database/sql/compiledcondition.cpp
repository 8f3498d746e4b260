/*
 * Turns comparison literals into typed values and evaluates one compiled comparison against a
 * row's value; testCondition calls compareOne at each leaf. readLiteral picks the literal's type
 * from the operator, the case mode and the column type. compareOne applies the null rules, matches
 * LIKE on the value's formatted text, and otherwise orders the two values with compareValues.
 */
#include "runtime/database/sql/compiledcondition.h"

#include <cstdint>
#include <cstdlib>

#include "runtime/database/sql/like.h"
#include "runtime/database/sql/valuetext.h"

namespace vx {
namespace db {
namespace sql {
namespace {

// Folding is ASCII only: bytes outside a-z and A-Z, including those of non-ASCII letters, are left
// unchanged.
std::string caseFolded(std::string s, CaseMode mode) {
    for (char& c : s) {
        if (mode == CaseMode::Upper && c >= 'a' && c <= 'z') c = char(c - 32);
        if (mode == CaseMode::Lower && c >= 'A' && c <= 'Z') c = char(c + 32);
    }
    return s;
}

bool numericLiteral(const std::string& text, Value& out) {
    // Empty text, or text longer than 400 characters, is never taken as a number.
    if (text.empty() || text.size() > 400) return false;
    char* end = nullptr;
    long long n = std::strtoll(text.c_str(), &end, 10);
    // A literal is an integer only if strtoll consumed every character and only digits and '-'
    // appear. "1.5", "1e3" and "+5" fall through to the double parse. strtoll saturates on
    // overflow, so excluding INT64_MIN and INT64_MAX also sends out-of-range integers to the
    // double parse.
    if (end == text.c_str() + text.size() && text.find_first_not_of("-0123456789") == std::string::npos &&
        n > INT64_MIN && n < INT64_MAX) {
        out.type = ColType::Integer;
        out.i = n;
        return true;
    }
    return parseValue(ColType::Double, text, out).ok();
}

}  // namespace

Status readLiteral(const Condition& c, ColType type, Value& out) {
    // LIKE patterns and case-folded comparisons are always text, because compareOne compares them
    // with the value's formatted, folded text.
    if (c.op == Op::Like || c.op == Op::NotLike || c.caseMode != CaseMode::None || isText(type)) {
        out = Value::text(c.operand);
        return Status();
    }
    // Boolean columns are excluded here and read through parseValue below.
    if (isNumeric(type) && type != ColType::Boolean) {
        if (numericLiteral(c.operand, out)) return Status();
        return Status(Err::Invalid, "Invalid number '" + c.operand + "' for column " + c.column);
    }
    Status s = parseValue(type, c.operand, out);
    if (!s) return Status(s.code, s.message + " (column " + c.column + ")");
    return Status();
}

bool compareOne(const CompiledCondition& c, const Value& v, const Value* operand) {
    if (c.op == Op::IsNull) return v.isNull();
    if (c.op == Op::IsNotNull) return !v.isNull();
    // A null value fails every comparison except the two null tests, including Ne and NotLike.
    if (v.isNull()) return false;
    if (c.op == Op::Like || c.op == Op::NotLike) {
        // The value's text form is folded by the case mode; the pattern is used exactly as stored
        // in the literal.
        bool m = likeMatch(caseFolded(formatValue(v), c.caseMode), c.literal.s);
        return c.op == Op::Like ? m : !m;
    }
    // A null in the referenced column likewise makes the comparison false.
    if (operand && operand->isNull()) return false;
    const Value& other = operand ? *operand : c.literal;
    // With a case mode, the value is formatted, folded and compared as text with the literal,
    // which readLiteral made text.
    int r = c.caseMode != CaseMode::None ? compareValues(Value::text(caseFolded(formatValue(v), c.caseMode)), other)
                                         : compareValues(v, other);
    switch (c.op) {
        case Op::Eq:
            return r == 0;
        case Op::Lt:
            return r < 0;
        case Op::Gt:
            return r > 0;
        case Op::Le:
            return r <= 0;
        case Op::Ge:
            return r >= 0;
        case Op::Ne:
            return r != 0;
        default:
            // The null tests and LIKE forms have returned already, so only an unrecognised
            // operator reaches this.
            return false;
    }
}

}  // namespace sql
}  // namespace db
}  // namespace vx
