// The settings stream of the application record.
#include <cstddef>
#include <cstdint>

#include "runtime/core/image/appsettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::ApplicationSettings settings;
    // Whether parsing succeeded is ignored: the message is taken from whatever the settings hold
    // and passed through placeholder replacement with "Exception".
    vx::ParseSettingsStream(data, size, &settings);
    vx::ReplaceClassPlaceholder(vx::SettingsMessage(settings, vx::kUnhandledExceptionMessage), "Exception");
    return 0;
}
