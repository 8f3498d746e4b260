// Walks over a table's rows shared by the schema, the row paths and the
// cursor: the record under a tree cursor decoded, and every live row under
// a key prefix.
#pragma once
#include <string>

#include "runtime/database/store/btree.h"
#include "runtime/database/store/collation.h"
#include "runtime/database/store/record.h"

namespace vx {
namespace db {

inline bool isLong(ColType t) { return t == ColType::LongVarchar || t == ColType::LongVarbinary; }

// Decodes the record under `c` into `fields` values; its page is released on
// return, before the caller may change the tree.
inline Status decodeCurrent(TreeCursor& c, size_t fields, uint32_t& rowId, Row& out) {
    PageRef page;
    const uint8_t* rec;
    size_t len;
    Status s = c.record(page, rec, len);
    if (!s) return s;
    return decodeRow(rec, len, fields, rowId, out);
}

// Calls `each` with every live row of `tree` whose key starts with `prefix`
// (every row for an empty prefix), decoded into `fields` values; stops at
// the first failure.
template <class F>
Status eachRow(Tree& tree, const std::string& prefix, size_t fields, F&& each) {
    TreeCursor c(&tree);
    Status s = prefix.empty() ? c.first() : c.seek(prefix, TreeCursor::Seek::GE);
    while (s && c.valid() && keyHasPrefix(c.key(), prefix)) {
        uint32_t rowId;
        Row r;
        s = decodeCurrent(c, fields, rowId, r);
        if (!s) return s;
        s = each(r);
        if (!s) return s;
        s = c.next();
    }
    return s;
}

}  // namespace db
}  // namespace vx
