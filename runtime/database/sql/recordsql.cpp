/*
 * Builds SQL text from record entries and from changed fields. RecordEntries keeps a newest-first
 * list, and insertStatement walks it from the front, so an INSERT lists columns in reverse order
 * of their first set. updateStatements groups field changes by table and row condition into UPDATE
 * statements. Names pass through writeName; values pass through quoteValue, or are written bare
 * when plainNumber accepts them for a numeric entry.
 */
#include "runtime/database/sql/recordsql.h"

#include "runtime/database/store/collation.h"
#include "runtime/database/sql/lexer.h"

namespace vx {
namespace db {
namespace sql {

// A name already present, compared with namesEqual, keeps its stored spelling, type and position;
// only value, refused and reason change.
void RecordEntries::set(const std::string& column, const std::string& value, uint8_t type, bool refused,
                        const char* reason) {
    for (RecordEntry& e : entries_) {
        if (namesEqual(e.column, column)) {
            e.value = value;
            e.refused = refused;
            e.reason = reason;
            return;
        }
    }
    // Setting "a" and then "b" gives the order b, a, so the INSERT columns come out as (b,a).
    entries_.insert(entries_.begin(), RecordEntry{column, value, type, refused, reason});
}

const RecordEntry* RecordEntries::find(const std::string& column) const {
    for (const RecordEntry& e : entries_)
        if (namesEqual(e.column, column)) return &e;
    return nullptr;
}

bool writeName(const std::string& name, std::string& out) {
    if (!validIdentifier(name)) return false;
    // "Order Date" becomes "[Order Date]"; a name without a space is written unchanged.
    out = name.find(' ') == std::string::npos ? name : "[" + name + "]";
    return true;
}

std::string quoteValue(const std::string& value) {
    std::string q = "'";
    for (char c : value) {
        // O'Brien becomes 'O''Brien'.
        if (c == '\'') q += '\'';
        q += c;
    }
    return q + "'";
}

bool plainNumber(const std::string& t) {
    // A leading minus is skipped; "-" alone has no digits and fails.
    size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
    size_t digits = 0, point = 0;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') {
            ++digits;
        } else if (t[i] == '.' && point == 0 && digits > 0) {
            point = i;
        } else {
            return false;
        }
    }
    // "12.5" and "-3" pass; "12." fails because nothing follows the dot, and ".5" fails at the
    // dot.
    return digits > 0 && (point == 0 || point + 1 < t.size());
}

bool insertStatement(const std::string& table, const std::vector<RecordEntry>& entries, std::string& out,
                     std::string& error) {
    std::string t;
    if (!writeName(table, t)) {
        error = "Invalid table name " + table;
        return false;
    }
    if (entries.empty()) {
        error = "The record has no columns";
        return false;
    }
    std::string columns, values;
    for (size_t i = 0; i < entries.size(); ++i) {
        const RecordEntry& e = entries[i];
        std::string name;
        if (!writeName(e.column, name)) {
            error = "Invalid column name " + e.column;
            return false;
        }
        if (e.refused) {
            // A refused entry without a reason gets the non-finite message.
            error = "The value of column " + e.column + " " + (e.reason ? e.reason : "is not a finite number");
            return false;
        }
        // Only entries of type 3 or 7 whose text is a plain number go unquoted; any other text,
        // even in such an entry, is quoted.
        bool bare = (e.type == 3 || e.type == 7) && plainNumber(e.value);
        columns += (i ? "," : "") + name;
        values += (i ? "," : "") + (bare ? e.value : quoteValue(e.value));
    }
    out = "insert into " + t + "(" + columns + ") values (" + values + ")";
    return true;
}

bool updateStatements(const std::vector<FieldChange>& changes, std::vector<std::string>& out, std::string& error) {
    struct Group {
        std::string table, condition, set;
    };
    std::vector<Group> groups;
    for (const FieldChange& c : changes) {
        std::string table, column;
        if (!writeName(c.table, table) || !writeName(c.column, column)) {
            error = "Invalid column name " + c.table + "!" + c.column;
            return false;
        }
        if (c.condition.empty()) {
            error = "The row of column " + c.column + " can't be identified";
            return false;
        }
        Group* g = nullptr;
        // Tables match with namesEqual, but conditions match only exactly. Changes to T/"id=1",
        // t/"id=1" and T/"id=2" give two statements.
        for (Group& o : groups)
            if (namesEqual(o.table, c.table) && o.condition == c.condition) g = &o;
        if (!g) {
            groups.push_back({c.table, c.condition, std::string()});
            g = &groups.back();
        }
        g->set += (g->set.empty() ? "" : ", ") + std::string("[") + c.column + "] = " + quoteValue(c.value);
    }
    // Statements are appended only after every change has passed its checks, so a failure leaves
    // out as it was; out is not cleared first.
    for (const Group& g : groups) out.push_back("UPDATE [" + g.table + "] SET " + g.set + " WHERE " + g.condition);
    return true;
}

}  // namespace sql
}  // namespace db
}  // namespace vx
