// File handles over the system's handle-based file functions (open with a
// read or read-write mode, create-or-empty, read, write, seek, close). A
// zero-length write cuts or extends the file at the current position. A
// file opened for reading reads ahead of what is asked; a created file
// collects small writes and hands them to the system when its buffer
// fills, before any other operation on it, and at FlushPendingWrites.
#pragma once

#include "runtime/files/filehandle.h"

namespace vx {

enum class OpenMode { kRead, kReadWrite };

// Null when the file cannot be opened or created.
FileHandle* OpenFileHandle(const char* path, OpenMode mode);
FileHandle* CreateFileHandle(const char* path);
// Hands every created file's collected writes to the system (any thread).
void FlushPendingWrites();
// The thread that calls FlushPendingWrites between its messages: only its
// writes are collected (none until it is set).
void SetFlushingThread(unsigned long threadId);

}  // namespace vx
