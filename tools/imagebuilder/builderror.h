// The one error type of the image builder: every refusal (bad input, an
// inexpressible relocation, an unknown import) is thrown as a BuildError
// whose text is the one-line message the tool prints.
#pragma once

#include <stdexcept>
#include <string>

namespace vx::imagebuilder {

class BuildError : public std::runtime_error {
public:
    explicit BuildError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vx::imagebuilder
