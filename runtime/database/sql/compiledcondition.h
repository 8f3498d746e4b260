// A WHERE condition made ready to test rows: each column resolved to a
// (source, column) position, each literal read once as its column's type.
// The built-in engine resolves against its tables; engines that leave
// conditions to the front end resolve against a cursor's fields
// (row_filter.h). Testing walks the right spine of the right-nested tree in
// a loop, recursing only into left terms, so long chains stay shallow.
#pragma once
#include <memory>
#include <string>

#include "runtime/database/sql/engine.h"
#include "runtime/database/store/status.h"
#include "runtime/database/store/value.h"

namespace vx {
namespace db {
namespace sql {

struct CompiledCondition {
    Condition::Kind kind = Condition::Kind::Compare;
    int src = 0, col = 0;
    CaseMode caseMode = CaseMode::None;
    Op op = Op::Eq;
    bool operandIsColumn = false;
    int osrc = 0, ocol = 0;
    Value literal;
    std::unique_ptr<CompiledCondition> left, right;
};

// The literal that comparison `c` on a column of `type` compares with:
// text for pattern and case-folded comparisons and text columns, else the
// column's own type; a number column given text that is no number fails.
Status readLiteral(const Condition& c, ColType type, Value& out);

// Comparison `c` of a column's value `v` with its literal, or with the
// value of the column it names (`operand`, when operandIsColumn).
bool compareOne(const CompiledCondition& c, const Value& v, const Value* operand);

// `at(src, col)` gives a const Value& of the row combination under test.
template <typename At>
bool testCondition(const CompiledCondition& c, const At& at) {
    const CompiledCondition* node = &c;
    while (node->kind != Condition::Kind::Compare) {
        bool left = testCondition(*node->left, at);
        if (node->kind == Condition::Kind::And && !left) return false;
        if (node->kind == Condition::Kind::Or && left) return true;
        node = node->right.get();
    }
    const Value& v = at(node->src, node->col);
    return compareOne(*node, v, node->operandIsColumn ? &at(node->osrc, node->ocol) : nullptr);
}

}  // namespace sql
}  // namespace db
}  // namespace vx
