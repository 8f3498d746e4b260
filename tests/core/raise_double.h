// Test double for language exceptions in native unit tests: the runtime's
// raise routine becomes a C++ throw that the test catches.
#pragma once

#include <string>

struct RaisedLanguageException {
    std::string className;
};
