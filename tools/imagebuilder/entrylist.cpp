/*
 * Collects runtime entry-point names from a table file: the first whitespace-separated word of
 * every line after anything from '#' on is dropped; blank and comment-only lines add nothing, and
 * the set merges duplicates.
 */
#include "entrylist.h"

#include <sstream>

#include "fileio.h"

namespace vx::imagebuilder {

std::set<std::string> ParseEntryList(const std::string& text) {
    std::set<std::string> names;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // find returns npos when there is no '#', and substr(0, npos) keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        if (words >> first) names.insert(first);
    }
    return names;
}

std::set<std::string> ReadEntryList(const std::string& path) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    return ParseEntryList(std::string(bytes.begin(), bytes.end()));
}

}  // namespace vx::imagebuilder
