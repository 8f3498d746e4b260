// Opens one of the runtime's file dialogs and prints what it returned, for
// the dialog tests driven by uidriver. The application's file types are
// text/plain (the usual text extensions) and image/png.
//
//   dialog_probe open TYPES
//   dialog_probe save TYPES DEFAULTNAME
//   dialog_probe opendialog TYPES      ShowModal twice (chosen, then cancelled)
//   dialog_probe folder INITIALDIR     SelectFolderDialog
// Prints "result: <path>" or "result: nil" per dialog; for opendialog also
// "kept: <path>" (Result after the second, cancelled dialog).
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/files/win32/folderitemdialog.h"
#include "runtime/files/filetypes.h"
#include "runtime/files/folderitem.h"
#include "tests/support/stringhandles.h"

namespace {

void Print(const char* label, ObjectHandle item) {
    std::printf("%s: %s\n", label, item ? vx::FolderItemPath(item).c_str() : "nil");
    std::fflush(stdout);
}

ObjectHandle ShowModal(ObjectHandle dialog) { return FolderItemDialogShowModal(dialog); }

template <typename Value>
void Set(ObjectHandle object, const char* property, Value value) {
    const PropertyRecord* p = vx::FindProperty(object->cls, property, int32_t(std::strlen(property)));
    reinterpret_cast<void (*)(ObjectHandle, int32_t, Value)>(p->setter)(object, p->parameter, value);
}

}  // namespace

int main(int argc, char** argv) {
    vx::filetypes::SetApplicationFileTypes(
        {{"text/plain", "????", "TEXT",
          ".bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.asc;.ascii;.text;.txt"},
         {"image/png", "????", "PNGf", ".png"}});
    if (argc < 3) return 2;
    const std::string what = argv[1];
    if (what == "open") {
        ObjectHandle item = RuntimeGetOpenFolderItem(NewText(argv[2]));
        Print("result", item);
    } else if (what == "save" && argc == 4) {
        ObjectHandle item = RuntimeGetSaveFolderItem(NewText(argv[2]), NewText(argv[3]));
        Print("result", item);
    } else if (what == "opendialog") {
        ObjectHandle dialog = CreateInstance(vx::OpenDialogClass());
        Set(dialog, "Filter", NewText(argv[2]));
        Set(dialog, "Title", NewText("Pick one"));
        Print("result", ShowModal(dialog));
        Print("result", ShowModal(dialog));
        const PropertyRecord* result = vx::FindProperty(dialog->cls, "Result", 6);
        Print("kept",
              reinterpret_cast<ObjectHandle (*)(ObjectHandle, int32_t)>(result->getter)(dialog, result->parameter));
    } else if (what == "folder") {
        ObjectHandle dialog = CreateInstance(vx::SelectFolderDialogClass());
        Set(dialog, "InitialDirectory", FolderItemFromPath(argv[2]));
        Set(dialog, "PromptText", NewText("Choose a folder"));
        Print("result", ShowModal(dialog));
    } else {
        return 2;
    }
    return 0;
}
