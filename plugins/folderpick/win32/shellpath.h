/* The file-system path of a shell item in this process's code page, whole or
   not at all: a path whose text does not fit the buffer is no path. (The
   shell's own conversion to the code page cuts such a path and leaves it
   without its terminating NUL.) */
#ifndef FOLDERPICK_SHELLPATH_H
#define FOLDERPICK_SHELLPATH_H

#include <windows.h>
#include <shlobj.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 with the NUL-terminated path in `path`; 0 with "" when the item has no
   file-system path or its text needs more than `size` bytes. */
int ShellItemPath(LPCITEMIDLIST item, char* path, int size);

#ifdef __cplusplus
}
#endif

#endif
