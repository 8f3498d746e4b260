// Cursors over rows held in memory: RowsCursor keeps the fields'
// descriptions and the position (moves stop one step past either end) for
// a subclass that holds the rows; ListCursor is the read-only one over rows
// made by hand (schema listings).
#pragma once
#include <string>
#include <vector>

#include "runtime/database/sql/engine.h"

namespace vx {
namespace db {
namespace sql {

struct FieldInfo {
    std::string name, table;
    ColType type = ColType::Null;
};

class RowsCursor : public RecordCursor {
public:
    explicit RowsCursor(std::vector<FieldInfo> fields) : fields_(std::move(fields)) {}

    int fieldCount() const override { return int(fields_.size()); }
    std::string fieldName(int i) const override { return validField(i) ? fields_[size_t(i)].name : std::string(); }
    std::string fieldTable(int i) const override { return validField(i) ? fields_[size_t(i)].table : std::string(); }
    ColType fieldType(int i) const override { return validField(i) ? fields_[size_t(i)].type : ColType::Null; }
    bool eof() const override { return pos_ >= long(rowCount()); }
    bool bof() const override { return pos_ < 0 || rowCount() == 0; }
    bool moveNext() override { return move(pos_ + 1); }
    bool movePrevious() override { return move(pos_ - 1); }
    bool moveFirst() override { return move(0); }
    bool moveLast() override { return move(long(rowCount()) - 1); }

protected:
    virtual size_t rowCount() const = 0;
    // Called before every move (an edit in progress ends there).
    virtual void leaving() {}
    bool validField(int i) const { return i >= 0 && size_t(i) < fields_.size(); }
    bool onRow() const { return pos_ >= 0 && pos_ < long(rowCount()); }
    size_t position() const { return size_t(pos_); }

private:
    bool move(long to);
    std::vector<FieldInfo> fields_;
    long pos_ = 0;
};

class ListCursor : public RowsCursor {
public:
    ListCursor(std::vector<FieldInfo> fields, std::vector<std::vector<Value>> rows)
        : RowsCursor(std::move(fields)), rows_(std::move(rows)) {}
    Value value(int i) const override { return validField(i) && onRow() ? rows_[position()][size_t(i)] : Value(); }
    bool edit() override { return false; }
    bool setField(int, const std::string&, bool) override { return false; }
    bool update() override { return false; }
    bool deleteRecord() override { return false; }

private:
    size_t rowCount() const override { return rows_.size(); }
    std::vector<std::vector<Value>> rows_;
};

}  // namespace sql
}  // namespace db
}  // namespace vx
