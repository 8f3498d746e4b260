/*
 * Finds a window description's stream inside a relocated data block and decodes that stream into a
 * WindowStream. WindowDescriptionStream turns the description pointer into an offset, reads the
 * four-byte length word there and returns the bytes that follow it. ParseWindowStream then reads
 * the window header, properties, controls and bindings in that order. It stops at the first read
 * that fails and keeps whatever it had read by then.
 */
#include "runtime/ui/windowstream.h"

#include <cstring>

#include "runtime/core/image/streamcodec.h"

namespace vx::ui {

bool WindowDescriptionStream(const RelocatedData& data, const uint8_t* description, const uint8_t** stream,
                             uint32_t* length) {
    // The description may point anywhere from the block's start to one past its end; the offset is
    // then checked again for the four-byte length word.
    if (!description || !data.bytes || description < data.bytes || description > data.bytes + data.size) return false;
    uint64_t at = uint64_t(description - data.bytes);
    if (!InsideData(data, at, 4)) return false;
    // memcpy reads the length word at any alignment, in host byte order.
    std::memcpy(length, data.bytes + at, 4);
    // The offset is a 64-bit value, so adding 4 cannot wrap even for a large length.
    if (!InsideData(data, at + 4, *length)) return false;
    *stream = data.bytes + at + 4;
    return true;
}

bool ParseWindowStream(const uint8_t* bytes, size_t size, WindowStream* window) {
    stream::StreamReader in(bytes, size);
    int32_t propertyCount = 0;
    // Only a failure here means there is no window; every later failure still returns true.
    if (!in.ReadInt(&propertyCount) || !in.ReadInt(&window->classIndex)) return false;
    // A failed read leaves the reader at the end, so every later read fails too.
    for (int32_t i = 0; i < propertyCount; ++i) {
        std::string name, value;
        // The window keeps the properties read so far, and complete stays false.
        if (!in.ReadString(&name) || !in.ReadString(&value)) return true;
        window->properties.emplace_back(std::move(name), std::move(value));
    }
    int32_t controls = 0;
    if (!in.ReadInt(&controls)) return true;
    for (int32_t i = 0; i < controls; ++i) {
        WindowStreamControl c;
        int32_t count = 0;
        if (!in.ReadInt(&c.classIndex) || !in.ReadInt(&count)) return true;
        for (int32_t k = 0; k < count; ++k) {
            std::string name, value;
            if (!in.ReadString(&name) || !in.ReadString(&value)) return true;
            c.properties.emplace_back(std::move(name), std::move(value));
        }
        // A control is stored only after all its properties were read, so a cut-off control is
        // dropped whole.
        window->controls.push_back(std::move(c));
    }
    // No binding class exists in this runtime: the entries are read and skipped.
    int32_t bindings = 0;
    if (!in.ReadInt(&bindings)) return true;
    for (int32_t i = 0; i < bindings; ++i) {
        int32_t n = 0;
        std::string s;
        // Each binding has seven fields, all read into the same scratch variables and thrown away.
        if (!in.ReadInt(&n) || !in.ReadString(&s) || !in.ReadInt(&n) || !in.ReadString(&s) || !in.ReadInt(&n) ||
            !in.ReadString(&s) || !in.ReadString(&s))
            return true;
    }
    window->complete = true;
    return true;
}

}  // namespace vx::ui
