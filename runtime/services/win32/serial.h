// Serial ports: the runtime classes "Serial" (a port opened by name, its
// settings as properties, incoming bytes collected by polling and announced
// by DataAvailable) and "SerialPort" (a port's description). Every Serial
// stands in one process-wide list, newest first. Polling runs in the event
// loop after each message and, while a port is open, on a timer of one
// hidden window, so an application blocked waiting for messages still gets
// DataAvailable without the loop ever spinning.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/objects/objects.h"
#include "runtime/core/text/string.h"

namespace vx {

struct SerialObject {
    ObjectHeader header;
    int16_t baud;             // 16
    int16_t bits;             // 18
    int16_t stop;             // 20
    int16_t parity;           // 22
    int16_t port;             // 24
    uint8_t xon;              // 26
    uint8_t cts;              // 27
    uint8_t dtr;              // 28
    uint8_t open;             // 29
    uint8_t newData;          // 30
    uint8_t raising;          // 31: DataAvailable is running for this port
    StringHandle buffer;      // 32: Lookahead
    ObjectHandle serialPort;  // 36
    int32_t handle;           // 40: Win32DriverHandle, -1 while closed
    SerialObject* newer;      // 44
    SerialObject* older;      // 48
    uint8_t reserved[16];
};

struct SerialPortObject {
    ObjectHeader header;
    StringHandle name;
};

#if defined(__i386__)
static_assert(sizeof(SerialObject) == 68, "serial instance size");
static_assert(offsetof(SerialObject, buffer) == 32, "serial layout");
static_assert(offsetof(SerialObject, handle) == 40, "serial layout");
#endif

ClassObject* SerialClass();
ClassObject* SerialPortClass();

// Polls every Serial object, newest first (the event loop's serial step).
void PollSerialPorts();

}  // namespace vx

extern "C" {
uint8_t serialOpen(ObjectHandle serial);
void serialClose(ObjectHandle serial);
void serialReset(ObjectHandle serial);
int32_t serialWrite(ObjectHandle serial, StringHandle text);
StringHandle serialRead(ObjectHandle serial, int32_t count);
StringHandle serialReadAll(ObjectHandle serial);
void serialFlush(ObjectHandle serial);
void serialXmitWait(void);
void serialTick(ObjectHandle serial);
void serialLeaveDTROnClose(void);
int32_t getSerialPortCount(void);
ObjectHandle getSerialPort(ObjectHandle system, int32_t index);
// Property accessors: the 16-bit settings and the flag bytes at the offset
// given as the parameter word; the SerialPort names and speeds.
int32_t serialSettingGetter(ObjectHandle serial, int32_t offset);
void serialSettingSetter(ObjectHandle serial, int32_t offset, int32_t value);
uint8_t serialFlagGetter(ObjectHandle serial, int32_t offset);
void serialFlagSetter(ObjectHandle serial, int32_t offset, uint8_t value);
StringHandle serialPortNameGetter(ObjectHandle port, int32_t parameter);
int32_t serialPortSpeedGetter(ObjectHandle port, int32_t parameter);
}
