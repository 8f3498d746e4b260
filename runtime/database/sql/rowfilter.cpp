/*
 * Wraps a record cursor so that its moves land only on rows that satisfy a compiled WHERE
 * condition. FilterRows first runs Compiler over the Condition tree against the cursor's fields.
 * The compiler turns column names into field indexes and reads literals as the field's type. On
 * failure it leaves an error code and message and FilterRows returns null. On success
 * FilteredCursor owns both the inner cursor and the compiled tree, and its constructor and every
 * move test rows until one matches or the inner cursor runs out. Field metadata, values and edits
 * pass straight to the inner cursor.
 */
#include "runtime/database/sql/rowfilter.h"

#include <vector>

#include "runtime/database/store/collation.h"
#include "runtime/database/sql/compiledcondition.h"

namespace vx {
namespace db {
namespace sql {
namespace {

class FilteredCursor : public RecordCursor {
public:
    FilteredCursor(std::unique_ptr<RecordCursor> rows, std::unique_ptr<CompiledCondition> where)
        : rows_(std::move(rows)), where_(std::move(where)) {
        // The inner cursor's starting row may not match, so the first matching row is sought here;
        // when none does, the cursor is left at eof.
        skipForward();
    }

    int fieldCount() const override { return rows_->fieldCount(); }
    std::string fieldName(int index) const override { return rows_->fieldName(index); }
    std::string fieldTable(int index) const override { return rows_->fieldTable(index); }
    ColType fieldType(int index) const override { return rows_->fieldType(index); }
    int fieldIndex(const std::string& name) const override { return rows_->fieldIndex(name); }

    bool eof() const override { return rows_->eof(); }
    bool bof() const override { return rows_->bof(); }
    // The && stops early: when the inner move fails, no skipping is attempted and false is
    // returned.
    bool moveNext() override { return rows_->moveNext() && skipForward(); }
    bool movePrevious() override { return rows_->movePrevious() && skipBackward(); }
    bool moveFirst() override { return rows_->moveFirst() && skipForward(); }
    bool moveLast() override { return rows_->moveLast() && skipBackward(); }

    Value value(int index) const override { return rows_->value(index); }
    bool edit() override { return rows_->edit(); }
    bool setField(int index, const std::string& text, bool isNull) override {
        return rows_->setField(index, text, isNull);
    }
    bool update() override { return rows_->update(); }
    bool deleteRecord() override { return rows_->deleteRecord(); }

private:
    bool matches() {
        row_.clear();
        for (int i = 0, n = rows_->fieldCount(); i < n; ++i) row_.push_back(rows_->value(i));
        // The first argument of the lambda is ignored; column indexes set by Compiler::locate
        // address this snapshot, which is rebuilt for every row tested.
        return testCondition(*where_, [&](int, int col) -> const Value& { return row_[size_t(col)]; });
    }
    // Stay on the current row when it matches, else move on to one that
    // does; false at the end.
    bool skipForward() {
        while (!rows_->eof()) {
            if (matches()) return true;
            // A false from moveNext ends the search even if eof is not yet reported.
            if (!rows_->moveNext()) break;
        }
        return false;
    }
    bool skipBackward() {
        while (!rows_->bof()) {
            if (matches()) return true;
            if (!rows_->movePrevious()) break;
        }
        return false;
    }

    std::unique_ptr<RecordCursor> rows_;
    std::unique_ptr<CompiledCondition> where_;
    std::vector<Value> row_;
};

class Compiler {
public:
    Compiler(const RecordCursor& rows, const std::string& table) : rows_(rows), table_(table) {}

    bool compile(const Condition& c, std::unique_ptr<CompiledCondition>& out) {
        out = std::make_unique<CompiledCondition>();
        out->kind = c.kind;
        // Every kind other than Compare is compiled as a node with two children, each compiled
        // recursively; a missing child is an internal error.
        if (c.kind != Condition::Kind::Compare) {
            if (!c.left || !c.right) return fail(kErrInternal, "Internal validation error");
            return compile(*c.left, out->left) && compile(*c.right, out->right);
        }
        CompiledCondition& k = *out;
        if (!locate(c.table, c.column, k.col)) return false;
        k.caseMode = c.caseMode;
        k.op = c.op;
        // Null tests need no operand, so only the column is resolved.
        if (k.op == Op::IsNull || k.op == Op::IsNotNull) return true;
        if (c.operandIsColumn) {
            k.operandIsColumn = true;
            return locate(c.operandTable, c.operand, k.ocol);
        }
        Status s = readLiteral(c, rows_.fieldType(k.col), k.literal);
        // On a failed read, the Status message becomes the error text under kErrInvalid.
        return s || fail(kErrInvalid, s.message);
    }

    int code = 0;
    std::string message;

private:
    bool locate(const std::string& table, const std::string& column, int& col) {
        // A qualified name must match this cursor's table by namesEqual, else the lookup gives -1.
        // For example, "orders.id" against table "customers" is reported unknown even when an id
        // field exists.
        col = table.empty() || namesEqual(table, table_) ? rows_.fieldIndex(column) : -1;
        return col >= 0 || fail(kErrUnresolved, "Unknown column: " + column);
    }
    // Always returns false so that callers can write return fail(...).
    bool fail(int c, const std::string& m) {
        code = c;
        message = m;
        return false;
    }

    // Both are references, so the cursor and table name must outlive the compiler; FilterRows
    // keeps them alive until compiling ends.
    const RecordCursor& rows_;
    const std::string& table_;
};

}  // namespace

std::unique_ptr<RecordCursor> FilterRows(std::unique_ptr<RecordCursor> rows, const std::string& table,
                                         const Condition& where, int& errorCode, std::string& errorMessage) {
    // The compiler reads *rows before ownership of rows moves into the FilteredCursor, so
    // compiling must come first.
    Compiler compiler(*rows, table);
    std::unique_ptr<CompiledCondition> compiled;
    if (!compiler.compile(where, compiled)) {
        errorCode = compiler.code;
        errorMessage = compiler.message;
        return nullptr;
    }
    return std::make_unique<FilteredCursor>(std::move(rows), std::move(compiled));
}

}  // namespace sql
}  // namespace db
}  // namespace vx
