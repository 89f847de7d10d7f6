// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArchiveFixture.h"

#include "archive/InspectionReader.h"
#include "support/TestDocument.h"

#include <atomic>
#include <unistd.h>

namespace zarn::archive::test {

zarn::test::PgCluster& pgCluster() {
    static zarn::test::PgCluster cluster;
    return cluster;
}

Location newLocation(Engine engine, zarn::test::TempDir& dir, const std::string& tag) {
    if (engine == Engine::Sqlite)
        return {Location::Kind::Sqlite, dir.file(tag + ".sqlite")};
    static std::atomic<int> counter{0};
    const std::string name = "zarn_" + std::to_string(::getpid()) + "_" +
                             std::to_string(counter.fetch_add(1)) + "_" + tag;
    return {Location::Kind::Postgres, pgCluster().createDatabase(name)};
}

std::unique_ptr<Database> rawDatabase(const Location& location) {
    if (location.kind == Location::Kind::Postgres)
        return openPostgres(location.target, location.shown(), 5000, false);
    return openSqlite(location.target, 5000, SqliteOpen::Write);
}

int64_t countRows(const Location& location, const std::string& table) {
    auto db = rawDatabase(location);
    const auto rows = db->query("SELECT count(*) FROM " + table);
    return std::stoll(rows.at(0).at(0).value());
}

InspectionRecord sampleRecord(const std::string& tag, int results) {
    NamefTables namef;
    auto read = readInspection(zarn::test::sampleFileBytes(tag, results), tag + ".zrn", 1700000000,
                               namef, 1252);
    return std::move(read.record);
}

Location ArchiveTest::newArchiveLocation(const std::string& tag) {
    return newLocation(GetParam(), dir_, tag + std::to_string(databases_++));
}

std::unique_ptr<Archive> ArchiveTest::openNew(const std::string& tag) {
    return Archive::open(newArchiveLocation(tag));
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

} // namespace zarn::archive::test
