/*
 * Derives dialog filters and path type names from file-type records, and keeps the process-wide
 * list. Type lists and extension lists are ";"-separated and compared case-folded. BuildFilter
 * gathers the extensions of every record with each requested name into one pattern.
 * TypeNameForPath ranks records by whether one of their extensions ends the path.
 */
#include "runtime/files/filetypes.h"

#include <utility>

#include "runtime/core/text/foldtable.h"

namespace vx::filetypes {

namespace {

constexpr char kListSeparator = ';';
constexpr char kAnyCode[] = "????";
constexpr char kAllFiles[] = "*.*";

bool FoldSame(const std::string& a, const std::string& b) {
    return FoldEqual(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
}

// Splits at ";"; empty entries are kept so that callers see them.
std::vector<std::string> SplitList(const std::string& text) {
    // "a;;b" gives {"a", "", "b"}; an empty text gives no entries at all.
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(kListSeparator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

bool EndsWithFolded(const std::string& text, const std::string& suffix) {
    if (suffix.size() > text.size()) return false;
    return FoldSame(text.substr(text.size() - suffix.size()), suffix);
}

std::vector<FileType>& List() {
    static std::vector<FileType> list;
    return list;
}

}  // namespace

uint32_t FourCharCode(const std::string& text) {
    const std::string& code = text.empty() ? std::string(kAnyCode) : text;
    uint32_t word = 0x20202020u;
    for (size_t i = 0; i < 4 && i < code.size(); ++i) {
        const int shift = int(24 - 8 * i);
        // Each character replaces one blank, from the high byte down: "ab" gives 0x61622020.
        word = (word & ~(0xFFu << shift)) | (uint32_t(uint8_t(code[i])) << shift);
    }
    return word;
}

Filter BuildFilter(const std::vector<FileType>& types, const std::string& typeList) {
    Filter filter;
    const uint32_t anyCode = FourCharCode(kAnyCode);
    for (const std::string& token : SplitList(typeList)) {
        std::string pattern;
        for (const FileType& type : types) {
            if (!FoldSame(type.name, token)) continue;
            if (type.extensions.empty()) {
                if (FourCharCode(type.typeCode) == anyCode && pattern.empty()) pattern = kAllFiles;
                continue;
            }
            for (const std::string& entry : SplitList(type.extensions)) {
                if (entry.empty()) continue;
                if (pattern.empty()) {
                    pattern = "*" + entry;
                    // Each token's first extension sets the default, so the last token whose first
                    // extension starts with a dot wins.
                    if (entry[0] == '.') filter.defaultExtension = entry.substr(1);
                } else {
                    pattern += ";*" + entry;
                }
            }
        }
        // A token that matches no record still gets an entry, with an empty pattern. "text/plain"
        // with ".txt;.text" adds text/plain NUL *.txt;*.text NUL.
        filter.text += token;
        filter.text.push_back('\0');
        filter.text += pattern;
        filter.text.push_back('\0');
    }
    filter.text.append(2, '\0');
    return filter;
}

std::string TypeNameForPath(const std::vector<FileType>& types, const std::string& path) {
    const FileType* best = nullptr;
    int bestScore = 0;
    for (const FileType& type : types) {
        int score = 1;
        for (const std::string& entry : SplitList(type.extensions)) {
            if (!entry.empty() && EndsWithFolded(path, entry)) {
                score = 2;
                break;
            }
        }
        // Every record scores at least 1, so when no extension matches, the first record wins; the
        // strict comparison keeps the earlier of equal scores.
        if (score > bestScore) {
            best = &type;
            bestScore = score;
        }
    }
    return best ? best->name : std::string();
}

const std::vector<FileType>& ApplicationFileTypes() { return List(); }

void SetApplicationFileTypes(std::vector<FileType> types) { List() = std::move(types); }

}  // namespace vx::filetypes
