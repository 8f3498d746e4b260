// The "sim" tool: an endpoint whose other end is a simulated device in this
// process. A request is answered while it is written, so a read finds the
// reply already there or never gets one.
#include <cstring>
#include <new>

#include "plugins/newtonlink/dil2/comms/endpoint.h"
#include "plugins/newtonlink/dil2/sim/device.h"

namespace dil2 {

namespace {

class SimEndpoint : public Endpoint {
public:
    int32_t State() override {
        if (device_.Closed()) return CD_STATE_DISCONNECTED;
        return connected_ ? CD_STATE_CONNECTED : CD_STATE_REQUEST;
    }
    // The simulated device asks to connect as soon as the desktop listens.
    DIL_Error StartListening() override { return connected_ ? CD_ERR_BAD_STATE : DIL_OK; }
    DIL_Error Accept() override {
        connected_ = true;
        return DIL_OK;
    }
    DIL_Error Read(void* buffer, int32_t count) override {
        if (count < 0 || (count > 0 && !buffer)) return CD_ERR_BAD_ARGUMENT;
        if (!connected_) return CD_ERR_NOT_CONNECTED;
        Pull();
        if (pending_.size() - taken_ < size_t(count)) return device_.Closed() ? CD_ERR_NOT_CONNECTED : CD_ERR_TIMEOUT;
        if (count) std::memcpy(buffer, pending_.data() + taken_, size_t(count));
        taken_ += size_t(count);
        if (taken_ == pending_.size()) pending_.clear(), taken_ = 0;
        return DIL_OK;
    }
    DIL_Error Write(const void* buffer, int32_t count) override {
        if (count < 0 || (count > 0 && !buffer)) return CD_ERR_BAD_ARGUMENT;
        if (!connected_) return CD_ERR_NOT_CONNECTED;
        if (device_.Closed()) return CD_ERR_NOT_CONNECTED;
        device_.Feed(static_cast<const uint8_t*>(buffer), size_t(count));
        return DIL_OK;
    }
    DIL_Error BytesAvailable(int32_t* count) override {
        if (!count) return CD_ERR_BAD_ARGUMENT;
        Pull();
        *count = int32_t(pending_.size() - taken_);
        return DIL_OK;
    }
    DIL_Error Disconnect() override {
        connected_ = false;
        pending_.clear();
        taken_ = 0;
        return DIL_OK;
    }
    sim::Device& device() { return device_; }

private:
    sim::Device device_;
    std::vector<uint8_t> pending_;
    size_t taken_ = 0;
    bool connected_ = false;

    void Pull() {
        std::vector<uint8_t> more = device_.TakeOutput();
        pending_.insert(pending_.end(), more.begin(), more.end());
    }
};

}  // namespace

DIL_Error MakeSimEndpoint(const std::string& config, std::unique_ptr<Endpoint>* out) {
    auto* e = new (std::nothrow) SimEndpoint;
    if (!e) return FD_ERR_NO_MEMORY;
    std::unique_ptr<Endpoint> owned(e);
    if (!e->device().Configure(config, nullptr)) return CD_ERR_BAD_ARGUMENT;
    *out = std::move(owned);
    return DIL_OK;
}

}  // namespace dil2
