// The application description: the records of the data block in a form the
// builder reads from text (descriptionparser.h) and the dumper prints back
// (descriptionprinter.h). Names of records and nested strings are inline;
// only top-level items carry labels, which compiled code reaches as the
// symbol "_" + label.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vx::imagebuilder {

// A word of a record that may need relocating.
struct Word {
    enum Kind {
        kValue,       // a plain number
        kSymbol,      // a description label or an object's symbol: code or data
        kCodeOffset,  // "code+0x..": a code reference by offset
        kDataOffset,  // "data+0x..": a data reference by offset
    };
    Kind kind = kValue;
    uint32_t value = 0;  // the number or the offset
    std::string symbol;
};

struct Property {
    std::string name;
    std::string value;
};

struct Control {
    int32_t classIndex = 0;
    std::vector<Property> properties;
};

struct Binding {
    int32_t source = 0;
    std::string sourceText;
    int32_t target = 0;
    std::string targetText;
    int32_t classIndex = 0;
    std::string text1;
    std::string text2;
};

struct WindowDescription {
    int32_t classIndex = 0;
    std::vector<Property> properties;
    std::vector<Control> controls;
    std::vector<Binding> bindings;
};

struct MenuEntry {
    int32_t kind = 0;
    std::string text;
    std::string name;
    int32_t index = 0;
    std::string commandKey;
    std::string text1;
    std::string text2;
    uint8_t plainByte = 0;
    uint8_t submenu = 0;  // non-zero: an item list follows this entry
    int32_t classIndex = 0;
    std::vector<MenuEntry> items;
};

struct FileType {
    std::string name;
    std::string creator;
    std::string typeCode;
    std::string extensions;
};

struct Settings {
    Word list;  // data reference or 0
    uint8_t reservedByte = 0;
    uint32_t reservedWords[2] = {0, 0};
    std::vector<FileType> fileTypes;
    std::vector<std::string> messages;
    uint8_t mdi = 0;
    std::string title;
};

struct NamedCode {
    std::string name;
    Word code;
    uint32_t key = 0;  // event handlers only
};

struct ClassRecord {
    bool runtime = false;
    std::string name;  // runtime: the class name; image: empty = anonymous
    uint32_t instanceSize = 0;
    int32_t superclass = -1;
    uint32_t lifecycle = 0;
    Word constructor;
    Word destructor;
    uint32_t interfaceFlag = 0;
    std::vector<int32_t> interfaces;
    std::vector<NamedCode> methods;  // names alone when the interface flag is set
    std::vector<NamedCode> events;
    std::vector<NamedCode> menuHandlers;
    std::vector<Word> methodTable;
};

struct Resource {
    enum Kind { kEmpty, kMenuBar, kSettings, kRaw };
    Kind kind = kEmpty;
    std::vector<MenuEntry> menus;  // kMenuBar
    Settings settings;             // kSettings
    uint32_t rawKind = 0;          // kRaw: kind word and the words after it
    std::vector<Word> rawWords;
};

struct Application {
    std::vector<ClassRecord> classes;
    std::vector<Resource> resources;
};

// A plug-in library the image embeds: its install file name, and its bytes
// (read by the builder from the file given for that name).
struct EmbeddedLibrary {
    std::string fileName;
    std::vector<uint8_t> bytes;
};

struct Item {
    enum Kind { kString, kWord, kWindow, kApplication, kPlugins };
    Kind kind = kString;
    std::string label;
    std::string text;  // kString
    Word word;         // kWord
    WindowDescription window;
    Application application;
    std::vector<EmbeddedLibrary> plugins;  // kPlugins, in list order
};

struct Description {
    bool hasEntry = false;
    Word entry;
    std::vector<Item> items;  // in data-block order
    // Undefined object symbol -> link name, kept in first-seen order.
    std::vector<std::pair<std::string, std::string>> imports;
};

}  // namespace vx::imagebuilder
