// SPDX-License-Identifier: GPL-3.0-or-later
// Low latency on a USB-serial adapter.
//
// The dialogue is one request and one answer at a time. Many adapter chips hold a short
// answer back until their latency timer runs out (16 ms by default on FTDI chips), so that
// every record costs a timer's worth of waiting: 65,535 records then take over 17 minutes
// instead of about one. Their drivers drop the timer to 1 ms while the port is in low-latency
// mode (ASYNC_LOW_LATENCY in the flags of TIOCGSERIAL/TIOCSSERIAL; ftdi_sio maps it to a 1 ms
// timer). TVaComm asks for it on open and puts the earlier setting back on close.
//
// A device without the two ioctls (a pseudo-terminal), a driver that refuses the flag, or a
// refusal for want of permission leaves the port as it was: it works, only slower per record.
//
// The ioctls go through SerialInfoIoctls, so that a test can watch what is asked of a device
// that has neither (a pseudo-terminal).
#pragma once

#include <string>

struct serial_struct; // <linux/serial.h>

namespace zarn {

class SerialInfoIoctls {
public:
    virtual ~SerialInfoIoctls() = default;
    // TIOCGSERIAL and TIOCSSERIAL on an open device: 0, else errno.
    virtual int get(int fd, serial_struct& info) = 0;
    virtual int set(int fd, const serial_struct& info) = 0;
};

// The system's ioctls.
SerialInfoIoctls& systemSerialInfo();

// What came of asking a port for low latency at its last open.
struct LowLatency {
    enum class State {
        NotAsked,  // the port was not opened
        Set,       // set by the open; the earlier setting comes back on close
        AlreadyOn, // it was on before; left as it is
        Refused,   // the device or its driver said no (error says why)
    };
    State state = State::NotAsked;
    int error = 0;
    bool operator==(const LowLatency&) const = default;
};

// Asks the open device for low latency.
LowLatency askLowLatency(SerialInfoIoctls& io, int fd);
// Puts back the setting before askLowLatency() when it had set it; a device that fails here
// is closed all the same, so errors are not reported.
void restoreLowLatency(SerialInfoIoctls& io, int fd, const LowLatency& asked);

// The outcome in the words of the trace: "low latency: on until close", "low latency: on
// already", "low latency: not available (25, Inappropriate ioctl for device); the port works
// as before".
std::string lowLatencyText(const LowLatency& outcome);

} // namespace zarn
