// imagebuilder: builds an application image from compiled objects and a
// description, or dumps an image back as a description and a listing.
//   imagebuilder build --entries <entrynames.txt> --description <app.vxd>
//                      (--exe <runtime.exe> -o <out.exe> [--keep-placeholder] | --loose <dir>)
//                      [--store-entry <file>]... [--plugin <library.dll>]... <obj>...
//   Each library that a `plugins` list of the description names is read
//   from the --plugin file of that name (letter case aside).
//   imagebuilder dump <app.exe | dir>
#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "builderror.h"
#include "coffobject.h"
#include "descriptionparser.h"
#include "entrylist.h"
#include "fileio.h"
#include "imagedumper.h"
#include "imagefile.h"
#include "imagelinker.h"
#include "runtime/core/image/resourcestore.h"

using namespace vx::imagebuilder;

namespace {

// Printed, with exit code 2, when the first argument is neither "build" nor "dump" with exactly
// one path.
const char kUsage[] =
    "usage: imagebuilder build --entries <entrynames.txt> --description <app.vxd> "
    "(--exe <runtime.exe> -o <out.exe> [--keep-placeholder] | --loose <dir>) [--store-entry <file>]... "
    "[--plugin <library.dll>]... <obj>...\n"
    "       imagebuilder dump <app.exe | dir>";

// Keeps what follows the last forward or back slash: "libs\\Foo.DLL" gives "Foo.DLL", and a name
// without a slash stays as is.
std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Folds ASCII letters only. The cast to unsigned char keeps bytes above 0x7F from reaching tolower
// as negative values.
bool SameFileName(std::string a, std::string b) {
    for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : b) c = char(std::tolower(static_cast<unsigned char>(c)));
    return a == b;
}

// Each plug-in of each item is matched by file name against every --plugin path. When several
// paths match, the last one is read; when none does, the build stops. The bytes are stored in the
// description before linking.
void ReadPluginLibraries(Description& d, const std::vector<std::string>& paths) {
    for (Item& item : d.items) {
        for (EmbeddedLibrary& library : item.plugins) {
            const std::string* found = nullptr;
            for (const std::string& path : paths)
                if (SameFileName(FileNameOf(path), library.fileName)) found = &path;
            if (!found) throw BuildError("no --plugin file for the plug-in " + library.fileName);
            library.bytes = ReadWholeFile(*found);
        }
    }
}

// The value lambda consumes the next argument by advancing i, so an option's value is never taken
// for an object. Store entries are read while arguments are parsed, so a missing file fails early.
// Exactly one of --exe and --loose must be given. The resource store is built only when there are
// store entries.
int Build(const std::vector<std::string>& args) {
    std::string entries, description, exe, out, loose;
    bool keepPlaceholder = false;
    std::vector<std::string> objects, plugins;
    std::vector<std::vector<uint8_t>> storeEntries;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* target) {
            if (i + 1 >= args.size()) throw BuildError(a + " needs a value");
            *target = args[++i];
        };
        if (a == "--entries")
            value(&entries);
        else if (a == "--description")
            value(&description);
        else if (a == "--exe")
            value(&exe);
        else if (a == "-o")
            value(&out);
        else if (a == "--loose")
            value(&loose);
        else if (a == "--store-entry") {
            std::string file;
            value(&file);
            storeEntries.push_back(ReadWholeFile(file));
        } else if (a == "--plugin") {
            plugins.emplace_back();
            value(&plugins.back());
        } else if (a == "--keep-placeholder")
            keepPlaceholder = true;
        else if (!a.empty() && a[0] == '-')
            throw BuildError("unknown option " + a);
        else
            objects.push_back(a);
    }
    if (entries.empty() || description.empty()) throw BuildError("build needs --entries and --description");
    if (exe.empty() == loose.empty()) throw BuildError("build needs either --exe with -o or --loose");
    if (!exe.empty() && out.empty()) throw BuildError("--exe needs -o");

    std::vector<uint8_t> text = ReadWholeFile(description);
    Description d = ParseDescription(std::string(text.begin(), text.end()), description);
    ReadPluginLibraries(d, plugins);
    std::vector<vx::imagebuilder::coff::Object> parsed;
    for (const std::string& path : objects) parsed.push_back(vx::imagebuilder::coff::ReadObjectFile(path));
    ImageBlocks image = BuildImage(d, parsed, ReadEntryList(entries));
    const std::vector<uint8_t> store = storeEntries.empty() ? std::vector<uint8_t>{} : vx::image::BuildResourceStore(storeEntries);
    if (!exe.empty())
        WriteEmbeddedImage(exe, out, image, store, keepPlaceholder);
    else
        WriteLooseImage(loose, image, store);
    return 0;
}

}  // namespace

// Exit codes: 0 on success, 1 after a BuildError, which is printed with the tool's name, and 2 for
// a usage error.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() >= 1 && args[0] == "build") return Build({args.begin() + 1, args.end()});
        if (args.size() == 2 && args[0] == "dump") {
            std::cout << DumpImage(LoadImageForDump(args[1]));
            return 0;
        }
        std::cerr << kUsage << "\n";
        return 2;
    } catch (const BuildError& e) {
        std::cerr << "imagebuilder: " << e.what() << "\n";
        return 1;
    }
}
