// The streamed object format, version 2 (FORMAT.md in this folder): a value
// and everything it reaches written as one byte stream, objects met a second
// time written as precedents (back references), so shared and cyclic
// structures read back with the same shape.
#pragma once

#include "plugins/newtonlink/dil2/frames/store.h"

namespace dil2 {

// Writes through `proc` in chunks; the first nonzero answer of `proc` stops
// the walk and is returned.
DIL_Error Flatten(FrameStore& store, Ref value, FD_WriteProc proc, void* context);

// Reads exactly the bytes of one value through `proc`. On any failure every
// object made so far is disposed, *error is set and FD_NIL returned.
Ref Unflatten(FrameStore& store, FD_ReadProc proc, void* context, DIL_Error* error);

// Flattening to and reading from memory, for messages.
DIL_Error FlattenTo(FrameStore& store, Ref value, std::vector<uint8_t>& out);
Ref UnflattenFrom(FrameStore& store, const uint8_t* data, size_t size, size_t* used, DIL_Error* error);

// The printed form of a value, in chunks: frames {name: value, ...}, arrays
// [elements] (a class first as [class: ...]), strings quoted, symbols
// quoted with ', characters as $c, reals with up to 17 digits. An array or
// frame met again prints as <#n>, n its order of first printing.
DIL_Error Print(FrameStore& store, Ref value, const char* lineEnd, FD_PrintProc proc, void* context);

}  // namespace dil2
