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

namespace dil2::sim {

// Device error codes the simulator answers with (the device's own codes).
constexpr int32_t kErrUnknownCommand = -48001;
constexpr int32_t kErrBadRequest = -48002;
constexpr int32_t kErrNotConnected = -48003;
constexpr int32_t kErrBadPackage = -48004;
constexpr int32_t kErrUndefinedFunction = -48809;
constexpr int32_t kErrWrongArguments = -48402;
constexpr int32_t kErrNoExtension = -48810;

struct Package {
    std::vector<uint8_t> bytes;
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
};

}  // namespace dil2::sim
