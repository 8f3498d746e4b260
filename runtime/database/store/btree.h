// B-trees of records over the pager: the catalog tree (one record per
// table) and one tree per table (one record per row), both ordered by the
// encoded keys of record.h. Interior entries route a key to the last entry
// whose separator is less than or equal to it; leaves keep records in key
// order with the live version of a key after its deleted versions.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/database/store/pager.h"

namespace vx {
namespace db {

struct Tree {
    Pager* pager = nullptr;
    uint32_t root = 0;
    uint32_t leafType = kTableLeaf;
    std::vector<int> keyColumns;
    // Records a new root page (header field or catalog record).
    std::function<Status(uint32_t)> setRoot;
};

// Inserts a record whose key is `key`; fails with Err::Duplicate when a live
// record holds the same key.
Status treeInsert(Tree& t, const std::string& key, const std::string& record);

// Finds the live record with exactly this key; `found` false when none.
// On success `page` pins the leaf and `offset` locates the record.
// `forChange`: the caller changes the record next (the leaf is cleaned
// first, as an insert cleans it).
Status treeFind(Tree& t, const std::string& key, PageRef& page, uint16_t& offset, bool& found,
                bool forChange = false);

// Replaces the live record with this key by `record`, which has the same
// key: after `check(old record)` passes, the old version is marked deleted
// in `generation` and the new one goes right after it, where an insert
// after that delete would put it, with one descent. `found` false (nothing
// changed) when no live record has the key.
Status treeReplace(Tree& t, const std::string& key, const std::string& record, uint32_t generation, bool& found,
                   const std::function<Status(const uint8_t*, size_t)>& check);

// Checks the whole tree: page types and numbers, bounds, key order against
// the separators, unique live keys, no page reached twice. `visited` is
// shared across trees of one file. `rowCheck` validates each leaf record.
Status treeCheck(Tree& t, std::vector<bool>& visited, const std::function<Status(const uint8_t*, size_t)>& rowCheck);

struct Node;

class TreeCursor {
public:
    enum class Seek { GE, GT, LE, LT };
    explicit TreeCursor(Tree* t) : t_(t) {}

    Status first();
    Status last();
    Status seek(const std::string& key, Seek op);
    Status next();
    Status prev();
    bool valid() const { return valid_; }
    const std::string& key() const { return key_; }
    // The current live record (pinned while `page` lives).
    Status record(PageRef& page, const uint8_t*& rec, size_t& len);
    // Call after the tree changed: the next move re-finds the position by key.
    void treeChanged() { stale_ = true; }

private:
    struct Level {
        uint32_t page;
        int index;
    };
    Status descendEdge(uint32_t page, bool toLast);
    // The page the cursor stands on, as loadNode gives it.
    Status loadTop(Node& v);
    Status settle(bool forward);
    Status step(bool forward);

    Tree* t_;
    std::vector<Level> stack_;
    bool valid_ = false;
    bool stale_ = false;
    std::string key_;
    std::string previous_;  // the key before the last step
    uint64_t entered_ = 0;
    uint32_t checkedLeaf_ = kNoPage;  // the last leaf loadTop checked in full
};

}  // namespace db
}  // namespace vx
