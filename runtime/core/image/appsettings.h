// The application settings carried by the image (resource kind 4): file
// types for the open and save dialogs, message strings (string 4 is the text
// shown for an unhandled exception), the MDI frame flag and the title.
//
// Stream layout: a reserved byte, two reserved big-endian words, the count of
// file types and per type four strings (name, creator, type code, extension
// list), the count of message strings and the strings, the MDI byte, the
// title string (integers and strings as in streamcodec.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct FileTypeSetting {
    std::string name;
    std::string creator;
    std::string typeCode;
    std::string extensions;
};

struct ApplicationSettings {
    uint8_t reservedByte = 0;
    uint32_t reservedWords[2] = {0, 0};
    std::vector<FileTypeSetting> fileTypes;
    std::vector<std::string> messages;
    bool mdi = false;
    std::string title;
};

// 0-based index of the message shown for an unhandled exception.
constexpr size_t kUnhandledExceptionMessage = 4;
constexpr char kClassNamePlaceholder[] = "%1";

// Parses a settings stream into `settings`, field by field. Returns false
// when the stream ends early; the fields read before that are kept.
bool ParseSettingsStream(const uint8_t* bytes, size_t size, ApplicationSettings* settings);

// Message string `index`, or the empty string when the settings have fewer.
const std::string& SettingsMessage(const ApplicationSettings& settings, size_t index);

// `text` with every "%1" replaced by `className`.
std::string ReplaceClassPlaceholder(const std::string& text, const std::string& className);

}  // namespace vx
