/*
 * Records the class name of each exception the tests raise, in one process-wide list that tests
 * read and clear.
 */
#include "arrays_raise_recorder.h"

#include "runtime/core/objects/exceptions.h"

namespace arraytest {

std::vector<std::string>& RaisedClasses() {
    static std::vector<std::string> raised;
    return raised;
}

}  // namespace arraytest

namespace vx {

void RaiseNewException(const char* className) { arraytest::RaisedClasses().push_back(className); }

}  // namespace vx
