// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter behind a serial device, as sysfs describes it, so that the user sees which
// adapter a port is and whether its latency timer slows the dialogue down.
//
// Notes on sysfs
// --------------
// A terminal device NAME (the last part of the device's real path: /dev/ttyUSB0 -> ttyUSB0)
// has /sys/class/tty/NAME/device, a link to the device that carries it:
//
//   /sys/class/tty/ttyUSB0/device -> .../usb1/1-2/1-2:1.0/ttyUSB0   a usb-serial port
//       driver -> .../bus/usb-serial/drivers/ftdi_sio                its driver
//       latency_timer        "16\n"                                  ftdi_sio only: ms
//   .../usb1/1-2/1-2:1.0                                             the USB interface
//   .../usb1/1-2         idVendor "0403\n", idProduct "6001\n",      the USB device
//                        manufacturer "FTDI\n", product "FT232R USB UART\n"
//
//   /sys/class/tty/ttyACM0/device -> .../usb1/1-3/1-3:1.0            the interface (cdc_acm)
//   /sys/class/tty/ttyS0/device   -> .../00:03 (serial8250, pnp)     no USB at all
//
// A pseudo-terminal has no entry. sysfs is read as any file from outside: each attribute at
// most MaxAttributeBytes, its UTF-8 kept and control or stray bytes escaped, ids and numbers
// checked, a FIFO or a folder in its place is no attribute, links followed only as far as they
// stay under the root (attributes and the driver alike), and at most MaxParentLevels folders
// climbed from the device, never above the root. The root is a parameter, so that a test uses a
// folder of its own.
#pragma once

#include "core/comm/LowLatency.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

inline constexpr size_t MaxAttributeBytes = 256;
inline constexpr int MaxParentLevels = 4;

// The udev rule that keeps an FTDI adapter's latency timer at 1 ms for good. The timer is a
// file of the usb-serial port that ftdi_sio makes when it binds, so the rule waits for the
// driver's "bind" as well as "add" (at "add" the driver may not have bound yet).
inline constexpr std::string_view LatencyUdevRule =
    R"(ACTION=="add|bind", SUBSYSTEM=="usb-serial", DRIVER=="ftdi_sio", ATTR{latency_timer}="1")";

struct SerialAdapter {
    std::string tty;    // "ttyUSB0"
    std::string driver; // "ftdi_sio"; empty when unknown
    std::optional<uint16_t> vendorId;
    std::optional<uint16_t> productId;
    std::string manufacturer; // UTF-8, control bytes escaped; may be empty
    std::string product;
    std::optional<int> latencyTimerMs; // an adapter with a latency timer
};

// The adapter behind `devicePath` (links followed), read from the sysfs under `sysRoot`;
// nothing when sysfs has no entry for it (a pseudo-terminal, a missing device).
std::optional<SerialAdapter> readSerialAdapter(const std::string& devicePath,
                                               const std::string& sysRoot);

// Pure readers of attribute contents (the bytes as read, at most MaxAttributeBytes of them).
// Text: runs of blanks and line ends made one space, trimmed; UTF-8 kept, control bytes and
// bytes that are not UTF-8 escaped as \xNN (escapeControls).
std::string attributeText(std::string_view raw);
// A USB id: exactly four hexadecimal digits, then at most a line end.
std::optional<uint16_t> attributeUsbId(std::string_view raw);
// A latency timer: 0 to 255 ms in decimal digits, then at most a line end.
std::optional<int> attributeLatency(std::string_view raw);

// One line naming the adapter: "ttyUSB0: FTDI FT232R USB UART (USB 0403:6001), driver
// ftdi_sio, latency timer 16 ms", and "(1 ms while zarn has the port open)" after the timer
// when `latency` says the last open lowered it.
std::string adapterLine(const SerialAdapter& adapter, const LowLatency& latency = {});

// When the adapter's timer stays above 1 ms because the last open could not lower it, the one
// line that says so with the udev rule that lowers it; empty otherwise.
std::string latencyAdvice(const SerialAdapter& adapter, const LowLatency& latency);

// Where the latency timer of the adapter is set, as a user finds it in the real sysfs:
// "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer".
std::string latencyTimerFile(const SerialAdapter& adapter);

// The root of sysfs: ZARN_SYSFS_ROOT in the environment (a test's fake tree), else /sys.
std::string sysfsRoot();

} // namespace zarn
