// The application's resource store, mapped on first use: from the
// executable at the offset the locator gave, or from "data3.dat" in the
// current folder when the image came from loose files. The mapping stays for
// the life of the process, so entries found in it stay valid.
#pragma once

#include <cstdint>

#include "runtime/core/image/resourcestore.h"

namespace vx {

// Entry `index` (from 1) of the store; false when there is no store, the
// store is damaged or has no such entry.
bool FindResourceStoreEntry(int32_t index, image::StoreEntry* entry);

}  // namespace vx
