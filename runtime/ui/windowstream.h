// Reading a window description: the length word and the window stream it
// announces, checked against the data block, then the stream into plain
// data. Platform-free; RuntimeCreateWindow builds the window from it.
//
// Window stream: the window's property count and class index, its
// properties (name, value strings), the control count and per control its
// class index, property count and properties, then the binding count and
// per binding: source, string, target, string, class, string, string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/image/resourcetable.h"

namespace vx::ui {

using PropertyPairs = std::vector<std::pair<std::string, std::string>>;

struct WindowStreamControl {
    int32_t classIndex = 0;
    PropertyPairs properties;
};

struct WindowStream {
    int32_t classIndex = 0;
    PropertyPairs properties;                   // those read before the stream ended
    std::vector<WindowStreamControl> controls;  // complete controls only
    bool complete = false;                      // every part, bindings included, was read
};

// The stream of the window description at `description`: false unless the
// length word lies in the data block and the stream it announces does too.
bool WindowDescriptionStream(const RelocatedData& data, const uint8_t* description, const uint8_t** stream,
                             uint32_t* length);

// False when not even the property count and class index can be read (no
// window); otherwise the parts read before the stream ended.
bool ParseWindowStream(const uint8_t* bytes, size_t size, WindowStream* window);

}  // namespace vx::ui
