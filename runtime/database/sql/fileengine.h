// Databases in this runtime's file format behind the engine interface: the
// built-in engine on a file, created or opened through a file layer.
#pragma once
#include <memory>
#include <string>

#include "runtime/database/sql/engine.h"
#include "runtime/database/store/file.h"

namespace vx {
namespace db {
namespace sql {

// What the built-in engine answers for its name.
constexpr const char* kBuiltinEngineName = "built-in";

// Null when the file cannot be created (it exists, or cannot be made) or
// opened.
std::unique_ptr<Engine> OpenFileEngine(Vfs& vfs, const std::string& path, bool create);

}  // namespace sql
}  // namespace db
}  // namespace vx
