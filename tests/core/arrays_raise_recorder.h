// Test double for language exceptions in the array tests: the raise routine
// records the class it was asked to raise and returns, as a raise does when
// compiled code resumes after handling it, so that tests see both the raise
// and what the routine yields afterwards.
#pragma once

#include <string>
#include <vector>

namespace arraytest {

std::vector<std::string>& RaisedClasses();

}  // namespace arraytest
