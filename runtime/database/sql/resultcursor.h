// The rows of a built-in engine query, held in memory: each result row
// keeps the row of every source table it came from (or the computed values
// of an aggregate), so a cursor over one or more tables edits, updates and
// deletes rows by their keys (row identifiers for tables without a key).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "runtime/database/sql/builtinengine.h"

namespace vx {
namespace db {
namespace sql {

struct ResultColumn {
    std::string name, table;
    ColType type = ColType::Null;
    int src = -1;  // -1: a computed value
    int col = 0;
};

struct ResultRow {
    struct Part {
        Row row;
        uint32_t rowId = 0;
    };
    std::vector<Value> computed;
    std::vector<Part> parts;  // one per source
    bool deleted = false;
};

std::unique_ptr<RecordCursor> MakeResultCursor(BuiltinEngine* engine, std::vector<TableInfo*> tables,
                                               std::vector<ResultColumn> columns, std::vector<ResultRow> rows,
                                               bool editable);

}  // namespace sql
}  // namespace db
}  // namespace vx
