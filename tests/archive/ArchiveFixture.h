// SPDX-License-Identifier: GPL-3.0-or-later
// The archive suite runs on both engines: each test gets a new empty archive, an SQLite file
// in a private folder or a database of the private PostgreSQL server the suite starts once.
#pragma once

#include "archive/Archive.h"
#include "archive/Database.h"
#include "support/PgCluster.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace zarn::archive::test {

// The one server of this test process, started on first use.
zarn::test::PgCluster& pgCluster();

// A new empty archive location of the engine; `tag` tells databases apart.
Location newLocation(Engine engine, zarn::test::TempDir& dir, const std::string& tag);
// A raw connection to the archive, for counting rows behind the library's back.
std::unique_ptr<Database> rawDatabase(const Location& location);
int64_t countRows(const Location& location, const std::string& table);

// An inspection record of zarn::test::sampleFileBytes(tag, results), as zarnctl reads it.
InspectionRecord sampleRecord(const std::string& tag, int results);

class ArchiveTest : public ::testing::TestWithParam<Engine> {
protected:
    Location newArchiveLocation(const std::string& tag = "a");
    std::unique_ptr<Archive> openNew(const std::string& tag = "a");

    zarn::test::TempDir dir_{"zarn-archive"};
    int databases_ = 0;
};

std::string engineName(const ::testing::TestParamInfo<Engine>& info);

// Runs `child` in a forked process; its exit status, 128 + the signal when one ended it.
int inChild(const std::function<int()>& child);

// An archive of an earlier schema version, as the program of that version left it: what the
// later versions added is taken away.
void toVersion7(Database& raw);
void toVersion6(Database& raw);
void toVersion5(Database& raw);
void toVersion4(Database& raw);
void dropObjectPages(Database& raw); // version 3

} // namespace zarn::archive::test
