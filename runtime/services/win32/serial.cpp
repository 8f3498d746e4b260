/*
 * Implements the Serial and SerialPort classes on Win32 communication handles. Each Serial links
 * into one newest-first list when constructed. Opening a port counts it, and the first open starts
 * a timer on a hidden poll window that runs PollSerialPorts, as the event loop also does after
 * each message. Each poll reads what the driver holds into the object's Lookahead string and
 * raises DataAvailable. Read, ReadAll and Flush poll first, then take from that string. Settings
 * are raw fields reached by byte offset and reach the device through Reset, which Open calls.
 */
#include "runtime/services/win32/serial.h"

#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/objects/classkit.h"
#include "runtime/core/win32/abandonguard.h"
#include "runtime/core/win32/eventloop.h"
#include "runtime/core/win32/process.h"
#include "runtime/services/serialsettings.h"

namespace vx {
namespace {

constexpr char kDataAvailableEvent[] = "DataAvailable";
constexpr char kPollWindowClass[] = "VXSerialPoll";
// While a port is open, a timer on the poll window wakes an idle loop this often.
constexpr UINT kPollMilliseconds = 50;
constexpr UINT_PTR kPollTimer = 1;
constexpr DWORD kChunk = 1024;
// One poll takes at most this many chunks, so a flooding device cannot hold
// the UI thread; the rest comes with the next poll.
constexpr int kMaxChunksPerPoll = 1024;
constexpr int32_t kSerialPortSpeed = 115200;
constexpr int kHighestPort = 9;
// INVALID_HANDLE_VALUE narrowed to the 32-bit handle field: the value that field holds while the
// port is closed.
const int32_t kClosedHandle = int32_t(reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE));

SerialObject* g_newest = nullptr;
int g_openPorts = 0;
HWND g_pollWindow = nullptr;

SerialObject* AsSerial(ObjectHandle o) { return reinterpret_cast<SerialObject*>(o); }
HANDLE HandleOf(const SerialObject* s) { return reinterpret_cast<HANDLE>(intptr_t(s->handle)); }

template <typename T>
T& Field(ObjectHandle o, int32_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(o) + offset);
}

LRESULT CALLBACK PollWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kPollTimer) {
        PollSerialPorts();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The poll timer runs while at least one port is open.
void PortOpened() {
    // Only the change from zero to one does work. The count still rises when the window cannot be
    // made, so a later close balances it.
    if (g_openPorts++ > 0) return;
    if (!g_pollWindow) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PollWindowProc;
        wc.hInstance = Process().instance;
        wc.lpszClassName = kPollWindowClass;
        RegisterClassA(&wc);
        g_pollWindow =
            CreateWindowExA(0, kPollWindowClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, Process().instance, nullptr);
    }
    if (g_pollWindow) SetTimer(g_pollWindow, kPollTimer, kPollMilliseconds, nullptr);
}

void PortClosed() {
    // Keeps the count from going below zero. Only the last close stops the timer, and the window
    // stays for the next open.
    if (g_openPorts == 0 || --g_openPorts > 0) return;
    if (g_pollWindow) KillTimer(g_pollWindow, kPollTimer);
}

bool IsSerialPortObject(ObjectHandle o) {
    // Walks the superclass chain, so an instance of a subclass of SerialPort counts too.
    for (const ClassObject* c = o ? o->cls : nullptr; c; c = c->superclass)
        if (c == SerialPortClass()) return true;
    return false;
}

std::string DeviceName(const SerialObject* s) {
    // A SerialPort object with a non-empty name wins over the numeric Port setting.
    if (IsSerialPortObject(s->serialPort)) {
        const StringHandle name = reinterpret_cast<const SerialPortObject*>(s->serialPort)->name;
        if (StringLength(name) > 0) return StringToText(name);
    }
    return serial::PortName(s->port);
}

// Opens a port name only to see whether it can be opened.
bool PortAvailable(const std::string& name) {
    // Asks for no access rights. The test fails whenever CreateFileA cannot open the name at this
    // moment, so a port unusable right now counts as absent.
    HANDLE h = CreateFileA(name.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// Drops the reference to the old Lookahead and takes over the caller's reference to the new one,
// which may be nil.
void SetBuffer(SerialObject* s, StringHandle text) {
    RuntimeUnlockString(s->buffer);
    s->buffer = text;
}

void ConstructSerial(ObjectHandle o, ClassObject*) {
    SerialObject* s = AsSerial(o);
    s->handle = kClosedHandle;
    s->older = g_newest;
    if (g_newest) g_newest->newer = s;
    g_newest = s;
}

void DestroySerial(ObjectHandle o, ClassObject*) {
    SerialObject* s = AsSerial(o);
    // Closing first stops the port's polling and releases its Lookahead before the object leaves
    // the list.
    serialClose(o);
    if (s->newer)
        s->newer->older = s->older;
    else
        g_newest = s->older;
    if (s->older) s->older->newer = s->newer;
    s->newer = s->older = nullptr;
    RuntimeUnlockObject(s->serialPort);
    s->serialPort = nullptr;
}

void DestroySerialPort(ObjectHandle o, ClassObject*) {
    SerialPortObject* p = reinterpret_cast<SerialPortObject*>(o);
    RuntimeUnlockString(p->name);
    p->name = nullptr;
}

}  // namespace

void PollSerialPorts() {
    // A handler may release any port, its own included: every port of the
    // walk is held until the walk ends.
    std::vector<ObjectHandle> walk;
    // Only ports open at the start are polled. One opened by a handler waits for the next poll.
    // One closed by a handler is skipped because serialTick checks open.
    for (SerialObject* s = g_newest; s; s = s->older)
        if (s->open) walk.push_back(RuntimeLockObject(&s->header));
    for (ObjectHandle o : walk) serialTick(o);
    for (ObjectHandle o : walk) RuntimeUnlockObject(o);
}

ClassObject* SerialPortClass() {
    static ClassObject* const cls = [] {
        // All three name properties read the same stored name, and both speeds give the same
        // constant.
        const BuiltinPropertyDefinition properties[] = {
            ReadOnlyProperty("Name", serialPortNameGetter),
            ReadOnlyProperty("InputDriverName", serialPortNameGetter),
            ReadOnlyProperty("OutputDriverName", serialPortNameGetter),
            ReadOnlyProperty("RatedSpeed", serialPortSpeedGetter),
            ReadOnlyProperty("MaximumSpeed", serialPortSpeedGetter),
        };
        return ClassKit("SerialPort")
            .InstanceSize(sizeof(SerialPortObject))
            .Destructor(DestroySerialPort)
            .Properties(properties)
            .Define();
    }();
    return cls;
}

ClassObject* SerialClass() {
    static ClassObject* const cls = [] {
        // The property's parameter word is the field's byte offset. Settings are read as 16-bit
        // values and flags as single bytes.
        auto setting = [](const char* name, int32_t offset) {
            return Property(name, serialSettingGetter, serialSettingSetter, offset);
        };
        auto flag = [](const char* name, int32_t offset) {
            return Property(name, serialFlagGetter, serialFlagSetter, offset);
        };
        const BuiltinPropertyDefinition properties[] = {
            setting("Baud", offsetof(SerialObject, baud)),
            setting("Bits", offsetof(SerialObject, bits)),
            setting("Stop", offsetof(SerialObject, stop)),
            setting("Parity", offsetof(SerialObject, parity)),
            setting("Port", offsetof(SerialObject, port)),
            flag("XON", offsetof(SerialObject, xon)),
            flag("CTS", offsetof(SerialObject, cts)),
            flag("DTR", offsetof(SerialObject, dtr)),
            ReadOnlyProperty("Lookahead", StringFieldGetter, int32_t(offsetof(SerialObject, buffer))),
            Property("SerialPort", ObjectFieldGetter, ObjectFieldSetter, int32_t(offsetof(SerialObject, serialPort)),
                     "SerialPort"),
            ReadOnlyProperty("Win32DriverHandle", Int32FieldGetter, int32_t(offsetof(SerialObject, handle))),
        };
        const BuiltinMethodDefinition methods[] = {
            Method("Open", serialOpen),   Method("Close", serialClose),
            Method("Reset", serialReset), Method("Write", serialWrite),
            Method("Read", serialRead),   Method("ReadAll", serialReadAll),
            Method("Flush", serialFlush), Method("XmitWait", serialXmitWait),
            Method("Poll", serialTick),   Method("LeaveDTROnClose", serialLeaveDTROnClose),
        };
        const BuiltinEventDefinition events[] = {{kDataAvailableEvent, ""}};
        return ClassKit("Serial")
            .InstanceSize(sizeof(SerialObject))
            .Constructor(ConstructSerial)
            .Destructor(DestroySerial)
            .Properties(properties)
            .Methods(methods)
            .Events(events)
            .Define();
    }();
    return cls;
}

}  // namespace vx

using namespace vx;

extern "C" uint8_t serialOpen(ObjectHandle serial) {
    if (!serial) return 0;
    SerialObject* s = AsSerial(serial);
    // Opening an open port succeeds without reopening it, which lets Write call Open every time.
    if (s->open) return 1;
    const std::string name = DeviceName(s);
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    s->handle = int32_t(reinterpret_cast<intptr_t>(h));
    if (h == INVALID_HANDLE_VALUE) return 0;
    s->open = 1;
    // Reset applies the stored baud, stop, parity and data bits. It must come after open is set,
    // since it returns at once for a closed port.
    serialReset(serial);
    // Reads return at once with what is waiting; a write gives up after its
    // time-out. Without these a read would block the UI thread, so a port
    // whose time-outs cannot be set is not opened.
    COMMTIMEOUTS timeouts = {};
    // A MAXDWORD interval with zero read totals makes ReadFile return at once with whatever the
    // driver already holds, possibly nothing.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    // This is the time-out for a write of zero bytes; serialWrite replaces it with one sized for
    // each write.
    timeouts.WriteTotalTimeoutConstant = serial::WriteTimeoutMilliseconds(serial::BitsPerSecond(s->baud), 0);
    if (!SetCommTimeouts(h, &timeouts)) {
        CloseHandle(h);
        s->handle = kClosedHandle;
        s->open = 0;
        return 0;
    }
    // Counted only after every step succeeded, so a failed open never starts the poll timer.
    PortOpened();
    return 1;
}

extern "C" void serialClose(ObjectHandle serial) {
    if (!serial) return;
    SerialObject* s = AsSerial(serial);
    if (s->open) {
        CloseHandle(HandleOf(s));
        s->handle = kClosedHandle;
        s->open = 0;
        PortClosed();
    }
    // Runs whether or not the port was open, so unread input is discarded on every Close.
    SetBuffer(s, nullptr);
}

extern "C" void serialReset(ObjectHandle serial) {
    if (!serial || !AsSerial(serial)->open) return;
    SerialObject* s = AsSerial(serial);
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    // Starts from the device's current state so fields not set here keep their values. If that
    // state cannot be read, the device is left as it is.
    if (!GetCommState(HandleOf(s), &dcb)) return;
    dcb.BaudRate = serial::BitsPerSecond(s->baud);
    dcb.StopBits = serial::StopBitsCode(s->stop);
    dcb.Parity = serial::ParityCode(s->parity);
    dcb.ByteSize = serial::DataBits(s->bits);
    SetCommState(HandleOf(s), &dcb);
}

extern "C" int32_t serialWrite(ObjectHandle serial, StringHandle text) {
    // The port is opened on demand. Because serialOpen runs before the length test, writing an
    // empty string still opens a closed port and then returns 0.
    if (!serial || !serialOpen(serial) || StringLength(text) == 0) return 0;
    SerialObject* s = AsSerial(serial);
    // The time-out fits this write's length; a write whose time-out cannot
    // be set is not made, since it could block for ever.
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant =
        serial::WriteTimeoutMilliseconds(serial::BitsPerSecond(s->baud), uint32_t(StringLength(text)));
    if (!SetCommTimeouts(HandleOf(s), &timeouts)) return 0;
    // A failed or timed-out write reports what went out before it stopped.
    DWORD written = 0;
    WriteFile(HandleOf(s), StringBytes(text), DWORD(StringLength(text)), &written, nullptr);
    return int32_t(written);
}

extern "C" void serialTick(ObjectHandle serial) {
    if (!serial) return;
    SerialObject* s = AsSerial(serial);
    if (!s->open) return;
    std::string text;
    char chunk[kChunk];
    // At most 1024 reads of 1024 bytes, about 1 MiB, per call. The loop stops at the first failed
    // or empty read.
    for (int i = 0; i < kMaxChunksPerPoll; ++i) {
        DWORD got = 0;
        if (!ReadFile(HandleOf(s), chunk, kChunk, &got, nullptr) || got == 0) break;
        text.append(chunk, got);
    }
    if (!text.empty()) {
        s->newData = 1;
        // New bytes go after what is still unread, so Lookahead grows until Read, ReadAll or Flush
        // takes it.
        const std::string joined = StringToText(s->buffer) + text;
        SetBuffer(s, NewString(joined.data(), int32_t(joined.size())));
    }
    // Inside this port's own handler the new bytes wait for it to return.
    if (s->raising || !s->newData) return;
    // Held so that a handler releasing the last outside reference cannot free the object while
    // this loop still uses it.
    RuntimeLockObject(serial);
    s->raising = 1;
    // A handler that raises leaves the port ready for its next DataAvailable.
    AbandonGuard raised(
        [](void* port) {
            reinterpret_cast<SerialObject*>(port)->raising = 0;
            DeferRelease(static_cast<ObjectHandle>(port));
        },
        serial);
    // A handler that polls or reads may bring new bytes. They set newData while raising blocks a
    // nested event, and this loop then raises DataAvailable again.
    while (s->newData) {
        s->newData = 0;
        const EventDeclaration* declaration = FindEventDeclaration(serial->cls, kDataAvailableEvent);
        void* handler = declaration ? GetEventInstance(serial, declaration) : nullptr;
        // With no handler the flag is already cleared, so these bytes raise no event; only newer
        // bytes try again.
        if (!handler) break;
        reinterpret_cast<void (*)(ObjectHandle)>(handler)(serial);
    }
    s->raising = 0;
    RuntimeUnlockObject(serial);
}

extern "C" StringHandle serialRead(ObjectHandle serial, int32_t count) {
    if (!serial) return nullptr;
    // The lock covers serialTick, whose DataAvailable handler may release the object.
    RuntimeLockObject(serial);
    serialTick(serial);
    SerialObject* s = AsSerial(serial);
    StringHandle result = nullptr;
    if (count > 0 && s->buffer) {
        // Example: with Lookahead "ABCDE", a count of 5 or more hands over the string itself and
        // leaves Lookahead nil. A count of 2 returns TakeFront's taken part and keeps its kept
        // part. A count of zero or less returns nil and keeps everything.
        if (count >= StringLength(s->buffer)) {
            result = s->buffer;
            s->buffer = nullptr;
        } else {
            const serial::Split split = serial::TakeFront(StringToText(s->buffer), count);
            result = NewString(split.taken.data(), int32_t(split.taken.size()));
            SetBuffer(s, NewString(split.kept.data(), int32_t(split.kept.size())));
        }
    }
    RuntimeUnlockObject(serial);
    return result;
}

extern "C" StringHandle serialReadAll(ObjectHandle serial) {
    if (!serial) return nullptr;
    RuntimeLockObject(serial);
    serialTick(serial);
    SerialObject* s = AsSerial(serial);
    StringHandle result = s->buffer;
    s->buffer = nullptr;
    // Clearing newData means bytes taken here inside a DataAvailable handler do not start another
    // round of the event.
    s->newData = 0;
    RuntimeUnlockObject(serial);
    return result;
}

extern "C" void serialFlush(ObjectHandle serial) {
    if (!serial) return;
    RuntimeLockObject(serial);
    // Polls first, so bytes the driver holds are read and dropped too. Their DataAvailable may run
    // before the drop.
    serialTick(serial);
    SetBuffer(AsSerial(serial), nullptr);
    RuntimeUnlockObject(serial);
}

extern "C" void serialXmitWait(void) {}
extern "C" void serialLeaveDTROnClose(void) {}

extern "C" int32_t getSerialPortCount(void) {
    int32_t count = 0;
    // Tests COM1 to COM9 by opening each; ports that cannot be opened right now are not counted.
    for (int n = 1; n <= kHighestPort; ++n)
        if (PortAvailable("COM" + std::to_string(n))) ++count;
    return count;
}

extern "C" ObjectHandle getSerialPort(ObjectHandle, int32_t index) {
    if (index < 0 || index > kHighestPort) return nullptr;
    // The index picks the starting port, not a position among available ones. If only COM3 opens,
    // index 0, 1 or 2 all return COM3.
    for (int n = index + 1; n <= kHighestPort; ++n) {
        const std::string name = "COM" + std::to_string(n);
        if (!PortAvailable(name)) continue;
        ObjectHandle o = CreateInstance(SerialPortClass());
        // The name string belongs to the new object and is released by DestroySerialPort.
        if (o) reinterpret_cast<SerialPortObject*>(o)->name = NewString(name.data(), int32_t(name.size()));
        return o;
    }
    return nullptr;
}

extern "C" int32_t serialSettingGetter(ObjectHandle serial, int32_t offset) {
    return serial ? Field<int16_t>(serial, offset) : 0;
}

extern "C" void serialSettingSetter(ObjectHandle serial, int32_t offset, int32_t value) {
    // Values outside 16 bits wrap: 70000 is stored as 4464.
    if (serial) Field<int16_t>(serial, offset) = int16_t(value);
}

extern "C" uint8_t serialFlagGetter(ObjectHandle serial, int32_t offset) {
    return serial ? Field<uint8_t>(serial, offset) : 0;
}

extern "C" void serialFlagSetter(ObjectHandle serial, int32_t offset, uint8_t value) {
    if (serial) Field<uint8_t>(serial, offset) = value;
}

extern "C" StringHandle serialPortNameGetter(ObjectHandle port, int32_t) {
    return port ? ShareString(reinterpret_cast<SerialPortObject*>(port)->name) : nullptr;
}

extern "C" int32_t serialPortSpeedGetter(ObjectHandle, int32_t) { return kSerialPortSpeed; }
