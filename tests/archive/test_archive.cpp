// SPDX-License-Identifier: GPL-3.0-or-later
// The archive on both engines: byte-identical round trips, idempotent adds, concurrent adders,
// interrupted adds and syncs, a server that goes away, locked and read-only files, and user
// text that looks like SQL.
#include "archive/ArchiveAdd.h"
#include "archive/ArchiveFixture.h"
#include "archive/InspectionReader.h"
#include "archive/Sha256.h"
#include "core/base/AtomicFile.h"
#include "core/lang/TextEncoding.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gmock/gmock.h>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace zarn::archive::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_P(ArchiveTest, EveryFileComesBackByteIdenticalAndAddingAgainKeepsOne) {
    auto archive = openNew();
    zarn::test::TestDocument rich;
    zarn::test::fillRich(rich);
    const std::string richBytes = rich.write();
    NamefTables namef;
    std::vector<std::string> files = {richBytes, zarn::test::sampleFileBytes("one", 40),
                                      zarn::test::sampleFileBytes("two", 1),
                                      std::string("\0\x02\xff not a structure file", 24)};
    std::vector<int64_t> ids;
    for (size_t i = 0; i < files.size(); ++i) {
        auto read =
            readInspection(files[i], "f" + std::to_string(i) + ".zrn", std::nullopt, namef, 1250);
        const auto outcome = archive->add(read.record);
        EXPECT_TRUE(outcome.added);
        ids.push_back(outcome.id);
        const auto again = archive->add(read.record);
        EXPECT_FALSE(again.added);
        EXPECT_EQ(again.id, outcome.id);
        const auto back = archive->load(outcome.id);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->results, read.record.results);
        EXPECT_EQ(back->siteLines, read.record.siteLines);
        EXPECT_EQ(back->comments, read.record.comments);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(archive->bytes(ids[i]), files[i]);
        EXPECT_EQ(archive->summary(ids[i])->hash, sha256Hex(files[i]));
    }
    EXPECT_EQ(archive->list().size(), files.size());
    EXPECT_FALSE(archive->bytes(999999));
    EXPECT_FALSE(archive->load(999999));
    // The same bytes under another name are the same inspection.
    auto renamed = readInspection(files[1], "other.zrn", 5, namef, 1250);
    EXPECT_EQ(archive->add(renamed.record).id, ids[1]);
}

TEST_P(ArchiveTest, SearchedFieldsAreTakenFromTheFile) {
    auto archive = openNew();
    const auto rec = sampleRecord("Kranj", 8);
    ASSERT_EQ(rec.results.size(), 8u);
    EXPECT_EQ(rec.siteLines, "Site Kranj");
    EXPECT_EQ(rec.operatorLines, "Operator Kranj");
    EXPECT_THAT(rec.comments, HasSubstr("Comment Kranj"));
    const auto id = archive->add(rec).id;
    const auto s = archive->summary(id);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->results, 8);
    int64_t failed = 0;
    for (const auto& r : rec.results)
        failed += r.failed;
    EXPECT_GT(failed, 0);
    EXPECT_EQ(s->failures, failed);
    EXPECT_EQ(archive->failures().size(), static_cast<size_t>(failed));
    EXPECT_EQ(s->takenAt, 1700000000);
}

TEST_P(ArchiveTest, ListHistoryAndFailuresFilterAndOrder) {
    auto archive = openNew();
    auto old = sampleRecord("School", 8);
    old.fileTime = 1000;
    auto newer = sampleRecord("School", 12);
    newer.comments += "\nnewer";
    newer.bytes += " ";
    newer.fileTime = 3000;
    auto other = sampleRecord("Factory", 8);
    other.fileTime = 2000;
    const auto idOld = archive->add(old).id;
    const auto idNew = archive->add(newer).id;
    const auto idOther = archive->add(other).id;

    const auto history = archive->history("school");
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].id, idOld);
    EXPECT_EQ(history[1].id, idNew);

    ListFilter since;
    since.since = 2000;
    const auto recent = archive->list(since);
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].id, idNew); // newest first
    EXPECT_EQ(recent[1].id, idOther);
    ListFilter until;
    until.until = 2000;
    ASSERT_EQ(archive->list(until).size(), 1u);
    ListFilter text;
    text.text = "NEWER";
    ASSERT_EQ(archive->list(text).size(), 1u);
    EXPECT_EQ(archive->list(text)[0].id, idNew);
    ListFilter place;
    place.text = "place"; // place names of the sample tree
    EXPECT_EQ(archive->list(place).size(), 3u);

    for (const auto& f : archive->failures(2500))
        EXPECT_EQ(f.inspection, idNew);
    EXPECT_FALSE(archive->failures(2500).empty());
    EXPECT_TRUE(archive->failures(4000).empty());
}

// Each searched field holds text that means something to SQL; a search finds exactly the
// inspection that holds it, as text, and the database is unharmed.
TEST_P(ArchiveTest, SqlMetacharactersAreSearchedAsText) {
    auto archive = openNew();
    const std::vector<std::string> nasty = {
        "O'Brien",     "\"quoted\"",  "100%",
        "a_b",         "back\\slash", "x'; DROP TABLE zarn_result; --",
        "' OR '1'='1", "$1",          "semi;colon",
        "čšž ünï",     "tab\there",   "\\N",
        "line\nbreak"};
    enum Field { Site, Operator, Comment, Place, FileName };
    for (Field field : {Site, Operator, Comment, Place, FileName}) {
        SCOPED_TRACE(field);
        auto archiveForField = openNew("m");
        std::vector<int64_t> ids;
        for (size_t i = 0; i < nasty.size(); ++i) {
            auto rec = sampleRecord("m" + std::to_string(i), 4);
            const std::string& value = nasty[i];
            switch (field) {
            case Site:
                rec.siteLines = value;
                break;
            case Operator:
                rec.operatorLines = value;
                break;
            case Comment:
                rec.comments = value;
                break;
            case Place:
                for (auto& r : rec.results)
                    r.place = "Board / " + value;
                break;
            case FileName:
                rec.fileName = value + ".zrn";
                break;
            }
            ids.push_back(archiveForField->add(rec).id);
        }
        for (size_t i = 0; i < nasty.size(); ++i) {
            ListFilter filter;
            if (field == Site)
                filter.site = nasty[i];
            else if (field == Operator)
                filter.operatorText = nasty[i];
            else
                filter.text = nasty[i];
            const auto found = archiveForField->list(filter);
            ASSERT_EQ(found.size(), 1u) << nasty[i];
            EXPECT_EQ(found[0].id, ids[i]);
            // Stored as given, whichever way the engine takes rows in.
            if (field == Place) {
                EXPECT_EQ(archiveForField->load(ids[i])->results.back().place,
                          "Board / " + nasty[i]);
            }
            if (field == Site) {
                const auto h = archiveForField->history(nasty[i]);
                ASSERT_EQ(h.size(), 1u);
                EXPECT_EQ(h[0].id, ids[i]);
            }
        }
        EXPECT_EQ(archiveForField->list().size(), nasty.size());
        EXPECT_EQ(countRows(archiveForField->location(), "zarn_result"),
                  static_cast<int64_t>(4 * nasty.size()));
    }
    (void)archive;
}

TEST_P(ArchiveTest, TwoProcessesAddingTheSameFilesAtOnceKeepEachOnce) {
    const Location location = newArchiveLocation();
    Archive::open(location); // the schema, so that both start from the same archive
    constexpr int Files = 12;
    std::vector<InspectionRecord> records;
    for (int i = 0; i < Files; ++i)
        records.push_back(sampleRecord("c" + std::to_string(i), 300));
    const auto adder = [&](bool reversed) {
        return [&, reversed] {
            auto archive = Archive::open(location, 60000);
            for (int k = 0; k < Files; ++k)
                archive->add(records[static_cast<size_t>(reversed ? Files - 1 - k : k)]);
            return 0;
        };
    };
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = ::fork();
        if (pids[p] == 0) {
            int status = 1;
            try {
                status = adder(p == 1)();
            } catch (const std::exception& e) {
                fprintf(stderr, "adder: %s\n", e.what());
            }
            ::_exit(status);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto archive = Archive::open(location);
    const auto all = archive->list();
    EXPECT_EQ(all.size(), static_cast<size_t>(Files));
    for (const auto& s : all)
        EXPECT_EQ(s.results, 300);
    EXPECT_EQ(countRows(location, "zarn_result"), Files * 300);
    EXPECT_EQ(countRows(location, "zarn_file"), Files);
}

TEST_P(ArchiveTest, AKilledAddLeavesNoHalfInspection) {
    const Location location = newArchiveLocation();
    Archive::open(location)->add(sampleRecord("kept", 10));
    const auto big = sampleRecord("big", 6000);
    const int status = inChild([&] {
        auto archive = Archive::open(location);
        archive->add(big, [](int64_t done, int64_t total) {
            if (done * 2 >= total)
                ::raise(SIGKILL);
            return true;
        });
        return 0;
    });
    EXPECT_EQ(status, 128 + SIGKILL);
    auto archive = Archive::open(location);
    EXPECT_EQ(archive->list().size(), 1u);
    EXPECT_EQ(countRows(location, "zarn_result"), 10);
    EXPECT_EQ(countRows(location, "zarn_file"), 1);
    // The add runs again in full.
    EXPECT_TRUE(archive->add(big).added);
    EXPECT_EQ(countRows(location, "zarn_result"), 6010);
}

TEST_P(ArchiveTest, AStoppedAddKeepsNothingOfThatInspection) {
    auto archive = openNew();
    const auto rec = sampleRecord("stop", 2000);
    EXPECT_THROW(archive->add(rec, [](int64_t done, int64_t) { return done < 800; }),
                 ArchiveCancelled);
    EXPECT_TRUE(archive->list().empty());
    EXPECT_EQ(countRows(archive->location(), "zarn_result"), 0);
    EXPECT_TRUE(archive->add(rec).added);
}

// A sync cut off halfway and run again: every inspection arrives once, byte for byte; a third
// run copies nothing. The source is on the other engine.
TEST_P(ArchiveTest, ASyncCutOffHalfwayAndRunAgainCopiesEachOnce) {
    const Engine other = GetParam() == Engine::Sqlite ? Engine::Postgres : Engine::Sqlite;
    auto source = Archive::open(newLocation(other, dir_, "src" + std::to_string(databases_++)));
    constexpr int Files = 10;
    for (int i = 0; i < Files; ++i)
        source->add(sampleRecord("s" + std::to_string(i), 50 + i));
    auto target = openNew("dst");
    const auto ownId = target->add(sampleRecord("s3", 53)).id; // one is there already
    EXPECT_THROW(target->syncFrom(*source, [](int64_t done, int64_t) { return done < 5; }),
                 ArchiveCancelled);
    const size_t afterCut = target->list().size();
    EXPECT_GT(afterCut, 1u);
    EXPECT_LT(afterCut, static_cast<size_t>(Files));
    const auto second = target->syncFrom(*source);
    EXPECT_EQ(second.copied + afterCut, static_cast<size_t>(Files));
    const auto third = target->syncFrom(*source);
    EXPECT_EQ(third.copied, 0);
    EXPECT_EQ(third.present, Files);
    ASSERT_EQ(target->list().size(), static_cast<size_t>(Files));
    for (const auto& s : source->list()) {
        const auto id = target->findHash(s.hash);
        ASSERT_TRUE(id);
        EXPECT_EQ(target->bytes(*id), source->bytes(s.id));
        EXPECT_EQ(target->load(*id)->results, source->load(s.id)->results);
        // A copy keeps when it was first archived; the target's own keeps its own time.
        if (*id != ownId) {
            EXPECT_EQ(target->summary(*id)->archivedAt, s.archivedAt);
        }
    }
}

TEST_P(ArchiveTest, ANewerSchemaIsRefusedAndTheVersionIsKept) {
    const Location location = newArchiveLocation();
    EXPECT_EQ(Archive::open(location)->schemaVersion(), Archive::SchemaVersion);
    EXPECT_EQ(Archive::open(location)->schemaVersion(), Archive::SchemaVersion);
    rawDatabase(location)->exec("UPDATE zarn_schema SET version = 99");
    try {
        Archive::open(location);
        FAIL() << "a newer schema was opened";
    } catch (const ArchiveError& e) {
        EXPECT_THAT(e.what(), HasSubstr("newer"));
    }
}

// An archive of version 1 (failures found through the join, no date on the result rows) is
// brought up to date when opened: its failures come out the same, in the same order, and those
// added later join them.
TEST_P(ArchiveTest, AVersionOneArchiveIsBroughtUpWithItsFailures) {
    const Location location = newArchiveLocation();
    auto describe = [](const std::vector<FailureRow>& rows) {
        std::vector<std::string> out;
        for (const auto& f : rows)
            out.push_back(std::to_string(f.inspection) + "|" + std::to_string(f.takenAt) + "|" +
                          f.siteLines + "|" + f.fileName + "|" + f.place + "|" + f.function + "|" +
                          f.result + "|" + f.parameters);
        return out;
    };
    std::vector<std::string> all, recent;
    {
        auto archive = Archive::open(location);
        for (const auto& [tag, time] :
             {std::pair{"School", 1000}, {"Factory", 3000}, {"Shop", 2000}}) {
            auto record = sampleRecord(tag, 8);
            record.fileTime = time;
            archive->add(record);
        }
        all = describe(archive->failures(std::nullopt));
        recent = describe(archive->failures(2000));
    }
    ASSERT_FALSE(recent.empty());
    ASSERT_LT(recent.size(), all.size());
    // What version 1 made of the same inspections.
    const auto raw = rawDatabase(location);
    dropObjectPages(*raw);
    raw->exec("DROP INDEX zarn_result_failed_at");
    raw->exec("ALTER TABLE zarn_result DROP COLUMN failed_at");
    raw->exec("CREATE INDEX zarn_result_failed ON zarn_result (inspection_id, result_no) WHERE "
              "failed = 1");
    raw->exec("UPDATE zarn_schema SET version = 1");

    auto archive = Archive::open(location);
    EXPECT_EQ(archive->schemaVersion(), Archive::SchemaVersion);
    EXPECT_EQ(describe(archive->failures(std::nullopt)), all);
    EXPECT_EQ(describe(archive->failures(2000)), recent);
    auto later = sampleRecord("Garage", 8);
    later.fileTime = 4000;
    const int64_t id = archive->add(later).id;
    const auto latest = archive->failures(3500);
    ASSERT_FALSE(latest.empty());
    for (const auto& f : latest)
        EXPECT_EQ(f.inspection, id);
}

// Capital and small letters are alike by Unicode's rules in every searched field, on both
// engines; an archive whose keys an earlier version folded by ASCII alone is refolded when a
// writer opens it, and a reader refuses it until then.
TEST_P(ArchiveTest, CaseIsFoldedByUnicodeRulesAndOldKeysAreRefolded) {
    const Location location = newArchiveLocation();
    auto rec = sampleRecord("u", 4);
    rec.siteLines = "Šžkofja Loka";
    rec.operatorLines = "ŠTEFAN Žagar";
    rec.comments = "Hauptstraße 12";
    for (auto& r : rec.results)
        r.place = "Board / ČRPALKA";
    const int64_t id = Archive::open(location)->add(rec).id;
    auto finds = [&](Archive& archive) {
        std::vector<std::string> found;
        auto one = [&](ListFilter f, const std::string& what) {
            const auto rows = archive.list(f);
            if (rows.size() == 1 && rows[0].id == id)
                found.push_back(what);
        };
        for (const std::string term : {"šž", "ŠŽ", "Šž", "ŽKOFJA loka"}) {
            ListFilter f;
            f.site = term;
            one(f, "site " + term);
        }
        ListFilter op;
        op.operatorText = "štefan žagar";
        one(op, "operator");
        ListFilter street;
        street.text = "HAUPTSTRASSE";
        one(street, "comment");
        ListFilter place;
        place.text = "črpalka";
        one(place, "place");
        if (archive.history("ŠŽKOFJA").size() == 1)
            found.push_back("history");
        return found;
    };
    const std::vector<std::string> all = {"site šž",  "site ŠŽ", "site Šž", "site ŽKOFJA loka",
                                          "operator", "comment", "place",   "history"};
    EXPECT_EQ(finds(*Archive::open(location, Archive::DefaultBusyMs, Archive::Access::Read)), all);

    // What version 2 kept: the keys in ASCII lower case.
    {
        const auto raw = rawDatabase(location);
        dropObjectPages(*raw);
        raw->exec(
            "UPDATE zarn_inspection SET site_key = 'Šžkofja loka',"
            " operator_key = 'Štefan Žagar', text_key = 'u.zrn hauptstraße 12 board ČRPALKA'");
        raw->exec("UPDATE zarn_schema SET version = 2");
    }
    try {
        Archive::open(location, Archive::DefaultBusyMs, Archive::Access::Read);
        FAIL() << "a reader opened an older archive";
    } catch (const ArchiveError& e) {
        EXPECT_THAT(e.what(), HasSubstr("has schema version 2, older than this program's"));
    }
    EXPECT_EQ(rawDatabase(location)->query("SELECT version FROM zarn_schema").at(0).at(0), "2");
    auto upgraded = Archive::open(location);
    EXPECT_EQ(upgraded->schemaVersion(), Archive::SchemaVersion);
    EXPECT_EQ(finds(*upgraded), all);
}

// One limit and one message for a search text on both engines, also for bytes that are not
// UTF-8; a text at the limit is searched for.
TEST_P(ArchiveTest, SearchTextsHaveOneLimitAndOneMessage) {
    auto archive = openNew();
    archive->add(sampleRecord("s", 2));
    const std::pair<std::string, std::string> refused[] = {
        {std::string(MaxSearchBytes + 1, 'x'), "may be at most 1000 bytes long; this one has 1001"},
        {std::string(50000, 'y'), "may be at most 1000 bytes long"},
        {"Site \xff\xfe", "must be UTF-8 text"},
        {"\xc5", "must be UTF-8 text"}};
    for (const auto& [term, says] : refused) {
        for (int field = 0; field < 4; ++field) {
            ListFilter f;
            (field == 0 ? f.site : field == 1 ? f.operatorText : f.text) = term;
            try {
                if (field == 3)
                    archive->history(term);
                else
                    archive->list(f);
                ADD_FAILURE() << "searched for a refused text in field " << field;
            } catch (const ArchiveError& e) {
                EXPECT_THAT(e.what(), HasSubstr(says));
            }
        }
    }
    ListFilter longest;
    longest.text = std::string(MaxSearchBytes, 'z');
    EXPECT_TRUE(archive->list(longest).empty());
}

// A lock held by another program is waited for, then named with the same words on both
// engines; once it is gone the archive is used as before.
TEST_P(ArchiveTest, ALockHeldByAnotherProgramIsWaitedForAndNamed) {
    const Location location = newArchiveLocation();
    Archive::open(location)->add(sampleRecord("l", 5));
    const auto other = rawDatabase(location);
    if (GetParam() == Engine::Postgres) {
        other->begin(true);
        other->exec("LOCK TABLE zarn_inspection IN ACCESS EXCLUSIVE MODE");
    } else {
        other->exec("BEGIN EXCLUSIVE");
    }
    for (const auto access : {Archive::Access::Read, Archive::Access::Write}) {
        try {
            auto archive = Archive::open(location, 200, access);
            if (access == Archive::Access::Read)
                archive->list();
            else
                archive->add(sampleRecord("m", 5));
            ADD_FAILURE() << "went past the lock";
        } catch (const ArchiveError& e) {
            EXPECT_THAT(e.what(), HasSubstr("is locked by another program; try again when it has "
                                            "finished"));
            EXPECT_THAT(e.what(), HasSubstr(location.shown()));
        }
    }
    other->rollback();
    EXPECT_EQ(Archive::open(location, 200, Archive::Access::Read)->list().size(), 1u);
}

// A reader opens nothing but a zarn archive of this version, and writes nothing to what it
// refuses; a writer gives an empty database the schema but leaves another program's alone.
TEST_P(ArchiveTest, ReadersRefuseWhatIsNoArchiveWithoutTouchingIt) {
    const Location empty = newArchiveLocation("empty");
    if (GetParam() == Engine::Sqlite) {
        zarn::writeFileAtomically(empty.target, "");
    }
    try {
        Archive::open(empty, 200, Archive::Access::Read);
        FAIL() << "a reader opened an empty database";
    } catch (const ArchiveError& e) {
        EXPECT_THAT(e.what(), HasSubstr("is not a zarn archive; it is left as it is"));
    }
    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(zarn::readRegularFile(empty.target).bytes, "");
    } else {
        EXPECT_EQ(rawDatabase(empty)
                      ->query("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")
                      .at(0)
                      .at(0),
                  "0");
    }
    // A writer makes it an archive.
    EXPECT_TRUE(Archive::open(empty)->add(sampleRecord("e", 2)).added);
    EXPECT_EQ(Archive::open(empty, 200, Archive::Access::Read)->list().size(), 1u);
}

// A pipe named as the archive is refused at once, for reading and for writing, and stays a
// pipe. The test holds it open as a writer: an open that waits for data fails here, and is let
// go by closing the pipe.
TEST(SqliteArchive, APipeIsNoArchive) {
    zarn::test::TempDir dir("zarn-archive");
    const std::string fifo = dir.file("pipe.sqlite");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held, 0);
    for (const Archive::Access access : {Archive::Access::Read, Archive::Access::Write}) {
        auto refusal = std::async(std::launch::async, [&fifo, access] {
            try {
                Archive::open({Location::Kind::Sqlite, fifo}, 200, access);
                return std::string("opened");
            } catch (const ArchiveError& e) {
                return std::string(e.what());
            }
        });
        if (refusal.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the open waits for something to be written into the pipe";
            ::close(std::exchange(held, -1));
        }
        EXPECT_THAT(refusal.get(), HasSubstr("is not a regular file"));
    }
    if (held >= 0)
        ::close(held);
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(std::filesystem::exists(fifo + "-journal"));
}

// An archived inspection of a site, with object pages.
struct SiteInspection {
    std::string tag; // the file is TAG.zrn
    std::string site;
    int64_t takenAt = 0;
    std::vector<zarn::test::SampleObjectPage> pages;
};

InspectionRecord siteRecord(const SiteInspection& in) {
    NamefTables namef;
    auto read = readInspection(zarn::test::sampleFileBytes(in.tag, 4, in.pages), in.tag + ".zrn",
                               in.takenAt, namef, 1252);
    read.record.siteLines = in.site;
    return std::move(read.record);
}

// Sites, each by its latest inspection (the same site in other case; two at the same time,
// where the later added wins; inspections without site lines are each a site of their own).
const std::vector<SiteInspection> DueSites = {
    {"a-old", "Kranj", 1000, {{"1/24", "1.3.2024", "1.3.2027"}}},
    {"a-new", "KRANJ", 2000, {{"7/26", "2.2.2026", "2030-01-01"}}},
    {"b",
     "Bled",
     1500,
     {{"2/26", "1.2.2026", "01.03.2027"},
      {"3/26", "1.2.2026", "1. 3. 2027"},
      {"4/26", "", "2027-03-02"}}},
    {"c", "Celje", 1500, {{"5", "", "next spring"}}},
    {"d", "Domžale", 1400, {{"6", "", ""}}},
    {"e", "Ecka", 1300, {}},
    {"f-old", "Fala", 1000, {{"8", "", "1.1.2027"}}},
    {"f-new", "Fala", 1100, {}},
    {"g1", "", 900, {{"9", "", "2026-12-24"}}},
    {"g2", "", 950, {{"10", "", "31.12.2026"}}},
    {"h1", "Hrib", 1200, {{"11", "", "2020-01-01"}}},
    {"h2", "Hrib", 1200, {{"12", "", "2026-01-01"}}},
};
constexpr CalendarDate DueBefore{2027, 3, 2};
const std::vector<std::string> ExpectedDue = {"h2 1 2026-01-01 12", "g1 1 2026-12-24 9",
                                              "g2 1 2026-12-31 10", "b 1 2027-03-01 2/26",
                                              "b 2 2027-03-01 3/26"};
const std::vector<std::string> ExpectedUnreadable = {"c 1 \"next spring\"", "d 1 \"\""};

// "TAG PAGE DATE PROTOCOL" per row (the typed next test in quotes where it is no date).
std::vector<std::string> dueRows(const std::vector<DueRow>& rows) {
    std::vector<std::string> out;
    for (const DueRow& r : rows) {
        std::string name = r.inspection.fileName;
        name.resize(name.size() - 4);
        out.push_back(name + " " + std::to_string(r.page) + " " +
                      (r.nextTest ? isoDate(*r.nextTest) + " " + r.texts.protocolNumber
                                  : "\"" + r.texts.nextTest + "\""));
    }
    return out;
}

TEST_P(ArchiveTest, DueListsEachSitesLatestInspectionByItsNextTest) {
    auto archive = openNew();
    for (const SiteInspection& in : DueSites)
        ASSERT_TRUE(archive->add(siteRecord(in)).added) << in.tag;
    const DueList list = archive->due(DueBefore);
    EXPECT_EQ(dueRows(list.due), ExpectedDue);
    EXPECT_EQ(dueRows(list.unreadable), ExpectedUnreadable);
    EXPECT_EQ(list.withoutObjectPage, 2); // e, and f's latest
    ASSERT_FALSE(list.due.empty());
    EXPECT_EQ(list.due.back().texts.testDate, "1.2.2026");
    EXPECT_EQ(list.due.back().inspection.siteLines, "Bled");

    // The search fields narrow it down; a day earlier, fewer are due.
    ListFilter bled;
    bled.site = "BLED";
    EXPECT_EQ(dueRows(archive->due(DueBefore, bled).due),
              std::vector<std::string>(ExpectedDue.end() - 2, ExpectedDue.end()));
    EXPECT_EQ(dueRows(archive->due({2026, 12, 31}).due),
              std::vector<std::string>(ExpectedDue.begin(), ExpectedDue.begin() + 2));

    // load() and a sync keep the pages.
    EXPECT_EQ(archive->load(3)->objectPages, siteRecord(DueSites[2]).objectPages);
    auto copy = openNew("copy");
    copy->syncFrom(*archive);
    EXPECT_EQ(dueRows(copy->due(DueBefore).due), ExpectedDue);
    EXPECT_EQ(dueRows(copy->due(DueBefore).unreadable), ExpectedUnreadable);
}

// An archive of the previous version gets the object pages of its inspections from their
// bytes when a writer opens it; a reader refuses it untouched, and no stored byte changes.
TEST_P(ArchiveTest, UpgradeReadsTheObjectPagesOfEarlierInspections) {
    const Location location = newArchiveLocation();
    std::vector<std::pair<std::string, std::string>> stored; // hash and bytes
    {
        auto archive = Archive::open(location);
        for (const SiteInspection& in : DueSites)
            archive->add(siteRecord(in));
        for (const auto& s : archive->list())
            stored.emplace_back(s.hash, *archive->bytes(s.id));
    }
    // What version 3 kept: no object pages.
    {
        const auto raw = rawDatabase(location);
        dropObjectPages(*raw);
        raw->exec("UPDATE zarn_schema SET version = 3");
    }
    try {
        Archive::open(location, Archive::DefaultBusyMs, Archive::Access::Read);
        FAIL() << "a reader opened an older archive";
    } catch (const ArchiveError& e) {
        EXPECT_THAT(e.what(), HasSubstr("has schema version 3, older than this program's"));
        EXPECT_THAT(e.what(), HasSubstr("zarnctl archive upgrade"));
    }
    EXPECT_EQ(rawDatabase(location)->query("SELECT version FROM zarn_schema").at(0).at(0), "3");

    auto upgraded = Archive::open(location);
    EXPECT_EQ(upgraded->schemaVersion(), Archive::SchemaVersion);
    const DueList list = upgraded->due(DueBefore);
    EXPECT_EQ(dueRows(list.due), ExpectedDue);
    EXPECT_EQ(dueRows(list.unreadable), ExpectedUnreadable);
    EXPECT_EQ(list.withoutObjectPage, 2);
    std::vector<std::pair<std::string, std::string>> after;
    for (const auto& s : upgraded->list()) {
        after.emplace_back(s.hash, *upgraded->bytes(s.id));
        EXPECT_EQ(sha256Hex(after.back().second), s.hash);
    }
    EXPECT_EQ(after, stored);
}

// What an earlier zarn leaves when it adds while the archive is brought up: the row without its
// object pages and with its keys folded by ASCII alone. The upgrade completes such rows, and
// repair() those found at the current version; afterwards the fence refuses an earlier
// program's add inside its own transaction, however long ago it opened the archive.
TEST_P(ArchiveTest, EarlierAddersAreFencedOutAndWhatTheyLeftIsCompleted) {
    const Location location = newArchiveLocation();
    const NamefTables namef;
    const InspectionRecord record =
        readInspection(zarn::test::sampleFileBytes("Šk", 4, {{"P-1", "1.2.2026", "1. 3. 2027"}}),
                       "r.zrn", 1700000000, namef, 1250)
            .record;
    const int64_t id = Archive::open(location)->add(record).id;
    {
        const auto raw = rawDatabase(location);
        toVersion4(*raw);
        raw->exec("DELETE FROM zarn_object_page");
        raw->exec("UPDATE zarn_inspection SET site_key = 'site Šk'");
    }
    auto archive = Archive::open(location);
    ListFilter site;
    site.site = "šK";
    ASSERT_EQ(archive->list(site).size(), 1u);
    EXPECT_EQ(archive->load(id)->objectPages, record.objectPages);
    EXPECT_EQ(archive->due({2030, 1, 1}).due.size(), 1u);

    // An earlier program's add as it spells it (nothing said of what it computed), and one that
    // computed less than this version, are refused.
    const auto raw = rawDatabase(location);
    const std::string earlierAdd =
        "INSERT INTO zarn_inspection (content_hash, file_name, archived_at, file_time, taken_at,"
        " family, operator_lines, site_lines, footer_lines, comments, site_key, operator_key,"
        " text_key, size, result_count, failure_count";
    for (const std::string& insert :
         {earlierAdd +
              ") VALUES ('h1', 'x.zrn', 1, NULL, 1, 16, '', '', '', '', '', '', '', 1, 0, 0)",
          earlierAdd +
              ", computed) VALUES ('h2', 'x.zrn', 1, NULL, 1, 16, '', '', '', '', '', '', '', 1, 0,"
              " 0, 4)"}) {
        try {
            raw->exec(insert);
            ADD_FAILURE() << "an earlier program added: " << insert;
        } catch (const DbError& e) {
            EXPECT_THAT(e.what(), HasSubstr("an earlier zarn cannot add to this archive"));
        }
    }
    EXPECT_EQ(archive->list().size(), 1u);

    // A row that still lacks what this version computes is completed by repair().
    raw->exec("DELETE FROM zarn_object_page");
    raw->exec("UPDATE zarn_inspection SET computed = NULL");
    EXPECT_EQ(archive->repair(), 1);
    EXPECT_EQ(archive->load(id)->objectPages, record.objectPages);
    EXPECT_EQ(archive->repair(), 0);
}

// The upgrade reads the object pages with the code page each inspection was added with: for
// one of an earlier version, the code page whose reading gives the texts its adder stored; for
// one of this version, the code page stored with it (also when its other texts are ASCII and
// tell nothing).
TEST_P(ArchiveTest, ObjectPagesAreReadInTheCodePageTheyWereAddedWith) {
    const Location location = newArchiveLocation();
    const NamefTables namef;
    auto recordIn = [&](const std::string& tag, int codePage) {
        return readInspection(
                   zarn::test::sampleFileBytes(tag, 4, {{"\xc6-" + tag, "", "1. 3. 2027"}}),
                   "f.zrn", 1700000000, namef, codePage)
            .record;
    };
    const int codePages[] = {1250, 1251, 1252};
    std::vector<std::pair<int64_t, InspectionRecord>> added;
    {
        auto archive = Archive::open(location);
        for (int codePage : codePages) {
            // "\xc6\xe8" is "Ćč", "Жи" or "Æè".
            InspectionRecord r = recordIn("\xc6\xe8" + std::to_string(codePage), codePage);
            ASSERT_EQ(r.objectPages.at(0).protocolNumber.substr(0, 2),
                      displayText("\xc6", codePage));
            const int64_t id = archive->add(r).id;
            added.emplace_back(id, std::move(r));
        }
    }
    {
        const auto raw = rawDatabase(location);
        dropObjectPages(*raw);
        raw->exec("UPDATE zarn_schema SET version = 3");
    }
    auto archive = Archive::open(location);
    for (const auto& [id, record] : added)
        EXPECT_EQ(archive->load(id)->objectPages, record.objectPages) << record.siteLines;

    const InspectionRecord plain = recordIn("plain", 1251);
    const int64_t id = archive->add(plain).id;
    const auto raw = rawDatabase(location);
    raw->exec("DELETE FROM zarn_object_page");
    raw->exec("UPDATE zarn_inspection SET computed = NULL");
    EXPECT_EQ(archive->repair(), 4);
    EXPECT_EQ(archive->load(id)->objectPages.at(0).protocolNumber, "Ж-plain");
    for (const auto& [added_id, record] : added)
        EXPECT_EQ(archive->load(added_id)->objectPages, record.objectPages) << record.siteLines;
}

// Cancel is withdrawn once the add can no longer be stopped: pressed at the look after the
// last batch of results, it stops the add; pressed later, the add is whole, and says that
// Cancel came too late.
TEST_P(ArchiveTest, CancelIsWithdrawnOnceTheAddCannotStop) {
    // The look at the cancel flag at which it is raised; AfterTheAdd: the first look at which
    // Cancel is no longer offered, the one after the add. Between the looks after each batch of
    // results and the last look before the commit, the add may look again while it waits for
    // the circuit values: those looks offer Cancel too.
    constexpr int AfterTheAdd = 0;
    struct Case {
        int results;
        int cancelAt;
        ArchiveAdd::Status status;
    };
    // 900 results are stored in three batches, each followed by a look; 30 results in one.
    const Case cases[] = {{30, 1, ArchiveAdd::Status::Cancelled},
                          {30, 2, ArchiveAdd::Status::Cancelled},
                          {30, AfterTheAdd, ArchiveAdd::Status::Added},
                          {900, 3, ArchiveAdd::Status::Cancelled},
                          {900, 2, ArchiveAdd::Status::Cancelled},
                          {900, AfterTheAdd, ArchiveAdd::Status::Added}};
    const NamefTables namef;
    int tag = 0;
    for (const Case& c : cases) {
        auto archive = openNew();
        ScriptedInteraction ui;
        std::vector<bool> shown; // whether Cancel was offered, at each look
        ui.cancelWhen = [&] {
            shown.push_back(ui.cancelButtonVisible);
            return c.cancelAt == AfterTheAdd ? !shown.back()
                                             : static_cast<int>(shown.size()) == c.cancelAt;
        };
        const ArchiveAdd added =
            addToArchive([&]() -> Archive& { return *archive; },
                         {zarn::test::sampleFileBytes("c" + std::to_string(++tag), c.results),
                          "c.zrn", std::nullopt, false, "Adding"},
                         namef, 1252, ui);
        const std::string what =
            std::to_string(c.results) + " results, cancel at " + std::to_string(c.cancelAt);
        const bool tooLate = c.status == ArchiveAdd::Status::Added;
        EXPECT_EQ(added.status, c.status) << what;
        EXPECT_EQ(added.cancelledTooLate, tooLate) << what;
        EXPECT_EQ(archive->list().size(), tooLate ? 1u : 0u) << what;
        // Cancel is offered at every look that can still stop the add, and at none after.
        ASSERT_FALSE(shown.empty()) << what;
        if (!tooLate) {
            EXPECT_EQ(shown.size(), static_cast<size_t>(c.cancelAt)) << what;
        }
        EXPECT_EQ(shown.back(), !tooLate) << what;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), false), tooLate ? 1 : 0) << what;
    }
}

// Cancel while the add waits for circuit values that are still being computed: the add stops
// within a look, keeps nothing, and the computation is asked to stop (here it would never end
// otherwise).
TEST_P(ArchiveTest, CancelWhileTheCircuitValuesAreComputedStopsBoth) {
    auto archive = openNew();
    const int results = 30;
    std::atomic<bool> stopped{false};
    {
        InspectionRecord record =
            readInspection(zarn::test::sampleFileBytes("w", results), "w.zrn", std::nullopt,
                           NamefTables{}, 1252, CircuitValues::Skip)
                .record;
        auto pending = std::make_shared<PendingCircuits>();
        pending->values =
            std::async(std::launch::async, [stop = pending->stop.get_token(), &stopped] {
                std::mutex m;
                std::condition_variable_any asked;
                std::unique_lock lock(m);
                asked.wait(lock, stop, [] { return false; });
                stopped = true;
                return std::vector<CircuitValue>{};
            }).share();
        record.pendingCircuits = std::move(pending);
        int waits = 0; // looks after the results were stored
        EXPECT_THROW(archive->add(record,
                                  [&](int64_t done, int64_t total) {
                                      EXPECT_LT(done, total); // the values never came
                                      return done < results || ++waits < 3;
                                  }),
                     ArchiveCancelled);
        EXPECT_EQ(waits, 3);
    } // the record's last copy goes: the computation's end is waited for
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(archive->list().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         engineName);

// PostgreSQL alone: a server that goes away mid-add.
class PostgresOnly : public ArchiveTest {};

TEST_P(PostgresOnly, AServerStoppedMidAddGivesAClearErrorAndNoPartialRows) {
    const Location location = newArchiveLocation();
    auto archive = Archive::open(location);
    archive->add(sampleRecord("before", 10));
    const auto rec = sampleRecord("cut", 4000);
    try {
        // Stopped after the batch of results that reaches half of the 4,000.
        archive->add(rec, [](int64_t done, int64_t) {
            if (done >= 2000 && done - 400 < 2000)
                pgCluster().stopNow();
            return true;
        });
        FAIL() << "the add succeeded without its server";
    } catch (const ArchiveError& e) {
        EXPECT_THAT(e.what(), HasSubstr("connection"));
        EXPECT_THAT(e.what(), HasSubstr("postgresql://zarn@/"));
    }
    pgCluster().start();
    auto again = Archive::open(location);
    EXPECT_EQ(again->list().size(), 1u);
    EXPECT_EQ(countRows(location, "zarn_result"), 10);
    EXPECT_TRUE(again->add(rec).added);
}

TEST_P(PostgresOnly, APasswordNeverAppearsInAnError) {
    const std::string secret = "s3cr%40t-Pa55";
    for (const std::string& url :
         {"postgresql://zarn:" + secret + "@/nosuchdb?host=" + pgCluster().socketDir() +
              "&port=" + std::to_string(pgCluster().port()),
          "postgresql://zarn:" + secret + "@/x?host=/nonexistent&port=1",
          "postgresql://zarn@/x?host=/nonexistent&port=1&password=" + secret,
          "postgresql://zarn:" + secret + "@/x?bogus=1"}) {
        try {
            Archive::open(parseLocation(url));
            FAIL() << "opened " << url;
        } catch (const ArchiveError& e) {
            EXPECT_THAT(e.what(), Not(HasSubstr("s3cr"))) << e.what();
            EXPECT_THAT(e.what(), HasSubstr("***"));
        }
    }
}

// libpq quotes pieces of a malformed URL or connection string in its own messages; none of
// the password's pieces ("Qx7", "Kw9") reaches a message, and a connection string is a server,
// never a file named after it.
TEST_P(PostgresOnly, LibpqsOwnMessagesNeverQuoteThePassword) {
    const std::string socket =
        "host=" + pgCluster().socketDir() + "&port=" + std::to_string(pgCluster().port());
    const std::string urls[] = {
        "postgresql://zarn:Qx7%zzKw9@/x?" + socket,
        "postgresql://zarn:Qx7%00Kw9@/x?" + socket,
        "postgresql://zarn:Qx7@Kw9@/x?" + socket,
        "postgresql://zarn:Qx7@Kw9@host.invalid/x",
        "postgresql://zarn:Qx7/Kw9@/x?" + socket,
        "postgresql://zarn:Qx7?Kw9@/x?" + socket,
        "postgresql://zarn:Qx7:Kw9@/x?port=bad",
        "postgresql://zarn@/x?password=Qx7Kw9&bogus=1",
        "host=/nonexistent port=1 user=zarn password=Qx7Kw9 dbname=x",
        "host=/nonexistent password='Qx7 Kw9",
        "dbname=x password=Qx7 Kw9",
        "dbname=x password = Qx7Kw9 port=bad",
    };
    zarn::test::TempDir dir("zarn-archive");
    for (const std::string& url : urls) {
        const Location location = parseLocation(url);
        EXPECT_EQ(location.kind, Location::Kind::Postgres) << url;
        EXPECT_THAT(location.shown(), Not(HasSubstr("Qx7"))) << location.shown();
        EXPECT_THAT(location.shown(), Not(HasSubstr("Kw9"))) << location.shown();
        for (const auto access : {Archive::Access::Read, Archive::Access::Write}) {
            try {
                Archive::open(location, 200, access);
                ADD_FAILURE() << "opened " << url;
            } catch (const ArchiveError& e) {
                EXPECT_THAT(e.what(), Not(HasSubstr("Qx7"))) << e.what();
                EXPECT_THAT(e.what(), Not(HasSubstr("Kw9"))) << e.what();
                EXPECT_THAT(e.what(), HasSubstr("***")) << e.what();
            }
        }
    }
}

// An older archive on a server, read by a user who does not own its tables: the reader says
// both that it is older and that this user cannot bring it up; its owner is told how.
TEST_P(PostgresOnly, AnOlderArchiveThisUserCannotChangeSaysBoth) {
    const Location location = newArchiveLocation();
    Archive::open(location)->add(sampleRecord("o", 4));
    const auto raw = rawDatabase(location);
    dropObjectPages(*raw);
    raw->exec("UPDATE zarn_schema SET version = 3");
    const std::string role =
        "reader" + std::to_string(::getpid()) + "_" + std::to_string(databases_);
    raw->exec("CREATE ROLE " + role + " LOGIN");
    raw->exec("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role);
    std::string url = location.target;
    url.replace(url.find("zarn@"), 4, role);
    try {
        Archive::open({Location::Kind::Postgres, url}, 200, Archive::Access::Read);
        FAIL() << "a reader opened an older archive";
    } catch (const ArchiveError& e) {
        EXPECT_THAT(e.what(), HasSubstr("has schema version 3, older than this program's"));
        EXPECT_THAT(e.what(), HasSubstr("this user may not change its tables (their owner is "));
        EXPECT_THAT(e.what(), Not(HasSubstr("adding to it brings it up to date")));
    }
    try {
        Archive::open(location, 200, Archive::Access::Read);
        FAIL() << "a reader opened an older archive";
    } catch (const ArchiveError& e) {
        EXPECT_THAT(e.what(), HasSubstr("adding to it brings it up to date"));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PostgresOnly, ::testing::Values(Engine::Postgres), engineName);

// SQLite alone: files that cannot be written or are locked.
TEST(SqliteArchive, ALockedFileGivesAClearError) {
    zarn::test::TempDir dir("zarn-archive");
    const Location location{Location::Kind::Sqlite, dir.file("locked.sqlite")};
    Archive::open(location);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(location.target.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        Archive::open(location, 200)->add(sampleRecord("l", 5));
        FAIL() << "added to a locked file";
    } catch (const ArchiveError& e) {
        EXPECT_THAT(e.what(), HasSubstr("is locked by another program"));
        EXPECT_THAT(e.what(), HasSubstr(location.target));
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(Archive::open(location)->add(sampleRecord("l", 5)).added);
}

TEST(SqliteArchive, AFileThatCannotBeWrittenIsReadButNotWritten) {
    zarn::test::TempDir dir("zarn-archive");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const Location location{Location::Kind::Sqlite, dir.file("ro.sqlite")};
    Archive::open(location)->add(sampleRecord("r", 5));
    std::filesystem::permissions(location.target, std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    // Root writes any file: the check runs as nobody then.
    const int status = inChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 10;
        auto archive = Archive::open(location);
        if (archive->list().size() != 1)
            return 11;
        try {
            archive->add(sampleRecord("w", 5));
            return 12;
        } catch (const ArchiveError& e) {
            const std::string what = e.what();
            return what.find("cannot be written") != std::string::npos &&
                           what.find(location.target) != std::string::npos
                       ? 0
                       : 13;
        }
    });
    EXPECT_EQ(status, 0);
}

// A write killed halfway leaves a hot journal, which only a writer may roll back: a reader says
// so (not that the file's permissions are wrong), and a writer recovers the archive whole.
TEST(SqliteArchive, AnInterruptedWriteIsNamedAndAWriterRecoversIt) {
    zarn::test::TempDir dir("zarn-archive");
    const Location location{Location::Kind::Sqlite, dir.file("a.sqlite")};
    {
        auto archive = Archive::open(location);
        archive->add(sampleRecord("h1", 5));
        archive->add(sampleRecord("h2", 5));
    }
    // The file and its journal in the middle of a write, as a killed write leaves them.
    const Location cut{Location::Kind::Sqlite, dir.file("cut.sqlite")};
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(location.target.c_str(), &writer), SQLITE_OK);
    for (const char* sql : {"PRAGMA cache_size = 1", "BEGIN IMMEDIATE",
                            "UPDATE zarn_file SET bytes = zeroblob(400000)"})
        ASSERT_EQ(sqlite3_exec(writer, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    std::filesystem::copy_file(location.target, cut.target);
    std::filesystem::copy_file(location.target + "-journal", cut.target + "-journal");
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);

    try {
        Archive::open(cut, 200, Archive::Access::Read)->list();
        FAIL() << "a reader read past a hot journal";
    } catch (const ArchiveError& e) {
        EXPECT_THAT(e.what(), HasSubstr(cut.target + ": an earlier write was interrupted; "
                                                     "`zarnctl archive upgrade` (or any add) "
                                                     "recovers it"));
        EXPECT_THAT(e.what(), Not(HasSubstr("permissions")));
    }
    EXPECT_EQ(Archive::open(cut)->list().size(), 2u);
    EXPECT_EQ(Archive::open(cut, 200, Archive::Access::Read)->list().size(), 2u);
}

// Another program's database in WAL mode: finding out what it is leaves no -wal or -shm beside
// it, whether that program has it open or not, for readers and writers alike.
TEST(SqliteArchive, AWalDatabaseOfAnotherProgramGetsNoSideFiles) {
    zarn::test::TempDir dir("zarn-archive");
    const std::string other = dir.file("other.sqlite");
    sqlite3* owner = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &owner), SQLITE_OK);
    for (const char* sql : {"PRAGMA journal_mode = WAL", "CREATE TABLE notes (body TEXT)",
                            "INSERT INTO notes VALUES ('x')"})
        ASSERT_EQ(sqlite3_exec(owner, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    auto folder = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    };
    for (const bool ownerOpen : {true, false}) {
        if (!ownerOpen) {
            sqlite3_close(owner);
            owner = nullptr;
        }
        const auto before = folder();
        for (const auto access : {Archive::Access::Read, Archive::Access::Write}) {
            try {
                Archive::open({Location::Kind::Sqlite, other}, 200, access);
                ADD_FAILURE() << "another program's database was opened";
            } catch (const ArchiveError& e) {
                EXPECT_THAT(e.what(), HasSubstr("it is left as it is"));
            }
            EXPECT_EQ(folder(), before) << (ownerOpen ? "owner open" : "owner closed");
        }
    }
}

// An archive of an earlier version that cannot be written cannot be brought up: a reader's
// error and a writer's say so, and the file stays as it was.
TEST(SqliteArchive, AnOlderFileThatCannotBeWrittenNamesTheUpgradeAndStaysAsItWas) {
    zarn::test::TempDir dir("zarn-archive");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const Location location{Location::Kind::Sqlite, dir.file("old.sqlite")};
    Archive::open(location)->add(sampleRecord("o", 5));
    rawDatabase(location)->exec("UPDATE zarn_schema SET version = 1");
    std::filesystem::permissions(location.target, std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    const zarn::FileBytes before = zarn::readRegularFile(location.target);
    ASSERT_TRUE(before.ok);
    const int status = inChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 10;
        // A reader says both that it is older and that this user cannot bring it up.
        try {
            Archive::open(location, 200, Archive::Access::Read);
            return 13;
        } catch (const ArchiveError& e) {
            const std::string what = e.what();
            if (what.find("older than this program's") == std::string::npos ||
                what.find("this user cannot write the file or its folder") == std::string::npos ||
                what.find("adding to it brings it up to date") != std::string::npos)
                return 14;
        }
        try {
            Archive::open(location);
            return 11;
        } catch (const ArchiveError& e) {
            const std::string what = e.what();
            return what.find("has schema version 1 and could not be brought up to version") !=
                               std::string::npos &&
                           what.find(location.target) != std::string::npos
                       ? 0
                       : 12;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(zarn::readRegularFile(location.target).bytes, before.bytes);
}

// Files of other programs: a database with tables of its own, a file that is no database,
// an empty file. Readers refuse them all, a writer all but the empty one; the bytes stay.
TEST(SqliteArchive, FilesOfOtherProgramsStayByteForByte) {
    zarn::test::TempDir dir("zarn-archive");
    const std::string other = dir.file("other.sqlite");
    openSqlite(other, 200, SqliteOpen::Create)->exec("CREATE TABLE notes (body TEXT)");
    const std::string text = dir.write("text.sqlite", "not a database at all\n");
    const std::string zero = dir.write("zero.sqlite", "");
    for (const std::string& path : {other, text, zero}) {
        const zarn::FileBytes before = zarn::readRegularFile(path);
        struct stat st {};
        ::stat(path.c_str(), &st);
        for (const auto access : {Archive::Access::Read, Archive::Access::Write}) {
            if (path == zero && access == Archive::Access::Write)
                continue;
            try {
                Archive::open({Location::Kind::Sqlite, path, {}}, 200, access);
                ADD_FAILURE() << "opened " << path;
            } catch (const ArchiveError& e) {
                EXPECT_THAT(e.what(), HasSubstr("not a zarn archive")) << path;
                EXPECT_THAT(e.what(), HasSubstr(path));
            }
        }
        EXPECT_EQ(zarn::readRegularFile(path).bytes, before.bytes) << path;
        struct stat after {};
        ::stat(path.c_str(), &after);
        EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec) << path;
        EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec) << path;
    }
    // No journal or other file was made beside them.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_THAT(entry.path().filename().string(), ::testing::EndsWith(".sqlite"))
            << entry.path();
}

// The default archive's folders are the user's alone, and so is a new archive, whatever the
// umask; without a home folder there is no default archive (not one in the shared /tmp).
TEST(SqliteArchive, NewArchivesAndTheirFoldersAreTheUsersAlone) {
    zarn::test::TempDir dir("zarn-archive");
    const mode_t umask = ::umask(022);
    ::setenv("XDG_DATA_HOME", (dir.path().string() + "/data/share").c_str(), 1);
    ::unsetenv("ZARN_ARCHIVE");
    Archive::open(archiveLocation(std::nullopt))->add(sampleRecord("p", 2));
    const std::string named = dir.file("named.sqlite");
    Archive::open({Location::Kind::Sqlite, named, {}})->add(sampleRecord("p", 2));
    ::umask(umask);
    auto mode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    EXPECT_EQ(mode(dir.path().string() + "/data"), 0700u);
    EXPECT_EQ(mode(dir.path().string() + "/data/share"), 0700u);
    EXPECT_EQ(mode(dir.path().string() + "/data/share/zarn"), 0700u);
    EXPECT_EQ(mode(dir.path().string() + "/data/share/zarn/archive.sqlite"), 0600u);
    EXPECT_EQ(mode(named), 0600u);

    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    const Location none = archiveLocation(std::nullopt);
    if (!savedHome.empty())
        ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_TRUE(none.target.empty());
    try {
        Archive::open(none);
        FAIL() << "opened an archive without a home folder";
    } catch (const ArchiveError& e) {
        EXPECT_THAT(e.what(), HasSubstr("there is no default archive"));
    }
}

// The hashes an archive holds are the hashes this program gives the same bytes: a file added
// again is found, not added twice. The fixture was written by an earlier version.
TEST(ArchiveSha256, StoredHashesOfAnExistingArchiveStayTheSame) {
    zarn::test::TempDir dir("zarn-archive");
    const std::string path = dir.file("earlier.sqlite");
    const zarn::FileBytes fixture =
        zarn::readRegularFile(std::string(ZARN_SOURCE_DIR) + "/tests/data/archive/version2.sqlite");
    ASSERT_TRUE(fixture.ok);
    zarn::writeFileAtomically(path, fixture.bytes);
    auto archive = Archive::open({Location::Kind::Sqlite, path, {}});
    const auto listed = archive->list();
    ASSERT_EQ(listed.size(), 5u);
    NamefTables namef;
    for (const auto& s : listed) {
        const auto bytes = archive->bytes(s.id);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(sha256Hex(*bytes), s.hash) << s.fileName;
        const auto again = archive->add(readInspection(*bytes, s.fileName, 1, namef, 1250).record);
        EXPECT_FALSE(again.added) << s.fileName;
        EXPECT_EQ(again.id, s.id);
    }
}

TEST(ArchiveLocation, PasswordsAreRedacted) {
    const std::pair<std::string, std::string> cases[] = {
        {"postgresql://u:secret@host:5432/db", "postgresql://u:***@host:5432/db"},
        {"postgres://u:p%40ss@h/db?sslmode=require", "postgres://u:***@h/db?sslmode=require"},
        {"postgresql://u@h/db?password=secret&sslmode=require",
         "postgresql://u@h/db?password=***&sslmode=require"},
        {"host=h password='a b\\'c' dbname=x", "host=h password=*** dbname=x"},
        {"postgresql://h/db", "postgresql://h/db"},
        {"postgresql://u:a@b@h/db", "postgresql://u:***@h/db"},
        // Raw "/" and "?" in a password, which libpq itself reads as the host's end.
        {"postgresql://u:pa/ss@h/db", "postgresql://u:***@h/db"},
        {"postgresql://u:pa?ss@h/db?sslmode=require", "postgresql://u:***@h/db?sslmode=require"},
        {"postgres://u:p/a?s@s@h", "postgres://u:***@h"},
        {"host=h password = secret dbname=x", "host=h password = *** dbname=x"},
        {"host=h PASSWORD=secret", "host=h PASSWORD=***"},
        {"dbname=x sslpassword=key password=secret", "dbname=x sslpassword=*** password=***"},
        {"postgresql://u@h/db?password=se cret&sslmode=require",
         "postgresql://u@h/db?password=***&sslmode=require"},
        // A password with a space typed without quotes: libpq takes the rest for a keyword.
        {"dbname=x password=se cret port=1", "dbname=x password=*** port=1"},
        // A mistyped key: libpq refuses it, and its value may be the password all the same.
        {"host=h port=1 pasword=secret", "host=h port=1 pasword=***"},
        {"host=h passwd = 'se cret' dbname=x", "host=h passwd = *** dbname=x"},
        {"postgresql://u@h/db?passwd=secret&sslmode=require",
         "postgresql://u@h/db?passwd=***&sslmode=require"},
        // USER:PASSWORD without "@HOST", which libpq reads as HOST:PORT; numbers are ports.
        {"postgresql://u:secret", "postgresql://u:***"},
        {"postgresql://u:secret/db?sslmode=require", "postgresql://u:***/db?sslmode=require"},
        {"postgresql://h1:5432,h2:5433/db", "postgresql://h1:5432,h2:5433/db"},
        {"postgresql://[::1]:5432/db", "postgresql://[::1]:5432/db"},
        {"postgresql://h1,,[::1/db", "postgresql://h1,,[::1/db"},
        {"host=h port=5432 dbname=x user=u sslmode=require",
         "host=h port=5432 dbname=x user=u sslmode=require"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(redactPassword(in), out) << in;
}

// A location shaped like a URL or a key=value string shows no password, whether or not it
// parses; a scheme zarn does not know is refused, never taken for a file; the scheme's case
// does not matter.
TEST(ArchiveLocation, MistypedSchemesAreRefusedAndShowNoPassword) {
    struct Case {
        std::string text;
        std::optional<Location::Kind> kind; // nothing: refused
        std::string target;                 // of a location taken
    };
    const Case cases[] = {
        {"postgresq://zarn:Sesam3x@host/db", std::nullopt, ""},
        {"PostgreSQL://zarn:Sesam3x@host/db", Location::Kind::Postgres,
         "postgresql://zarn:Sesam3x@host/db"},
        {"POSTGRES://zarn:Sesam3x@host/db", Location::Kind::Postgres,
         "postgres://zarn:Sesam3x@host/db"},
        {"postgresql:/zarn:Sesam3x@host/db", std::nullopt, ""},
        {"postgresql:zarn:Sesam3x@host", std::nullopt, ""},
        {"dbname=postgresql://zarn:Sesam3x@host/db", Location::Kind::Postgres,
         "dbname=postgresql://zarn:Sesam3x@host/db"},
        {"sqlite://zarn:Sesam3x@host/x", std::nullopt, ""},
        {"zarn:Sesam3x@host", std::nullopt, ""},
        {"host=/nonexistent pasword=Sesam3x", Location::Kind::Postgres,
         "host=/nonexistent pasword=Sesam3x"},
        {"postgresql://zarn@h/db?passwd=Sesam3x", Location::Kind::Postgres,
         "postgresql://zarn@h/db?passwd=Sesam3x"},
        {"postgresql://zarn:Sesam3x", Location::Kind::Postgres, "postgresql://zarn:Sesam3x"},
        {"SQLite:a:b.sqlite", Location::Kind::Sqlite, "a:b.sqlite"},
        {"./a:b.sqlite", Location::Kind::Sqlite, "./a:b.sqlite"},
    };
    for (const Case& c : cases) {
        const Location l = parseLocation(c.text);
        EXPECT_THAT(l.shown(), Not(HasSubstr("Sesam3x"))) << c.text;
        EXPECT_THAT(l.refusal, Not(HasSubstr("Sesam3x"))) << c.text;
        EXPECT_THAT(redactPassword("cannot open " + c.text + ": no"), Not(HasSubstr("Sesam3x")))
            << c.text;
        EXPECT_THAT(redactMessage("database \"" + c.text + "\" does not exist", c.text),
                    Not(HasSubstr("Sesam3x")))
            << c.text;
        // libpq's word for a port that is no number.
        if (c.text.find("Sesam3x") != std::string::npos) {
            EXPECT_THAT(redactMessage("invalid integer value \"Sesam3x\" for connection option "
                                      "\"port\"",
                                      c.text),
                        Not(HasSubstr("Sesam3x")))
                << c.text;
        }
        if (!c.kind) {
            EXPECT_THAT(l.refusal, HasSubstr("the archive ")) << c.text;
            continue;
        }
        EXPECT_EQ(l.refusal, "") << c.text;
        EXPECT_EQ(l.kind, *c.kind) << c.text;
        EXPECT_EQ(l.target, c.target) << c.text;
    }
}

TEST(ArchiveLocation, OptionThenEnvironmentThenDataFolder) {
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    ::unsetenv("ZARN_ARCHIVE");
    EXPECT_EQ(archiveLocation(std::nullopt).target, "/xdg/zarn/archive.sqlite");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(archiveLocation(std::nullopt).target, "/home/u/.local/share/zarn/archive.sqlite");
    ::setenv("ZARN_ARCHIVE", "postgresql://h/db", 1);
    EXPECT_EQ(archiveLocation(std::nullopt).kind, Location::Kind::Postgres);
    EXPECT_EQ(archiveLocation(std::string("sqlite:/a/b.sqlite")).target, "/a/b.sqlite");
    EXPECT_EQ(archiveLocation(std::string("/a/c.sqlite")).kind, Location::Kind::Sqlite);
    ::unsetenv("ZARN_ARCHIVE");
}

TEST(ArchiveSha256, KnownDigests) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // 56 bytes: the length needs a second block.
    EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(ArchiveFailureMark, OnlyMeasuredValuesCarryIt) {
    using zarn::cellHasFailureMark;
    EXPECT_TRUE(cellHasFailureMark("001003 0.41!"));
    EXPECT_TRUE(cellHasFailureMark("AAAPASS\r001003>1999!"));
    EXPECT_FALSE(cellHasFailureMark("AAAFAIL!"));
    EXPECT_FALSE(cellHasFailureMark("001003>1999"));
    EXPECT_FALSE(cellHasFailureMark(""));
    EXPECT_FALSE(cellHasFailureMark("00!"));
}

} // namespace
} // namespace zarn::archive::test
