// SPDX-License-Identifier: GPL-3.0-or-later
// A sysfs tree of one's own (core/comm/SerialAdapter.h reads it): a terminal device with the
// adapter behind it, laid out as the kernel lays out a USB-serial adapter, or given any
// contents a broken or hostile tree may hold.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zarn::test {

struct FakeAdapter {
    std::string driver = "ftdi_sio";
    std::string idVendor = "0403\n";
    std::string idProduct = "6001\n";
    std::string manufacturer = "FTDI\n";
    std::string product = "FT232R USB UART\n";
    std::optional<std::string> latencyTimer = "16\n"; // ftdi_sio's file
    // cdc_acm and the like: the tty's device is the USB interface itself.
    bool deviceIsInterface = false;
};

// Adds /class/tty/TTY under `sysRoot` for a USB adapter: the device link, the driver link,
// the interface and the USB device with their attribute files.
void addUsbSerial(const std::filesystem::path& sysRoot, const std::string& tty,
                  const FakeAdapter& adapter = {});

} // namespace zarn::test
