/*
 * Encodes and decodes protocol messages. PayloadWriter appends big-endian integers, counted texts
 * and flattened objects to a buffer, and Message wraps that buffer in the header and padding.
 * ReadHeader accepts only the magic, a printable command and a length within kMaxPayload.
 * PayloadReader walks a payload with a failure flag that, once set, stays set.
 */
#include "plugins/newtonlink/dil2/protocol/wire.h"

#include <cstring>

#include "plugins/newtonlink/dil2/frames/stream.h"

namespace dil2::wire {

namespace {
// For example, the bytes 00 00 01 02 read as 258.
uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

bool ReadHeader(const uint8_t* bytes, Header* header) {
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return false;
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = bytes[8 + i];
        // Only printable ASCII bytes (0x20 to 0x7E) are accepted as command letters, so random
        // bytes rarely pass as a header.
        if (c < 0x20 || c > 0x7E) return false;
        header->command[i] = char(c);
    }
    header->command[4] = 0;
    header->length = Big32(bytes + 12);
    return header->length <= kMaxPayload;
}

bool IsCommand(const Header& h, const char* command) { return std::memcmp(h.command, command, 4) == 0; }

void PayloadWriter::Int(int32_t v) { PutBig32(out_, uint32_t(v)); }

void PayloadWriter::Text(const std::string& s) {
    PutBig32(out_, uint32_t(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
}

DIL_Error PayloadWriter::Object(FrameStore& store, Ref value) { return FlattenTo(store, value, out_); }

std::vector<uint8_t> PayloadWriter::Message(const char* command) const {
    std::vector<uint8_t> m;
    // The extra 3 bytes are the most padding a payload can need.
    m.reserve(kHeaderSize + out_.size() + 3);
    for (char c : kMagic) m.push_back(uint8_t(c));
    for (int i = 0; i < 4; ++i) m.push_back(uint8_t(command[i]));
    PutBig32(m, uint32_t(out_.size()));
    m.insert(m.end(), out_.begin(), out_.end());
    m.resize(m.size() + Padding(out_.size()), 0);
    return m;
}

int32_t PayloadReader::Int() {
    // at_ never exceeds size_, so the subtraction cannot wrap.
    if (!ok_ || size_ - at_ < 4) {
        ok_ = false;
        return 0;
    }
    const uint32_t v = Big32(data_ + at_);
    at_ += 4;
    return int32_t(v);
}

std::string PayloadReader::Text() {
    // The count is in bytes. When reading the count fails, ok_ is already false and the test below
    // fails too.
    const uint32_t n = uint32_t(Int());
    if (!ok_ || size_ - at_ < n) {
        ok_ = false;
        return std::string();
    }
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
}

Ref PayloadReader::Object(FrameStore& store) {
    if (!ok_) return FD_NIL;
    size_t used = 0;
    DIL_Error e;
    // The stream may end before the payload does. used tells how far to move, so later fields can
    // follow the object.
    Ref r = UnflattenFrom(store, data_ + at_, size_ - at_, &used, &e);
    if (e) {
        ok_ = false;
        objectError_ = e;
        return FD_NIL;
    }
    at_ += used;
    return r;
}

}  // namespace dil2::wire
