// Result of every engine operation: a code the layers above map to their
// own error numbers, and a message fit to show to a user.
#pragma once
#include <string>

namespace vx {
namespace db {

enum class Err {
    Ok = 0,
    Io,           // the file layer failed (read, write, sync, truncate)
    Corrupt,      // bytes on disk break the format's rules
    NotDatabase,  // wrong magic or version
    ReadOnly,     // the database was opened read-only
    Exists,       // table already exists
    NoTable,      // table not found
    NoColumn,     // unknown column
    Duplicate,    // primary key violation
    TooLong,      // record, key or value too large for the format
    TooManyColumns,
    Unsupported,  // column type with no stored form
    NotNull,      // NotNull column violation
    Invalid,      // bad argument from the caller
    Closed,       // the database is not open or was left unusable
};

struct Status {
    Err code = Err::Ok;
    std::string message;

    Status() = default;
    Status(Err c, std::string m) : code(c), message(std::move(m)) {}
    bool ok() const { return code == Err::Ok; }
    explicit operator bool() const { return ok(); }
};

Status corrupt(const std::string& what);
Status ioError(const std::string& what);

}  // namespace db
}  // namespace vx
