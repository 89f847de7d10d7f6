// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeSysfs.h"

#include <fstream>

namespace zarn::test {

namespace fs = std::filesystem;

namespace {

// Writes the bytes in binary, so nothing is added: the trailing "\n" of FakeAdapter's values stays
// as given.
void put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace

// devices/usb-TTY/1-2 is the USB device with its attribute files, and 1-2:1.0 is its interface.
// The port is either the interface itself or a TTY folder below it.
void addUsbSerial(const fs::path& sysRoot, const std::string& tty, const FakeAdapter& adapter) {
    const fs::path usb = sysRoot / "devices" / ("usb-" + tty) / "1-2";
    const fs::path interface = usb / "1-2:1.0";
    const fs::path port = adapter.deviceIsInterface ? interface : interface / tty;
    fs::create_directories(port);
    put(usb / "idVendor", adapter.idVendor);
    put(usb / "idProduct", adapter.idProduct);
    put(usb / "manufacturer", adapter.manufacturer);
    put(usb / "product", adapter.product);
    // latency_timer is written only when set, so a test can leave it out.
    if (adapter.latencyTimer)
        put(port / "latency_timer", *adapter.latencyTimer);
    const fs::path drivers = sysRoot / "bus" / "usb-serial" / "drivers" / adapter.driver;
    fs::create_directories(drivers);
    // The links are relative, so the tree reads the same wherever sysRoot lies. A second call for
    // the same tty throws, since the links already exist.
    fs::create_directory_symlink(fs::relative(drivers, port), port / "driver");
    const fs::path entry = sysRoot / "class" / "tty" / tty;
    fs::create_directories(entry);
    fs::create_directory_symlink(fs::relative(port, entry), entry / "device");
}

} // namespace zarn::test
