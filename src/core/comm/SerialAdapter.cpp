// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/SerialAdapter.h"

#include "core/lang/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zarn {

namespace fs = std::filesystem;

namespace {

// What follows a value must be nothing or a single "\n"; "12\n\n" and "12 " are refused.
bool isLineEnd(std::string_view rest) {
    return rest.empty() || rest == "\n";
}

// Whether `path` is `root` or lies below it (both without links).
bool within(const fs::path& path, const fs::path& root) {
    // Compares component by component: "/sys/class" lies within "/sys", but "/sysx" does not,
    // because "sysx" differs from "sys". A path shorter than the root fails when `p` reaches its
    // end.
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p)
        if (p == path.end() || *p != *r)
            return false;
    return true;
}

// An attribute file as read: at most MaxAttributeBytes of a regular file that lies under
// `root` once its links are followed (a fake tree's link to /proc/self/environ is none). A
// FIFO, a device or a folder in its place is none (opening does not wait, and nothing is read
// from them).
std::optional<std::string> readAttribute(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    // canonical follows every link before the root check, so the check judges the real target. A
    // missing file or a link loop sets `ec` and yields nothing.
    const fs::path real = fs::canonical(path, ec);
    if (ec || !within(real, root))
        return std::nullopt;
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer. O_NOFOLLOW refuses a link put
    // in place after canonical resolved the path.
    const int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    // fstat on the descriptor checks the type of the file actually opened, not of whatever the
    // path names now.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string bytes(MaxAttributeBytes, '\0');
        size_t got = 0;
        // Reads until MaxAttributeBytes are in, end of file (read gives 0) or an error, retrying
        // on EINTR. A longer attribute is cut at 256 bytes.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n > 0) {
                got += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        bytes.resize(got);
        out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

// A name sysfs gives a terminal or a driver: letters, digits and "_.-:+", not "." or "..".
bool plainName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '-' || c == ':' || c == '+';
    });
}

std::string hex4(uint16_t v) {
    char text[8];
    // Lowercase and four digits, as sysfs writes ids: 1027 gives "0403".
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(v));
    return text;
}

} // namespace

std::string attributeText(std::string_view raw) {
    // A space is added only before a non-blank character and only after earlier text, so "
    // FT232R\tUSB \n" gives "FT232R USB", with leading and trailing blanks dropped.
    raw = raw.substr(0, MaxAttributeBytes);
    std::string joined;
    bool blank = false;
    for (char c : raw) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = true;
            continue;
        }
        if (blank && !joined.empty())
            joined += ' ';
        joined += c;
        blank = false;
    }
    return escapeControls(joined);
}

std::optional<uint16_t> attributeUsbId(std::string_view raw) {
    // "0403\n" passes; "403\n" (three digits) and "04030" (a fifth character) do not.
    if (raw.size() < 4 || !isLineEnd(raw.substr(4)))
        return std::nullopt;
    unsigned value = 0;
    for (char c : raw.substr(0, 4)) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        // "0403": 0, then 0, then 4, then 4*16+0 = 64, then 64*16+3 = 1027.
        value = value * 16 + digit;
    }
    return static_cast<uint16_t>(value);
}

std::optional<int> attributeLatency(std::string_view raw) {
    size_t digits = 0;
    int value = 0;
    // A fourth digit refuses at once, so the value cannot overflow. "255\n" passes, "256" fails on
    // the range, and "0016" fails as four digits.
    while (digits < raw.size() && raw[digits] >= '0' && raw[digits] <= '9') {
        value = value * 10 + (raw[digits] - '0');
        if (++digits > 3)
            return std::nullopt;
    }
    if (digits == 0 || !isLineEnd(raw.substr(digits)) || value > 255)
        return std::nullopt;
    return value;
}

std::optional<SerialAdapter> readSerialAdapter(const std::string& devicePath,
                                               const std::string& sysRoot) {
    std::error_code ec;
    // Resolves links, so a link under /dev/serial names the terminal it leads to, such as ttyUSB0.
    const fs::path device = fs::canonical(devicePath, ec);
    if (ec)
        return std::nullopt;
    const fs::path root = fs::canonical(sysRoot, ec);
    if (ec)
        return std::nullopt;
    SerialAdapter adapter;
    adapter.tty = device.filename().string();
    // The name is joined into a sysfs path next, so ".." or a slash must not get through.
    if (!plainName(adapter.tty))
        return std::nullopt;
    const fs::path carrier = fs::canonical(root / "class" / "tty" / adapter.tty / "device", ec);
    if (ec || !within(carrier, root) || !fs::is_directory(carrier, ec))
        return std::nullopt;

    // The driver's folder, as its link leads to it within the root: a link that goes round
    // in a loop or out of the root names no driver.
    const fs::path driver = fs::canonical(carrier / "driver", ec);
    // A driver link that is missing or leaves the root only leaves `driver` empty; the rest is
    // still read.
    if (!ec && within(driver, root) && plainName(driver.filename().string()))
        adapter.driver = driver.filename().string();
    if (const auto raw = readAttribute(carrier / "latency_timer", root))
        adapter.latencyTimerMs = attributeLatency(*raw);

    // The USB device is the first folder up that has a vendor id.
    fs::path at = carrier;
    // Looks at the carrier and at most MaxParentLevels folders above it, stopping at the root. In
    // the usb-serial example the vendor id is found two levels up.
    for (int level = 0; level <= MaxParentLevels && within(at, root) && at != root; ++level) {
        // The first folder with an idVendor file ends the search even when its contents fail the
        // check; `vendorId` then stays empty.
        if (const auto vendor = readAttribute(at / "idVendor", root)) {
            adapter.vendorId = attributeUsbId(*vendor);
            if (const auto raw = readAttribute(at / "idProduct", root))
                adapter.productId = attributeUsbId(*raw);
            if (const auto raw = readAttribute(at / "manufacturer", root))
                adapter.manufacturer = attributeText(*raw);
            if (const auto raw = readAttribute(at / "product", root))
                adapter.product = attributeText(*raw);
            break;
        }
        at = at.parent_path();
    }
    return adapter;
}

std::string adapterLine(const SerialAdapter& adapter, const LowLatency& latency) {
    std::string name = adapter.manufacturer;
    // Many products repeat their maker's name ("FTDI" and "FTDI USB Serial").
    if (!adapter.product.empty() && !adapter.product.starts_with(name)) {
        if (!name.empty())
            name += ' ';
        name += adapter.product;
    } else if (!adapter.product.empty()) {
        name = adapter.product;
    }
    std::vector<std::string> parts;
    if (adapter.vendorId) {
        std::string usb = "USB " + hex4(*adapter.vendorId) + ":" +
                          (adapter.productId ? hex4(*adapter.productId) : std::string("?"));
        parts.push_back(name.empty() ? usb : name + " (" + usb + ")");
    } else if (!name.empty()) {
        parts.push_back(name);
    }
    if (!adapter.driver.empty())
        parts.push_back("driver " + adapter.driver);
    if (adapter.latencyTimerMs) {
        std::string timer = "latency timer " + std::to_string(*adapter.latencyTimerMs) + " ms";
        // The note appears only when the last open set low latency and the timer reads above 1 ms.
        if (latency.state == LowLatency::State::Set && *adapter.latencyTimerMs > 1)
            timer += " (1 ms while zarn has the port open)";
        parts.push_back(timer);
    }
    if (parts.empty())
        parts.push_back("an adapter sysfs does not name");
    std::string line = adapter.tty + ": ";
    for (size_t i = 0; i < parts.size(); ++i)
        line += (i ? ", " : "") + parts[i];
    return line;
}

std::string latencyAdvice(const SerialAdapter& adapter, const LowLatency& latency) {
    // The advice needs a known timer above 1 ms and an open whose lowering was refused.
    // `latency.error` is read as a system error number for the reason text.
    if (!adapter.latencyTimerMs || *adapter.latencyTimerMs <= 1 ||
        latency.state != LowLatency::State::Refused)
        return {};
    return "The latency timer of " + adapter.tty + " stays at " +
           std::to_string(*adapter.latencyTimerMs) + " ms, which zarn could not lower (" +
           std::system_category().message(latency.error) +
           "); as root, this udev rule lowers it for good (a file in /etc/udev/rules.d, then "
           "replug the adapter): " +
           std::string(LatencyUdevRule);
}

std::string latencyTimerFile(const SerialAdapter& adapter) {
    // Built from the terminal name under the real /sys, not from the root the adapter was read
    // under, since the user looks for it there.
    return "/sys/bus/usb-serial/devices/" + adapter.tty + "/latency_timer";
}

std::string sysfsRoot() {
    const char* root = std::getenv("ZARN_SYSFS_ROOT");
    // An empty ZARN_SYSFS_ROOT counts as unset.
    return root && *root ? root : "/sys";
}

} // namespace zarn
