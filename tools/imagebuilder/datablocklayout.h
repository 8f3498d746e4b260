// Lays out a description's records at the start of the data block: the two
// header words, then the items in order, each followed by nothing but its
// own records (an application item writes its name strings, class records
// and resources first and its application record last). Words that need a
// code or data reference are left as PendingWords for the image linker,
// which knows where the objects' code and data went.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "description.h"

namespace vx::imagebuilder {

struct PendingWord {
    uint32_t offset = 0;  // in the data block
    Word word;
    std::string context;  // for messages: which record holds the word
};

struct DataLayout {
    std::vector<uint8_t> bytes;
    std::map<std::string, uint32_t> labels;  // label -> data offset of its item
    std::vector<PendingWord> words;
};

DataLayout LayOutDescription(const Description& description);

// The window stream, menu-bar stream and settings stream of a description.
std::vector<uint8_t> EncodeWindowStream(const WindowDescription& window);
std::vector<uint8_t> EncodeMenuBarStream(const std::vector<MenuEntry>& menus);
std::vector<uint8_t> EncodeSettingsStream(const Settings& settings);

}  // namespace vx::imagebuilder
