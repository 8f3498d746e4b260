// Column references resolved against the tables of a FROM list: the front
// end resolves a query's names against an engine's table descriptions, the
// built-in engine against its own tables, both here and with the same
// error texts ("Invalid table T", "Unknown column: C" or "T.C",
// "Ambiguous column reference: C"; code 202).
#pragma once
#include <string>
#include <vector>

namespace vx {
namespace db {
namespace sql {

struct NameError {
    int code = 0;
    std::string message;
};

class NameResolver {
public:
    // The next FROM table (index 0, 1, ...) and its column names in order.
    void addTable(const std::string& name, std::vector<std::string> columns);
    // `table` empty when the reference names none. Gives the table's index
    // and the column's index among its columns.
    bool resolve(const std::string& table, const std::string& column, int& tableIndex, int& columnIndex,
                 NameError& error) const;
    const std::string& tableName(int index) const { return tables_[size_t(index)].name; }

private:
    struct Table {
        std::string name;
        std::vector<std::string> columns;
    };
    static int find(const Table& t, const std::string& column);
    std::vector<Table> tables_;
};

}  // namespace sql
}  // namespace db
}  // namespace vx
