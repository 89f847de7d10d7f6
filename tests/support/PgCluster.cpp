// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PgCluster.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace zarn::test {

namespace {

namespace fs = std::filesystem;

// The newest PostgreSQL server of the Debian layout, else one on the PATH.
std::string findServerBin() {
    // The error_code keeps a missing /usr/lib/postgresql from throwing; the list is then empty.
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(entry.path() / "bin" / "initdb"))
            found.push_back(entry.path() / "bin");
    // Versions compare as numbers, so a folder "16" sorts after "9", and back() is the newest.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::stoi(a.parent_path().filename().string()) <
               std::stoi(b.parent_path().filename().string());
    });
    // The folder ends in "/" so each command is prefix plus tool name. An empty prefix means the
    // tools are taken from the PATH.
    if (!found.empty())
        return found.back().string() + "/";
    if (std::system("command -v initdb >/dev/null 2>&1") == 0)
        return {};
    throw std::runtime_error("the PostgreSQL server is not installed (initdb and pg_ctl are "
                             "missing): run scripts/setup.sh, which installs postgresql");
}

// The last 2000 characters of a log, or all of it when shorter. A missing file gives an empty
// string.
std::string tail(const std::string& path) {
    std::ifstream in(path);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

} // namespace

PgCluster::PgCluster(bool durable) : dir_("zarn-pg") {
    bin_ = findServerBin();
    // PostgreSQL refuses to run as root, so as root the folders go to nobody and every server
    // command runs as nobody.
    root_ = ::geteuid() == 0;
    // The server's user must reach its folder.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    data_ = dir_.file("data");
    log_ = dir_.file("server.log");
    fs::create_directory(data_);
    // The log is created empty beforehand so that chown and tail find it.
    std::ofstream(log_).flush();
    if (root_)
        run("chown nobody:nogroup " + data_ + " " + log_, "giving the folder to nobody");
    std::random_device rd;
    // A random port from 20000 to 49999, so clusters running at the same time are unlikely to
    // collide on the socket name.
    port_ = 20000 + static_cast<int>(rd() % 30000);
    run(asUser(bin_ + "initdb -D " + data_ + " -A trust -U zarn -E UTF8 --locale=C --no-sync") +
            " >" + dir_.file("initdb.log") + " 2>&1",
        "initdb");
    std::ofstream conf(data_ + "/postgresql.conf", std::ios::app);
    // Appended settings override initdb's. An empty listen_addresses means no TCP, and the socket
    // lives in the data folder.
    conf << "listen_addresses = ''\n"
         << "unix_socket_directories = '" << data_ << "'\n"
         << "port = " << port_ << "\n"
         << "max_connections = 40\n";
    // A cluster that need not be durable skips fsync and full page writes.
    if (!durable)
        conf << "fsync = off\nfull_page_writes = off\n";
    conf.close();
    start();
}

// Stops only a server still running, with no error raised from a destructor. The result is
// ignored, and the folder is removed with dir_ anyway.
PgCluster::~PgCluster() {
    if (running_ &&
        std::system(asUser(bin_ + "pg_ctl -D " + data_ + " -m immediate -w stop >/dev/null 2>&1")
                        .c_str()) != 0) {
        // Nothing more to do: the folder goes with the object all the same.
    }
}

std::string PgCluster::asUser(const std::string& command) const {
    return root_ ? "runuser -u nobody -- " + command : command;
}

// Any failing step throws with the tails of both initdb.log and the server log.
void PgCluster::run(const std::string& command, const std::string& what) const {
    if (std::system(command.c_str()) != 0) {
        std::string detail = tail(dir_.file("initdb.log")) + tail(log_);
        throw std::runtime_error("PostgreSQL test server: " + what + " failed:\n" + detail);
    }
}

void PgCluster::start() {
    // -w waits up to 60 seconds for the server. running_ is set only after the start succeeded.
    run(asUser(bin_ + "pg_ctl -D " + data_ + " -l " + log_ + " -w -t 60 start") + " >/dev/null",
        "start");
    running_ = true;
}

void PgCluster::stopNow() {
    // If the stop fails it throws and running_ stays true, so the destructor tries again.
    run(asUser(bin_ + "pg_ctl -D " + data_ + " -m immediate -w stop") + " >/dev/null 2>&1", "stop");
    running_ = false;
}

std::string PgCluster::createDatabase(const std::string& name) {
    // Runs as the calling user, connecting through the socket folder as zarn, which trust
    // authentication admits.
    run(bin_ + "createdb -h " + data_ + " -p " + std::to_string(port_) + " -U zarn " + name,
        "createdb " + name);
    return url(name);
}

std::string PgCluster::url(const std::string& database) const {
    // The host after "@" is empty; the host parameter names the socket folder instead.
    return "postgresql://zarn@/" + database + "?host=" + data_ + "&port=" + std::to_string(port_);
}

} // namespace zarn::test
