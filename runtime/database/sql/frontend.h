// The SQL front end: parses one statement at a time and turns it into calls
// on an engine's operations (sql_engine.h). It keeps its own error code and
// message; the error properties combine them with the engine's: the front
// end's code when it has one, else the engine's. Every statement clears
// both before it runs. Parse failures are reported, never raised.
#pragma once
#include <memory>
#include <string>

#include "runtime/database/sql/engine.h"

namespace vx {
namespace db {
namespace sql {

// The one table a SELECT reads; false for a join, a text that is no
// SELECT, or one that does not parse.
bool SelectedTable(const std::string& statement, std::string& table);

class FrontEnd {
public:
    // `engine` may be null: the database is then not open.
    explicit FrontEnd(Engine* engine = nullptr) : engine_(engine) {}
    void setEngine(Engine* engine) { engine_ = engine; }
    Engine* engine() const { return engine_; }

    // Programs send statements this runtime ignores and read the error
    // afterwards: on a database that is not open, and for a first word that
    // is none of commit, rollback, create, alter, insert, update, delete and
    // drop (select included), execute does nothing and reports nothing.
    // Running out of memory (or a container outgrowing its limit) ends the
    // statement with kErrNoMemory; the process goes on.
    void execute(const std::string& statement);
    // True when execute acts on the statement's first word (a caller that
    // talks to a person, as the shell, tells it of the others).
    static bool ActsOn(const std::string& statement);
    // A select on a database that is not open reports it.
    // Null on failure or when the engine gives no cursor.
    std::unique_ptr<RecordCursor> select(const std::string& statement);

    bool error() const { return errorCode() != 0; }
    int errorCode() const;
    std::string errorMessage() const;
    // The front end's own error (also how plug-in engines report theirs).
    void setError(int code, const std::string& message);
    // Clears the front end's and the engine's errors.
    void clearErrors();

private:
    bool ready();
    void run(const std::string& statement);
    std::unique_ptr<RecordCursor> query(const std::string& statement);
    void outOfMemory();
    Engine* engine_;
    int code_ = 0;
    std::string message_;
};

}  // namespace sql
}  // namespace db
}  // namespace vx
