// SPDX-License-Identifier: GPL-3.0-or-later
// A private PostgreSQL server for tests and benchmarks: initdb in a temporary folder, run as an
// unprivileged user (nobody, when started as root, for PostgreSQL refuses to run as root),
// listening only on a socket in that folder; stopped and removed with the object.
#pragma once

#include "support/TempDir.h"

#include <string>

namespace zarn::test {

class PgCluster {
public:
    // Throws std::runtime_error saying what is missing or what failed (never skips).
    // `durable`: keep PostgreSQL's own flushing (benchmarks); tests run without it.
    explicit PgCluster(bool durable = false);
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // A new empty database; its URL.
    std::string createDatabase(const std::string& name);
    std::string url(const std::string& database) const;
    // Stops the server at once, as a crash or a pulled cable would; start() brings it back.
    void stopNow();
    void start();
    // The folder of the socket (the host part of a URL).
    std::string socketDir() const { return data_; }
    int port() const { return port_; }

private:
    void run(const std::string& command, const std::string& what) const;
    std::string asUser(const std::string& command) const;

    TempDir dir_;
    std::string bin_;
    std::string data_;
    std::string log_;
    int port_ = 0;
    bool root_ = false;
    bool running_ = false;
};

} // namespace zarn::test
