// Messages between the desktop and the device (WIRE.md in the library's
// folder): a 16-byte header ("newtdock", a four-letter command, the payload
// length big-endian), the payload, zero padding to a multiple of 4. Payload
// fields are big-endian integers, counted texts and flattened objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/newtonlink/dil2/frames/store.h"

namespace dil2::wire {

constexpr size_t kHeaderSize = 16;
constexpr uint32_t kMaxPayload = 16u << 20;
constexpr char kMagic[8] = {'n', 'e', 'w', 't', 'd', 'o', 'c', 'k'};

// Commands, desktop to device; the reply carries the same command.
namespace cmd {
constexpr const char* kHello = "sess";
constexpr const char* kDisconnect = "disc";   // no reply
constexpr const char* kName = "name";
constexpr const char* kInfo = "dinf";
constexpr const char* kData = "ndat";
constexpr const char* kStatus = "stat";
constexpr const char* kGlobalFunction = "cgfn";
constexpr const char* kRootMethod = "crmt";
constexpr const char* kPackage = "lpkg";
constexpr const char* kLoadExtension = "lext";
constexpr const char* kCallExtension = "cext";
constexpr const char* kRemoveExtension = "rext";
// Stores, soups and entries (on the current store and soup).
constexpr const char* kAllStores = "gsto";
constexpr const char* kDefaultStore = "dsto";
constexpr const char* kSetStore = "ssto";
constexpr const char* kAllSoups = "gsou";
constexpr const char* kSoupIndexes = "gidx";
constexpr const char* kSetSoup = "ssou";
constexpr const char* kEntryIDs = "geid";
constexpr const char* kGetEntry = "gent";
constexpr const char* kAddEntry = "aent";
constexpr const char* kChangeEntry = "chen";
constexpr const char* kDeleteEntry = "dlen";
constexpr const char* kDeleteEntryID = "dlid";
constexpr const char* kDeleteEntryIDList = "dlil";
constexpr const char* kDeleteEntryList = "dlel";
constexpr const char* kSoupInfo = "gsin";
constexpr const char* kSetSoupInfo = "ssin";
constexpr const char* kCreateSoup = "crsp";
constexpr const char* kDeleteSoup = "dlsp";
constexpr const char* kEmptySoup = "emsp";
constexpr const char* kQuery = "qury";
// Cursors, by the device's cursor number.
constexpr const char* kCursorCount = "ccnt";
constexpr const char* kCursorGotoKey = "cgtk";
constexpr const char* kCursorMove = "cmov";
constexpr const char* kCursorEntry = "ccur";
constexpr const char* kCursorNext = "cnxt";
constexpr const char* kCursorPrev = "cprv";
constexpr const char* kCursorReset = "crst";
constexpr const char* kCursorResetToEnd = "cend";
constexpr const char* kCursorDispose = "cdis";
}  // namespace cmd

constexpr uint32_t kProtocolVersion = 1;
constexpr size_t kInfoFields = 18;

inline size_t Padding(size_t n) { return (4 - n % 4) % 4; }

struct Header {
    char command[5] = {};
    uint32_t length = 0;
};

// The header's fields, or false for bytes that are not a header.
bool ReadHeader(const uint8_t* bytes, Header* header);
bool IsCommand(const Header& h, const char* command);

class PayloadWriter {
public:
    void Int(int32_t v);
    void Text(const std::string& s);
    void Bytes(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }
    DIL_Error Object(FrameStore& store, Ref value);
    // The whole message: header, payload, padding.
    std::vector<uint8_t> Message(const char* command) const;
    const std::vector<uint8_t>& bytes() const { return out_; }

private:
    std::vector<uint8_t> out_;
};

// Reads fields from a payload; any field that runs past the end, or an
// object stream that cannot be read, makes ok() false and every later read
// answer a zero value.
class PayloadReader {
public:
    PayloadReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int32_t Int();
    std::string Text();
    Ref Object(FrameStore& store);   // FD_NIL on failure
    bool ok() const { return ok_; }
    bool AtEnd() const { return at_ == size_; }
    DIL_Error objectError() const { return objectError_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
    DIL_Error objectError_ = DIL_OK;
};

}  // namespace dil2::wire
