// The SQL text the database classes generate: the entry list of a
// DatabaseRecord, the INSERT statement InsertRecord builds from it, and the
// UPDATE statements a cursor's changed fields become when the engine has no
// update operation of its own.
//
// Only names that are valid identifiers are written (in brackets when they
// hold a space); values go between single quotes with quotes doubled,
// except values of integer or double entries whose text is a plain decimal
// number, so text stored in such an entry can never become SQL.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vx {
namespace db {
namespace sql {

struct RecordEntry {
    std::string column, value;
    uint8_t type = 5;
    bool refused = false;  // a value with no text form (a non-finite double)
    const char* reason = nullptr;  // why it was refused, when not for being non-finite
};

// Newest first: setting an existing name (case-folding comparison) replaces
// its value and keeps its type; a new name goes to the front.
class RecordEntries {
public:
    void set(const std::string& column, const std::string& value, uint8_t type, bool refused = false,
             const char* reason = nullptr);
    const RecordEntry* find(const std::string& column) const;
    const std::vector<RecordEntry>& entries() const { return entries_; }

private:
    std::vector<RecordEntry> entries_;
};

// A name as the generated text writes it; false when it cannot be written.
bool writeName(const std::string& name, std::string& out);
// A value between single quotes, each quote doubled.
std::string quoteValue(const std::string& value);
// True for -?digits[.digits]: the texts written without quotes.
bool plainNumber(const std::string& text);

// "insert into T(c1,c2) values (v1,v2)", walking the entries from the front.
// False with a message when a name cannot be written or a value was refused.
bool insertStatement(const std::string& table, const std::vector<RecordEntry>& entries, std::string& out,
                     std::string& error);

// A changed field: table and column, the new text, and a condition that
// identifies the field's row.
struct FieldChange {
    std::string table, column, value, condition;
};
// One "UPDATE [t] SET [c] = 'v', ... WHERE condition" per table and
// condition (tables compared with the case-folding comparison, conditions
// exactly), in order of first appearance.
bool updateStatements(const std::vector<FieldChange>& changes, std::vector<std::string>& out, std::string& error);

}  // namespace sql
}  // namespace db
}  // namespace vx
