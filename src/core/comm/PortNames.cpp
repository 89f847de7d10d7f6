// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/PortNames.h"

#include "core/base/IniFile.h"
#include "core/base/TextRoutines.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <set>
#include <sys/stat.h>

namespace zarn {

namespace fs = std::filesystem;

namespace {

// Numeric suffix of names like ttyUSB12 (-1 when the rest is not all digits).
long numberAfter(std::string_view name, std::string_view prefix) {
    // The prefix must be followed by at least one character, so "ttyUSB" alone gives -1. With an
    // empty prefix, as comNumber uses it, any non-empty string of digits passes.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return -1;
    long n = 0;
    for (char c : name.substr(prefix.size())) {
        // Stops once n passes one million, before the next multiply, so long cannot overflow. For
        // example, "ttyUSB12" gives 1, then 12.
        if (c < '0' || c > '9' || n > 1000000)
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A ttyS node whose sysfs type is 0 has no UART behind it (PCs create 4 to 32 of them).
bool uartAbsent(const std::string& sysRoot, const std::string& name) {
    std::ifstream in(sysRoot + "/class/tty/" + name + "/type");
    int type = -1;
    if (in >> type)
        return type == 0;
    // A missing or unreadable type file keeps the node rather than hiding a port that may work.
    return false; // unknown: keep it
}

// Resolves links, so a by-id link and the ttyUSB node it points at share one identity. When
// resolution fails, the path as given stands for itself.
std::string identityOf(const fs::path& p) {
    std::error_code ec;
    auto canonical = fs::canonical(p, ec);
    return ec ? p.string() : canonical.string();
}

} // namespace

// Links under serial/by-id are added first, so a device reachable both ways is listed under its
// stable by-id name. Its ttyUSB node is then skipped as already seen.
std::vector<std::string> ComPortMap::scanDevices(const std::string& devRoot,
                                                 const std::string& sysRoot) {
    std::vector<std::string> result;
    std::set<std::string> seen;
    auto add = [&](const fs::path& p) {
        if (seen.insert(identityOf(p)).second)
            result.push_back(p.string());
    };
    // The error code lets a missing directory (for example, no by-id links) give an empty
    // iteration instead of throwing.
    std::error_code ec;

    std::vector<fs::path> byId;
    for (const auto& e : fs::directory_iterator(fs::path(devRoot) / "serial" / "by-id", ec))
        byId.push_back(e.path());
    // Directory iteration has no set order, so the sort makes the listing repeatable.
    std::sort(byId.begin(), byId.end());
    for (const auto& p : byId) {
        if (fs::exists(p, ec)) // a dangling link names no device
            add(p);
    }

    // Each prefix makes its own pass over devRoot, so all ttyUSB nodes come before any ttyACM
    // node, whatever their numbers.
    for (std::string_view prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        std::vector<std::pair<long, fs::path>> nodes;
        for (const auto& e : fs::directory_iterator(fs::path(devRoot), ec)) {
            std::string name = e.path().filename().string();
            long n = numberAfter(name, prefix);
            if (n < 0)
                continue;
            if (prefix == "ttyS" && uartAbsent(sysRoot, name))
                continue;
            nodes.emplace_back(n, e.path());
        }
        // Sorting by number first puts ttyUSB2 before ttyUSB10, which string order would reverse.
        std::sort(nodes.begin(), nodes.end());
        for (const auto& [n, p] : nodes)
            add(p);
    }
    return result;
}

ComPortMap ComPortMap::fromDevices(const std::vector<std::string>& devices) {
    ComPortMap map;
    // Devices beyond the sixteenth are dropped. Items with no device keep an empty path.
    for (size_t i = 0; i < devices.size() && i < map.paths_.size(); ++i)
        map.paths_[i] = devices[i];
    return map;
}

ComPortMap ComPortMap::load(const PrivateProfile& settings, const std::string& devRoot,
                            const std::string& sysRoot) {
    // Overrides come after the scan, so a PORTS key replaces the scanned device of its item.
    ComPortMap map = fromDevices(scanDevices(devRoot, sysRoot));
    map.applyOverrides(settings);
    return map;
}

const ComPortMap& ComPortMap::startup() {
    // The first call scans, and later calls return the same map even if devices have since been
    // plugged or unplugged.
    static const ComPortMap map = fromDevices(scanDevices());
    return map;
}

void ComPortMap::applyOverrides(const PrivateProfile& settings) {
    for (int n = 1; n <= PortCount; ++n) {
        // An empty or absent key leaves the scanned path in place.
        std::string path = settings.read("PORTS", "COM" + std::to_string(n));
        if (!path.empty())
            set(n, std::move(path));
    }
}

std::vector<std::string> ComPortMap::ignoredOverrideKeys(const PrivateProfile& settings) {
    std::vector<std::string> ignored;
    // Reads the file itself to see every key of PORTS. A file that cannot be loaded gives an empty
    // list.
    const auto doc = IniDocument::load(settings.path());
    if (!doc)
        return ignored;
    for (const auto& key : doc->keys("PORTS")) {
        const int n = comNumber(key);
        // comNumber gives 0 for names like LPT1 or COM0, and COM17 exceeds PortCount. Both land in
        // the list.
        if (n < 1 || n > PortCount)
            ignored.push_back(key);
    }
    return ignored;
}

const std::string& ComPortMap::pathOf(int portNum) const {
    // A static empty string, so the returned reference stays valid for any out-of-range number.
    static const std::string none;
    if (portNum < 1 || portNum > PortCount)
        return none;
    return paths_[static_cast<size_t>(portNum - 1)];
}

void ComPortMap::set(int portNum, std::string path) {
    // Numbers outside 1..16 are ignored without notice.
    if (portNum >= 1 && portNum <= PortCount)
        paths_[static_cast<size_t>(portNum - 1)] = std::move(path);
}

int ComPortMap::comNumber(std::string_view name) {
    // Needs "COM" in any case plus at least one more character. For example, "com3" gives 3, while
    // "COM" and "COMx" (numberAfter gives -1) give 0.
    if (name.size() < 4 || !text::equalsIgnoreCase(name.substr(0, 3), "COM"))
        return 0;
    long n = numberAfter(name.substr(3), "");
    return n >= 1 && n <= 1000000 ? static_cast<int>(n) : 0;
}

bool ComPortMap::isComName(std::string_view name) {
    // Accepts any run of digits after "COM", so "COM0" and "COM17" are names here although
    // comNumber may refuse them.
    return name.size() > 3 && text::equalsIgnoreCase(name.substr(0, 3), "COM") &&
           name.find_first_not_of("0123456789", 3) == std::string_view::npos;
}

std::string deviceAccessHint(const std::string& path, unsigned mode, unsigned groupId,
                             const std::string& groupName) {
    // The group must be able to both read and write. For example, mode 0660 with group 20 suggests
    // joining that group, while 0600 or group 0 falls to the udev advice.
    const bool groupReadsAndWrites = (mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (groupReadsAndWrites && groupId != 0)
        return "On Linux, access to " + path + " is given to the members of the group \"" +
               groupName + "\". Add your user to it (sudo usermod -aG " + groupName +
               " $USER), then log out and in again.";
    // Joining root's group, or one that may not read and write the device, opens nothing.
    char shownMode[8];
    // Masks to the permission bits and prints them as three octal digits. For example, a character
    // device with st_mode 020660 shows "660".
    std::snprintf(shownMode, sizeof shownMode, "%03o", mode & 0777);
    return "On Linux, " + path + " is not accessible to your user (group \"" + groupName +
           "\", mode " + shownMode +
           "). A udev rule usually gives serial adapters to the group \"dialout\" with mode 660 "
           "(for example SUBSYSTEM==\"tty\", GROUP=\"dialout\", MODE=\"0660\" in a file of "
           "/etc/udev/rules.d/); add your user to that group (sudo usermod -aG dialout $USER), "
           "then log out and in again.";
}

std::string deviceAccessHint(const std::string& path) {
    struct stat st {};
    // A device that cannot be stat'ed gives an empty hint.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    // The group number as text stands in when no name can be found.
    std::string group = std::to_string(st.st_gid);
    // Retries only on ERANGE, with buffers of 4096, 16384, 65536, 262144 and 1048576 bytes. Any
    // other result ends the loop, keeping the name when found and the number otherwise.
    for (size_t size = 4096; size <= 1 << 20; size *= 4) {
        std::vector<char> buf(size);
        struct group entry {};
        struct group* found = nullptr;
        int r = ::getgrgid_r(st.st_gid, &entry, buf.data(), buf.size(), &found);
        if (r == ERANGE)
            continue;
        if (r == 0 && found != nullptr && found->gr_name != nullptr)
            group = found->gr_name;
        break;
    }
    return deviceAccessHint(path, st.st_mode, st.st_gid, group);
}

} // namespace zarn
