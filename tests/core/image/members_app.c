/* A test application that reaches members of runtime classes only through
   deferred member names: FolderItem's Child and CreateAsFolder methods, its
   Directory and Name getters and its Name setter, some of them written in
   other letter cases. It makes a folder "made" in the current folder,
   renames it to "renamed" and writes what the getters said to
   "result.txt". */
#include "appimage.h"

extern StringRecord kMade, kRenamed;
extern const unsigned char kApp[];

unsigned __attribute__((stdcall)) GetCurrentDirectoryA(unsigned size, char* buffer);

/* The members, as the description imports them. */
ObjectHandle ChildOf(ObjectHandle folder, StringRecord* name);
void CreateAsFolder(ObjectHandle item);
unsigned char IsDirectory(ObjectHandle item, int parameter);
StringRecord* NameOf(ObjectHandle item, int parameter);
void Rename(ObjectHandle item, int parameter, StringRecord* name);

static HANDLE out;

static void Write(const char* text, int n) {
    unsigned written;
    WriteFile(out, text, (unsigned)n, &written, 0);
}

void AppMain(void) {
    char path[300];
    unsigned n;
    StringRecord *folderName, *name;
    ObjectHandle folder, made;
    out = CreateFileA("result.txt", 0x40000000 /* GENERIC_WRITE */, 0, 0, 2 /* CREATE_ALWAYS */, 0x80, 0);
    RuntimeInit(kApp);
    n = GetCurrentDirectoryA(260, path);
    folderName = VEXABuildString(path, (int)n);
    folder = RuntimeGetFolderItem(folderName);
    made = ChildOf(folder, &kMade);
    CreateAsFolder(made);
    Write("directory=", 10);
    Write(IsDirectory(made, 0) ? "1" : "0", 1);
    Rename(made, 0, &kRenamed);
    name = NameOf(made, 0);
    Write("\r\nname=", 7);
    Write(StringGetCString(name), StringLen(name));
    Write("\r\n", 2);
    RuntimeUnlockString(name);
    RuntimeUnlockObject(made);
    RuntimeUnlockObject(folder);
    RuntimeUnlockString(folderName);
    CloseHandle(out);
}
