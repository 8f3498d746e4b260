// Recognises sound files by their first four bytes: a RIFF container, a
// standard MIDI file, an MPEG audio frame header or an ID3 tag.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::sound {

constexpr size_t kSniffBytes = 4;

// `n` is the number of bytes actually read (fewer than four never match).
bool LooksLikeSound(const uint8_t* bytes, size_t n);

}  // namespace vx::sound
