/*
 * Resolves a column reference, with or without a table name, to a FROM table index and a column
 * index among the tables registered in order by addTable. Names compare with namesEqual. On
 * failure, resolve fills a NameError with kErrUnresolved and leaves columnIndex unset.
 */
#include "runtime/database/sql/resolver.h"

#include "runtime/database/sql/engine.h"
#include "runtime/database/store/collation.h"

namespace vx {
namespace db {
namespace sql {

void NameResolver::addTable(const std::string& name, std::vector<std::string> columns) {
    tables_.push_back({name, std::move(columns)});
}

// When a table lists a name twice, the first matching column wins.
int NameResolver::find(const Table& t, const std::string& column) {
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (namesEqual(t.columns[i], column)) return int(i);
    return -1;
}

bool NameResolver::resolve(const std::string& table, const std::string& column, int& tableIndex, int& columnIndex,
                           NameError& error) const {
    tableIndex = -1;
    if (!table.empty()) {
        for (size_t i = 0; i < tables_.size(); ++i)
            if (namesEqual(tables_[i].name, table)) tableIndex = int(i);
        if (tableIndex < 0) {
            error = {kErrUnresolved, "Invalid table " + table};
            return false;
        }
        columnIndex = find(tables_[size_t(tableIndex)], column);
        if (columnIndex < 0) {
            error = {kErrUnresolved, "Unknown column: " + table + "." + column};
            return false;
        }
        return true;
    }
    // Without a table name, every table is searched; a second table holding the column makes the
    // reference ambiguous.
    for (size_t i = 0; i < tables_.size(); ++i) {
        int c = find(tables_[i], column);
        if (c < 0) continue;
        if (tableIndex >= 0) {
            error = {kErrUnresolved, "Ambiguous column reference: " + column};
            return false;
        }
        tableIndex = int(i);
        columnIndex = c;
    }
    if (tableIndex < 0) {
        error = {kErrUnresolved, "Unknown column: " + column};
        return false;
    }
    return true;
}

}  // namespace sql
}  // namespace db
}  // namespace vx
