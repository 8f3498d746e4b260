// The rows of a built-in engine query as a cursor, in two kinds. A plain
// query walks its tables' rows (read when it runs) and produces each
// combination as the cursor moves; its result is never held. A sorted or
// aggregated query holds its rows, each with only its result columns, its
// extra sort values and the identity of the rows it came from, within a
// limit in bytes. Both edit, update and delete rows by their keys (row
// identifiers for tables without a key), so a row whose key changes is
// never met twice.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "runtime/database/sql/builtinengine.h"

namespace vx {
namespace db {
namespace sql {

class Query;

struct ResultColumn {
    std::string name, table;
    ColType type = ColType::Null;
    int src = -1;  // -1: a computed value
    int col = 0;
};

// A row of a held result: the result columns, then extra sort values, then
// per source table the identity of the row it came from (RowIdentity; none
// for aggregates), in one vector.
struct HeldRow {
    std::vector<Value> values;
    bool deleted = false;
};

// What a held row takes in memory, for the held result's limit.
size_t HeldBytes(const HeldRow& r);
// What a row's update and delete find it by: its key, or its row id.
std::vector<Value> RowIdentity(const TableInfo& t, const Row& row, uint32_t rowId);
void AppendIdentity(const TableInfo& t, const Row& row, uint32_t rowId, std::vector<Value>& out);
inline size_t IdentitySize(const TableInfo& t) { return t.key.empty() ? 1 : t.key.size(); }

// `identityAt`: where the identities start in a held row.
std::unique_ptr<RecordCursor> MakeHeldCursor(BuiltinEngine* engine, std::vector<TableInfo*> tables,
                                             std::vector<ResultColumn> columns, std::vector<HeldRow> rows,
                                             size_t identityAt, bool editable);
// Null when the walk fails before its first row (the engine has the error).
std::unique_ptr<RecordCursor> MakeWalkCursor(BuiltinEngine* engine, std::unique_ptr<Query> plan,
                                             std::vector<ResultColumn> columns);

// What both kinds share: the fields' descriptions and editing the current
// row, through what each tells of its rows.
class EditingCursor : public RecordCursor {
public:
    EditingCursor(BuiltinEngine* engine, std::vector<TableInfo*> tables, std::vector<ResultColumn> columns,
                  bool editable);
    int fieldCount() const override { return int(columns_.size()); }
    std::string fieldName(int i) const override { return validField(i) ? columns_[size_t(i)].name : std::string(); }
    std::string fieldTable(int i) const override { return validField(i) ? columns_[size_t(i)].table : std::string(); }
    ColType fieldType(int i) const override { return validField(i) ? columns_[size_t(i)].type : ColType::Null; }
    Value value(int i) const override;
    bool edit() override;
    bool setField(int i, const std::string& text, bool isNull) override;
    bool update() override;
    bool deleteRecord() override;

protected:
    // On a row that was not deleted.
    virtual bool current() const = 0;
    // Result column i of the current row.
    virtual const Value& shown(int i) const = 0;
    virtual std::vector<Value> identityOf(size_t src) const = 0;
    // The source's whole row as read, when the cursor has it.
    virtual const Row* wholeRow(size_t src) const = 0;
    // The source's row as stored by an update of the current row.
    virtual void stored(size_t src, Row row) = 0;
    virtual void removed() = 0;
    // Every move ends an edit in progress.
    void leaving() { editing_ = false; }
    bool validField(int i) const { return i >= 0 && size_t(i) < columns_.size(); }
    bool failWith(int code, const std::string& message);

    BuiltinEngine* engine_;
    std::vector<TableInfo*> tables_;
    std::vector<ResultColumn> columns_;

private:
    bool editable_;
    uint64_t seen_;  // the database's change count when this cursor's rows were last current
    bool editing_ = false;
    std::vector<Value> pending_, original_;
    std::vector<bool> set_;
};

}  // namespace sql
}  // namespace db
}  // namespace vx
