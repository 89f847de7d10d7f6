// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArchiveFixture.h"

#include "archive/InspectionReader.h"
#include "support/TestDocument.h"

#include <atomic>
#include <sys/wait.h>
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

// Runs `child` in a forked process; its return value is the exit status.
int inChild(const std::function<int()>& child) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 1;
        try {
            status = child();
        } catch (...) {
            status = 99;
        }
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// Version 7 kept the circuit values in a table with a rowid beside its key on SQLite (the same
// table without WITHOUT ROWID), and on PostgreSQL in a table whose key has the default name.
void toVersion7(Database& raw) {
    if (raw.engine() == Engine::Postgres) {
        raw.exec("ALTER TABLE zarn_circuit_value RENAME CONSTRAINT zarn_circuit_value_key TO"
                 " zarn_circuit_value_pkey");
    } else {
        std::string create =
            raw.query("SELECT sql FROM sqlite_master WHERE name = 'zarn_circuit_value'")
                .at(0)
                .at(0)
                .value();
        create.erase(create.rfind(" WITHOUT ROWID"));
        create.replace(create.find("zarn_circuit_value"), 18, "zarn_circuit_value_7");
        raw.exec(create);
        raw.exec("INSERT INTO zarn_circuit_value_7 SELECT * FROM zarn_circuit_value");
        raw.exec("DROP TABLE zarn_circuit_value");
        raw.exec("ALTER TABLE zarn_circuit_value_7 RENAME TO zarn_circuit_value");
    }
    raw.exec("UPDATE zarn_inspection SET computed = 7");
    raw.exec("UPDATE zarn_schema SET version = 7");
}

// What version 6 computed: every insulation limit the checks' general one (1 MΩ).
void toVersion6(Database& raw) {
    toVersion7(raw);
    raw.exec("UPDATE zarn_circuit_value SET limit_value = '1' WHERE column_name = 'Riso'");
    raw.exec("UPDATE zarn_inspection SET computed = 6");
    raw.exec("UPDATE zarn_schema SET version = 6");
}

// Takes away what schema versions 8 to 6 added (the circuit values), as in an archive of
// version 5.
void toVersion5(Database& raw) {
    raw.exec("DROP TABLE zarn_circuit_value");
    raw.exec("UPDATE zarn_inspection SET computed = 5");
    raw.exec("UPDATE zarn_schema SET version = 5");
}

// Takes away what schema versions 8 to 5 added (the fence, the code page, what was computed),
// as in an archive of version 4.
void toVersion4(Database& raw) {
    toVersion5(raw);
    if (raw.engine() == Engine::Sqlite) {
        raw.exec("DROP TRIGGER zarn_inspection_fence");
    } else {
        raw.exec("DROP TRIGGER zarn_inspection_fence ON zarn_inspection");
        raw.exec("DROP FUNCTION zarn_inspection_fence()");
    }
    raw.exec("ALTER TABLE zarn_inspection DROP COLUMN code_page");
    raw.exec("ALTER TABLE zarn_inspection DROP COLUMN computed");
    raw.exec("UPDATE zarn_schema SET version = 4");
}

// Takes away what schema versions 5 and 4 added, as in an archive of an earlier version.
void dropObjectPages(Database& raw) {
    toVersion4(raw);
    raw.exec("DROP TABLE zarn_object_page");
    raw.exec("DROP INDEX zarn_inspection_site");
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

} // namespace zarn::archive::test
