/* The serial test application. A peer program on the other side of two
   pseudo-terminals (mapped to COM2 and COM3 in the Wine prefix) answers it;
   the two meet through marker files in the working folder: the application
   makes "opened", "reset", "walk" and "flood" when it is ready for the
   peer's next step, and the peer makes "sent" and "sent2" once its bytes
   are on the line. Results go to "result.txt", one line each. */
#include "morvane.h"

#include "../../support/appcode/winapi.h"
#include "../../support/appcode/resultlog.h"
#include "../../support/appcode/pump.h"
#include "../../support/appcode/cputime.h"

unsigned WINAPI GetFileAttributesA(const char*);

extern const uint8_t kApp[];
enum { kTestSerialClass = 3, kDeadline = 20000, kRecheck = 100 };

typedef struct {
    ObjectHandle serial;
    int events;
    int readInHandler;
    int releaseInHandler;
    char data[128];
    int dataLength;
} Port;

static Port a, b;

/* Logs a string's text in brackets and gives up the reference. */
static void TextLine(const char* what, StringHandle s) {
    char text[160];
    int32_t n = s ? s->length : 0, i;
    if (n > 150) n = 150;
    for (i = 0; i < n; ++i) text[i] = (char)s->text[1 + i];
    text[n] = 0;
    Log(what);
    Log(" [");
    Log(text);
    Log("]\r\n");
    if (s) RuntimeUnlockString(s);
}

static StringHandle Text(const char* t) { return VEXABuildString(t, (int32_t)Length(t)); }

static void Marker(const char* name) { CloseHandle(CreateFileA(name, 0x40000000, 0, 0, 2, 0x80, 0)); }

/* Waits for the peer's marker without processing any message. */
static int WaitFile(const char* name) {
    unsigned start = GetTickCount();
    while (GetFileAttributesA(name) == 0xFFFFFFFFu) {
        if (GetTickCount() - start > kDeadline) return 0;
        Sleep(20);
    }
    return 1;
}

static Port* Find(ObjectHandle s) { return s == a.serial ? &a : s == b.serial ? &b : 0; }

void OnDataAvailable(ObjectHandle s) {
    Port* p = Find(s);
    if (!p) return;
    ++p->events;
    if (p->readInHandler) {
        StringHandle got = serialReadAll(s);
        int32_t n = got ? got->length : 0, i;
        for (i = 0; i < n && p->dataLength < (int)sizeof p->data - 1; ++i)
            p->data[p->dataLength++] = (char)got->text[1 + i];
        p->data[p->dataLength] = 0;
        if (got) RuntimeUnlockString(got);
    }
    if (p->releaseInHandler) {
        RuntimeUnlockObject(s);
        p->serial = 0;
    }
}

/* What a pump waits for (the image format holds no code addresses, so no
   function pointers). */
enum { kNever, kAHasEvent, kAHasData };

static int Holds(int condition) {
    switch (condition) {
        case kAHasEvent:
            return a.events > 0;
        case kAHasData:
            return a.dataLength > 0;
        default:
            return 0;
    }
}

static void SetShort(ObjectHandle s, int offset, int value) { serialSettingSetter(s, offset, value); }

int32_t System_SerialPortCount(ObjectHandle system, int32_t parameter);
ObjectHandle System_SerialPort(ObjectHandle system, int32_t index);

static void PortObjects(void) {
    int i;
    ObjectHandle port;
    Line("port count", getSerialPortCount());
    /* The same through the System object's members. */
    Line("System.SerialPortCount", System_SerialPortCount(0, 0));
    port = System_SerialPort(0, 1);
    if (port) {
        TextLine("System.SerialPort(1)", serialPortNameGetter(port, 0));
        RuntimeUnlockObject(port);
    }
    for (i = -1; i <= 9; ++i) {
        ObjectHandle p = getSerialPort(0, i);
        Log("port ");
        LogNumber(i);
        if (p) {
            TextLine("", serialPortNameGetter(p, 0));
            Line("  speed", serialPortSpeedGetter(p, 0));
            RuntimeUnlockObject(p);
        } else {
            Log(" nil\r\n");
        }
    }
}

void AppMain(void) {
    ObjectHandle c, d, port3;
    StringHandle s;
    OpenResults();
    RuntimeInit(kApp);
    PortObjects();

    a.serial = RuntimeNewObject(kTestSerialClass);
    Line("new handle", *(int32_t*)((char*)a.serial + VX_SERIAL_HANDLE_OFFSET));
    Line("new baud", serialSettingGetter(a.serial, VX_SERIAL_BAUD_OFFSET));
    TextLine("closed read all", serialReadAll(a.serial));
    Line("closed write", serialWrite(a.serial, 0));

    /* COM2 at 9600 bits per second, 7 data bits, even parity, two stop bits. */
    SetShort(a.serial, VX_SERIAL_PORT_OFFSET, 1);
    SetShort(a.serial, VX_SERIAL_BAUD_OFFSET, 8);
    SetShort(a.serial, VX_SERIAL_BITS_OFFSET, 2);
    SetShort(a.serial, VX_SERIAL_STOP_OFFSET, 2);
    SetShort(a.serial, VX_SERIAL_PARITY_OFFSET, 2);
    Line("open", serialOpen(a.serial));
    Line("open again", serialOpen(a.serial));
    Line("open handle valid", *(int32_t*)((char*)a.serial + VX_SERIAL_HANDLE_OFFSET) != -1);
    s = Text("hello peer\n");
    Line("written", serialWrite(a.serial, s));
    RuntimeUnlockString(s);
    Marker("opened");

    /* Both parts arrive while no message is processed: one event, one piece. */
    Line("peer sent", WaitFile("sent"));
    Pump(kAHasEvent, kDeadline, kRecheck);
    Pump(kNever, 300, kRecheck);
    Line("data events", a.events);
    {
        /* The handler left the bytes in the buffer. */
        StringHandle look = *(StringHandle*)((char*)a.serial + VX_SERIAL_LOOKAHEAD_OFFSET);
        RuntimeLockString(look);
        TextLine("lookahead", look);
    }
    TextLine("read 0", serialRead(a.serial, 0));
    TextLine("read 5", serialRead(a.serial, 5));
    TextLine("read 99", serialRead(a.serial, 99));
    TextLine("after reads", serialReadAll(a.serial));

    /* Idle with the port open: blocked waiting for messages, not spinning. */
    {
        unsigned cpu = CpuMilliseconds();
        unsigned start = GetTickCount();
        Pump(kNever, 2000, kRecheck);
        cpu = CpuMilliseconds() - cpu;
        Line("idle cpu under a quarter", cpu * 4 < GetTickCount() - start);
        Line("idle events", a.events);
    }

    /* New settings take effect at serialReset: 57600 (Baud 14), 8N1. */
    SetShort(a.serial, VX_SERIAL_BAUD_OFFSET, 14);
    SetShort(a.serial, VX_SERIAL_BITS_OFFSET, 3);
    SetShort(a.serial, VX_SERIAL_STOP_OFFSET, 0);
    SetShort(a.serial, VX_SERIAL_PARITY_OFFSET, 0);
    serialReset(a.serial);
    a.readInHandler = 1;
    Marker("reset");
    Pump(kAHasData, kDeadline, kRecheck);
    Pump(kNever, 200, kRecheck);
    Line("data while idle", a.dataLength);
    Log("data while idle text ");
    Log(a.data);
    Log("\r\n");

    /* Port 2 with no SerialPort object opens COM3; its handler releases it
       while the list is walked, and the older port still gets its event. */
    a.dataLength = 0;
    a.data[0] = 0;
    b.serial = RuntimeNewObject(kTestSerialClass);
    b.releaseInHandler = 1;
    SetShort(b.serial, VX_SERIAL_PORT_OFFSET, 2);
    Line("port 2 opens", serialOpen(b.serial));
    Marker("walk");
    Line("peer sent again", WaitFile("sent2"));
    Pump(kAHasData, kDeadline, kRecheck);
    Line("released in handler", b.serial == 0);
    Log("older port got ");
    Log(a.data);
    Log("\r\n");

    /* A SerialPort object names the device: COM3 although Port says COM1. */
    port3 = getSerialPort(0, 2);
    d = RuntimeNewObject(kTestSerialClass);
    *(ObjectHandle*)((char*)d + VX_SERIAL_SERIALPORT_OFFSET) = port3;
    Line("serial port object opens", serialOpen(d));
    RuntimeUnlockObject(d);

    /* Writing the empty string to a closed port opens it and writes nothing. */
    serialClose(a.serial);
    Line("closed handle", *(int32_t*)((char*)a.serial + VX_SERIAL_HANDLE_OFFSET));
    s = Text("");
    Line("empty write", serialWrite(a.serial, s));
    Line("empty write opened", *(int32_t*)((char*)a.serial + VX_SERIAL_HANDLE_OFFSET) != -1);

    /* Nobody reads: the line fills and a write gives up after its time-out. */
    Marker("flood");
    {
        static char chunk[4096];
        int i, total = 0, shortWrite = 0;
        unsigned start = GetTickCount();
        StringHandle block;
        for (i = 0; i < (int)sizeof chunk; ++i) chunk[i] = 'z';
        block = VEXABuildString(chunk, sizeof chunk);
        for (i = 0; i < 256 && !shortWrite; ++i) {
            int n = serialWrite(a.serial, block);
            total += n;
            if (n < (int)sizeof chunk) shortWrite = 1;
        }
        RuntimeUnlockString(block);
        Line("flood stopped short", shortWrite);
        Line("flood within a minute", GetTickCount() - start < 60000);
    }

    c = a.serial;
    a.serial = 0;
    RuntimeUnlockObject(c);
    Log("done\r\n");
    CloseHandle(out);
}
