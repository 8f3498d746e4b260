// A simulated handheld: its name, information record, user data, status
// text, packages and extensions, a few global functions and root methods,
// and errors injected for the next request of a kind. Bytes from the desktop
// go in through Feed(); replies come out through TakeOutput(). Its objects
// live in a store of its own, never the desktop's.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "plugins/newtonlink/dil2/frames/store.h"
#include "plugins/newtonlink/dil2/protocol/wire.h"

namespace dil2::sim {

// Device error codes the simulator answers with (the device's own codes).
constexpr int32_t kErrUnknownCommand = -48001;
constexpr int32_t kErrBadRequest = -48002;
constexpr int32_t kErrNotConnected = -48003;
constexpr int32_t kErrBadPackage = -48004;
constexpr int32_t kErrUndefinedFunction = -48809;
constexpr int32_t kErrWrongArguments = -48402;
constexpr int32_t kErrNoExtension = -48810;
constexpr int32_t kErrNoStore = -48011;
constexpr int32_t kErrNoSoup = -48012;
constexpr int32_t kErrNoEntry = -48013;
constexpr int32_t kErrSoupExists = -48014;
constexpr int32_t kErrNoCursor = -48015;

struct Package {
    std::vector<uint8_t> bytes;
};

struct Soup {
    std::string name;
    Ref indexes = FD_NIL;             // as created: an array of index descriptions (or nil)
    Ref info = FD_NIL;                // the soup's information frame
    std::map<int32_t, Ref> entries;   // by id; each frame holds its id in _uniqueID
};

struct Store {
    std::string name, kind;
    int32_t signature;
    std::vector<Soup> soups;
};

// A query's entries, taken when it was made, and a position among them.
struct Cursor {
    size_t store, soup;
    std::vector<int32_t> ids;
    std::string path;   // the slot the query ordered by; empty: by id
    int64_t position = 0;
};

class Device {
public:
    Device();
    // Options, separated by ';': name=TEXT, fail=CMD:CODE (the next request
    // CMD fails with CODE; may repeat), info=INDEX:VALUE. False, with the
    // reason, for an option it does not know.
    bool Configure(const std::string& options, std::string* why);

    // Takes bytes from the desktop; complete requests are answered at once.
    // Input that is not a message makes the device hang up (Closed()).
    void Feed(const uint8_t* data, size_t size);
    std::vector<uint8_t> TakeOutput();
    size_t OutputSize() const { return output_.size(); }
    bool Closed() const { return closed_; }

    void InjectError(const std::string& command, int32_t code) { injected_.emplace_back(command, code); }

    // State, for tests and the host program's dump.
    const std::string& name() const { return name_; }
    const std::string& statusText() const { return status_; }
    const std::vector<Package>& packages() const { return packages_; }
    int32_t info(size_t field) const { return info_[field]; }
    const std::vector<Store>& stores() const { return stores_; }
    size_t requests() const { return requests_; }
    bool sessionOpen() const { return hello_; }
    std::string Describe();   // a printable summary of the state
    FrameStore& store() { return store_; }

private:
    FrameStore store_;
    std::string name_ = "Simulated Newton";
    std::string status_;
    int32_t info_[18];
    Ref userData_;
    std::map<int32_t, Ref> extensions_;
    std::vector<Store> stores_;
    size_t currentStore_ = 0;
    std::string currentSoup_;
    int32_t nextEntryID_ = 1;
    std::map<int32_t, Cursor> cursors_;
    int32_t nextCursor_ = 1;
    std::vector<Package> packages_;
    std::deque<std::pair<std::string, int32_t>> injected_;
    std::vector<uint8_t> input_;
    std::vector<uint8_t> output_;
    bool closed_ = false;
    bool hello_ = false;
    size_t requests_ = 0;

    void Handle(const char* command, const uint8_t* payload, size_t size);
    void Reply(const char* command, int32_t code, const std::vector<uint8_t>& data = {});
    int32_t Call(bool root, const std::string& name, Ref args, Ref* result);
    // Stores, soups, entries and cursors: a device code, the reply written to `out`.
    bool HandleStores(const std::string& c, wire::PayloadReader& in, wire::PayloadWriter& out,
                      std::vector<Ref>& made, int32_t* code);
    Soup* CurrentSoup();
    Ref StoreFrame(const Store& store, std::vector<Ref>& made);
    Ref Copy(Ref value, std::vector<Ref>& made);
    bool EntryID(Ref entry, int32_t* id);
    int32_t RemoveEntry(Soup& soup, int32_t id);
};

}  // namespace dil2::sim
