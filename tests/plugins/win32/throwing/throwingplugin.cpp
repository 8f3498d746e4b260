// A plug-in written in C++ that throws and catches inside itself.
#include <stdexcept>

extern "C" __declspec(dllexport) int CatchesItsOwnException() {
    try {
        throw std::runtime_error("inside the plug-in");
    } catch (const std::exception&) {
        return 1;
    }
}
