/*
 * Decodes the settings stream in its fixed field order with a StreamReader, stopping at the first
 * read that fails, and offers two helpers on the result: a bounds-checked message lookup and
 * placeholder substitution. Each field is stored as soon as it is read, so a false return leaves a
 * partly filled settings object.
 */
#include "runtime/core/image/appsettings.h"

#include "runtime/core/image/streamcodec.h"

namespace vx {
namespace {

bool ReadFileType(stream::StreamReader& in, FileTypeSetting* type) {
    return in.ReadString(&type->name) && in.ReadString(&type->creator) && in.ReadString(&type->typeCode) &&
           in.ReadString(&type->extensions);
}

}  // namespace

bool ParseSettingsStream(const uint8_t* bytes, size_t size, ApplicationSettings* settings) {
    stream::StreamReader in(bytes, size);
    if (!in.ReadByte(&settings->reservedByte)) return false;
    for (uint32_t& word : settings->reservedWords) {
        std::vector<uint8_t> raw;
        if (!in.ReadBytes(4, &raw)) return false;
        // Big-endian: the bytes 12 34 56 78 give 0x12345678.
        word = uint32_t(raw[0]) << 24 | uint32_t(raw[1]) << 16 | uint32_t(raw[2]) << 8 | raw[3];
    }
    // Counts come from the compiler; each item is read before it is kept, so
    // a count larger than the stream ends at the stream's end.
    int32_t count = 0;
    if (!in.ReadInt(&count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        FileTypeSetting type;
        if (!ReadFileType(in, &type)) return false;
        settings->fileTypes.push_back(std::move(type));
    }
    if (!in.ReadInt(&count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        std::string message;
        if (!in.ReadString(&message)) return false;
        settings->messages.push_back(std::move(message));
    }
    uint8_t mdi = 0;
    if (!in.ReadByte(&mdi)) return false;
    settings->mdi = mdi != 0;
    return in.ReadString(&settings->title);
}

const std::string& SettingsMessage(const ApplicationSettings& settings, size_t index) {
    static const std::string empty;
    // A static empty string lets an out-of-range index still return a reference that outlives the
    // call.
    return index < settings.messages.size() ? settings.messages[index] : empty;
}

std::string ReplaceClassPlaceholder(const std::string& text, const std::string& className) {
    std::string out;
    const std::string placeholder = kClassNamePlaceholder;
    size_t from = 0;
    // The search resumes after each replacement, so a class name that itself contains "%1" is not
    // replaced again; "Open %1" with "Doc" gives "Open Doc".
    for (size_t at; (at = text.find(placeholder, from)) != std::string::npos; from = at + placeholder.size()) {
        out.append(text, from, at - from);
        out += className;
    }
    out.append(text, from, std::string::npos);
    return out;
}

}  // namespace vx
