// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl archive as a user runs it, on an SQLite file and on a private PostgreSQL server:
// files come back byte for byte, damaged files are refused, two adders at once keep each file
// once, a sync runs again safely, Ctrl-C keeps nothing of the interrupted file, receive
// --archive-add archives what it saved, and a password never shows.
#include "archive/Archive.h"
#include "archive/Database.h"
#include "core/base/CalendarDate.h"
#include "core/document/DocumentProtocol.h"
#include "sim/InstrumentSimulator.h"
#include "sim/SimulatorLink.h"
#include "support/FileEvents.h"
#include "support/PgCluster.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <sys/inotify.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

const std::string Samples = std::string(ZARN_SOURCE_DIR) + "/tests/data/structfile/";

// Runs zarnctl with `args` (no shell), standard output and error kept apart; in the folder
// `cwd` when one is given, with $ZARN_ARCHIVE set to `archiveVariable` when given, and as
// nobody when `asNobody` (root writes any file).
Outcome zarnctl(const std::vector<std::string>& args, const std::string& cwd = "",
                const std::optional<std::string>& archiveVariable = std::nullopt,
                bool asNobody = false) {
    const std::string exe = std::string(ZARN_BIN_DIR) + "/zarnctl";
    zarn::test::TempDir dir("zarnctl-run");
    const std::string outFile = dir.file("out"), errFile = dir.file("err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(outFile.c_str(), "w", stdout) ||
            !std::freopen(errFile.c_str(), "w", stderr))
            ::_exit(126);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        if (archiveVariable)
            ::setenv("ZARN_ARCHIVE", archiveVariable->c_str(), 1);
        if (asNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(125);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int w = 0;
    ::waitpid(pid, &w, 0);
    return {WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w), dir.read("out"), dir.read("err")};
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum class Engine { Sqlite, Postgres };

class ZarnctlArchive : public testing::TestWithParam<Engine> {
protected:
    std::string newArchive(const std::string& name = "a") {
        if (GetParam() == Engine::Sqlite)
            return dir_.file(name + ".sqlite");
        static int databases = 0;
        return cluster().createDatabase(name + std::to_string(++databases));
    }
    static zarn::test::PgCluster& cluster() {
        static zarn::test::PgCluster c;
        return c;
    }
    std::vector<std::string> files(int count, int results = 20) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.push_back(
                dir_.write("f" + std::to_string(i) + ".zrn",
                           zarn::test::sampleFileBytes("f" + std::to_string(i), results)));
        return out;
    }
    // The four files of a site's history written; the first `count` added to `archive`.
    std::vector<std::string> siteArchived(const std::string& archive, size_t count) {
        const auto files = zarn::test::fourInspectionsOfASite();
        std::vector<std::string> paths;
        for (size_t i = 0; i < files.size(); ++i)
            paths.push_back(dir_.write("site" + std::to_string(i) + ".zrn", files[i]));
        std::vector<std::string> add = {"archive", "add", "--archive", archive};
        add.insert(add.end(), paths.begin(), paths.begin() + static_cast<long>(count));
        EXPECT_EQ(zarnctl(add).status, 0);
        return paths;
    }
    // The inspections listed; none when no add has made the archive yet.
    static size_t listed(const std::string& archive) {
        const Outcome r = zarnctl({"archive", "list", "--json", "--archive", archive});
        if (r.err.find("no archive exists at") != std::string::npos ||
            r.err.find("is not a zarn archive") != std::string::npos)
            return 0;
        EXPECT_EQ(r.status, 0) << r.err;
        return nlohmann::json::parse(r.out.empty() ? "[]" : r.out).size();
    }
    zarn::test::TempDir dir_{"zarnctl-archive"};
};

TEST_P(ZarnctlArchive, FilesComeBackByteIdenticalAndTwiceIsOnce) {
    const std::string archive = newArchive();
    const std::vector<std::string> names = {"rich.zrn", "version10.zrn", "marker_comments.zrn"};
    std::vector<std::string> args = {"archive", "add", "--archive", archive};
    for (const auto& n : names)
        args.push_back(Samples + n);
    Outcome r = zarnctl(args);
    ASSERT_EQ(r.status, 0) << r.err;
    r = zarnctl(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("archived already as 1"));
    const auto list =
        nlohmann::json::parse(zarnctl({"archive", "list", "--json", "--archive", archive}).out);
    ASSERT_EQ(list.size(), names.size());
    for (const auto& entry : list) {
        const std::string id = std::to_string(entry["id"].get<int>());
        const std::string out = dir_.file("back" + id + ".zrn");
        r = zarnctl({"archive", "get", id, "-o", out, "--archive", archive});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(dir_.read("back" + id + ".zrn") ==
                    fileBytes(Samples + entry["file"].get<std::string>()))
            << entry["file"];
    }
    if (GetParam() == Engine::Sqlite) {
        // The archive file itself, named directly or through a link, is never the output.
        const std::string before = fileBytes(archive);
        const std::string link = dir_.file("link.sqlite");
        std::filesystem::create_symlink(archive, link);
        for (const std::string& target : {archive, link}) {
            r = zarnctl({"archive", "get", "1", "-o", target, "--archive", archive});
            EXPECT_EQ(r.status, 2) << target;
            EXPECT_THAT(r.err, HasSubstr("is the input file"));
            EXPECT_TRUE(fileBytes(archive) == before);
        }
    }
    r = zarnctl({"archive", "show", "2", "--archive", archive});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("SHA-256:"));
    r = zarnctl({"archive", "show", "99", "--archive", archive});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("holds no inspection 99"));
    r = zarnctl({"archive", "history", "head 6", "--archive", archive});
    EXPECT_EQ(r.status, 0) << r.err;
    r = zarnctl({"archive", "failures", "--since", "2000-01-01", "--json", "--archive", archive});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out).size(), 3u);
}

TEST_P(ZarnctlArchive, ADamagedFileIsRefusedWithItsReasonsUnlessForced) {
    const std::string archive = newArchive();
    Outcome r = zarnctl({"archive", "add", "--archive", archive, Samples + "lf_truncated.zrn"});
    EXPECT_EQ(r.status, 3);
    EXPECT_THAT(r.err, HasSubstr("ends before its end marker"));
    EXPECT_EQ(listed(archive), 0u);
    r = zarnctl({"archive", "add", "--force", "--archive", archive, Samples + "lf_truncated.zrn"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("warning"));
    EXPECT_EQ(listed(archive), 1u);
    const std::string junk = dir_.write("junk.zrn", "not a structure file\r\n");
    r = zarnctl({"archive", "add", "--force", "--archive", archive, junk});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("is not a structure file"));
}

TEST_P(ZarnctlArchive, TwoAddersAtOnceKeepEveryFileOnce) {
    const std::string archive = newArchive();
    const auto paths = files(10, 200);
    std::vector<std::string> forward = {"archive", "add", "--archive", archive};
    forward.insert(forward.end(), paths.begin(), paths.end());
    std::vector<std::string> backward = {"archive", "add", "--archive", archive};
    backward.insert(backward.end(), paths.rbegin(), paths.rend());
    Outcome a, b;
    std::thread ta([&] { a = zarnctl(forward); });
    std::thread tb([&] { b = zarnctl(backward); });
    ta.join();
    tb.join();
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.status, 0) << b.err;
    const auto list =
        nlohmann::json::parse(zarnctl({"archive", "list", "--json", "--archive", archive}).out);
    ASSERT_EQ(list.size(), paths.size());
    for (const auto& entry : list)
        EXPECT_EQ(entry["results"], 200);
}

// From the other engine and back; twice copies nothing more.
TEST_P(ZarnctlArchive, SyncCopiesWhatTheTargetLacksAndRunsAgainSafely) {
    const std::string target = newArchive("t");
    const std::string source = dir_.file("laptop.sqlite");
    auto paths = files(5);
    std::vector<std::string> add = {"archive", "add", "--archive", source};
    add.insert(add.end(), paths.begin(), paths.end());
    ASSERT_EQ(zarnctl(add).status, 0);
    ASSERT_EQ(zarnctl({"archive", "add", "--archive", target, paths[0]}).status, 0);
    Outcome r = zarnctl({"archive", "sync", "--from", source, "--to", target});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("4 inspection(s) copied, 1 there already"));
    r = zarnctl({"archive", "sync", "--from", source, "--to", target});
    EXPECT_THAT(r.out, HasSubstr("0 inspection(s) copied, 5 there already"));
    EXPECT_EQ(listed(target), 5u);
    const std::string back = dir_.file("back.sqlite");
    r = zarnctl({"archive", "sync", "--from", target, "--to", back});
    EXPECT_THAT(r.out, HasSubstr("5 inspection(s) copied"));
}

TEST_P(ZarnctlArchive, CtrlCSigtermAndSighupDuringAnAddKeepNothingOfThatFile) {
    const std::string archive = newArchive();
    zarn::test::TestDocument large;
    zarn::test::fillLarge(large);
    const std::string big = dir_.write("big.zrn", large.write());
    zarn::archive::Archive::open(zarn::archive::parseLocation(archive)); // the schema
    const std::string exe = std::string(ZARN_BIN_DIR) + "/zarnctl";
    // Interrupted at moments the program reaches: as it opens the file, once it has read it,
    // and (SQLite) once the add writes, with its 65,535 results and its circuit values still to
    // store: the add stops with the signal's status and the archive holds none of it.
    struct Moment {
        const char* name;
        std::string watched;
        uint32_t mask;
        std::string entry;
    };
    std::vector<Moment> moments = {{"opening the file", big, IN_OPEN, ""},
                                   {"the file read", big, IN_CLOSE_NOWRITE, ""}};
    if (GetParam() == Engine::Sqlite)
        moments.push_back({"writing the archive", dir_.path().string(), IN_CREATE,
                           std::filesystem::path(archive).filename().string() + "-journal"});
    const std::pair<int, int> signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const Moment& moment : moments)
        for (const auto& [sig, expected] : signals) {
            SCOPED_TRACE(std::string(moment.name) + ", signal " + std::to_string(sig));
            zarn::test::FileEvents events;
            ASSERT_TRUE(events.watch(moment.watched, moment.mask));
            const pid_t pid = ::fork();
            if (pid == 0) {
                if (!std::freopen("/dev/null", "w", stdout) ||
                    !std::freopen("/dev/null", "w", stderr))
                    ::_exit(126);
                ::execl(exe.c_str(), exe.c_str(), "archive", "add", "--archive", archive.c_str(),
                        big.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            const bool reached = events.await(moment.mask, moment.entry);
            ::kill(pid, sig);
            int w = 0;
            ::waitpid(pid, &w, 0);
            ASSERT_TRUE(reached) << "zarnctl never got there";
            EXPECT_EQ(WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w), expected);
            EXPECT_EQ(listed(archive), 0u);
        }
}

TEST_P(ZarnctlArchive, ReceiveArchivesWhatItSaved) {
    const std::string archive = newArchive();
    std::vector<std::string> records;
    for (uint16_t e = 1; e <= 4; ++e)
        records.push_back(zarn::recordPayload(1, e, 3, {{'R', 4, 3, "> 999"}}));
    zarn::SimulatorLink link(
        zarn::InstrumentSimulator({zarn::defaultIdentificationPayload(), records}, {}));
    const std::string file = dir_.file("received.zrn");
    const Outcome r = zarnctl(
        {"receive", "--port", link.slavePath(), "-o", file, "--archive-add", "--archive", archive});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("archived as 1"));
    const std::string back = dir_.file("back.zrn");
    ASSERT_EQ(zarnctl({"archive", "get", "1", "-o", back, "--archive", archive}).status, 0);
    EXPECT_EQ(dir_.read("back.zrn"), dir_.read("received.zrn"));
}

// A re-inspection archived as it is received goes by this year's dates, not last year's: the
// due list reads the test date of the reception and the next test a year on, as last year's
// interval was.
TEST_P(ZarnctlArchive, ReceiveIntoArchivesThisYearsDates) {
    const std::string archive = newArchive();
    auto receive = [&](const std::vector<std::string>& args) {
        zarn::SimulatorLink link(
            zarn::InstrumentSimulator({zarn::defaultIdentificationPayload(),
                                       {zarn::recordPayload(1, 1, 3, {{'R', 4, 3, "> 999"}})}},
                                      {}));
        std::vector<std::string> all{"receive", "--port", link.slavePath()};
        all.insert(all.end(), args.begin(), args.end());
        return zarnctl(all);
    };
    const std::string received = dir_.file("received.zrn");
    ASSERT_EQ(receive({"-o", received}).status, 0);
    const std::string filled = dir_.file("filled.zrn");
    ASSERT_EQ(zarnctl({"protocol", "fill", received, "-o", filled}).status, 0);
    const std::string last = dir_.file("last.zrn");
    ASSERT_EQ(zarnctl({"protocol", "set", filled, "-o", last, "--page", "1", "--field", "edit:12",
                       "--value", "1.3.2025", "--field", "edit:13", "--value", "1.3.2026"})
                  .status,
              0);
    const Outcome r = receive(
        {"--into", last, "-o", dir_.file("now.zrn"), "--archive-add", "--archive", archive});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("page 1: test date 1.3.2025 -> "));
    const Outcome due =
        zarnctl({"archive", "due", "--json", "--before", "9999-12-31", "--archive", archive});
    ASSERT_EQ(due.status, 0) << due.err;
    const auto rows = nlohmann::json::parse(due.out)["due"];
    ASSERT_EQ(rows.size(), 1u) << due.out;
    const zarn::CalendarDate today = zarn::readCalendarDate(zarn::todayDate()).value();
    EXPECT_EQ(rows[0]["test_date"], zarn::dateWrittenAs("1.3.2025", today));
    EXPECT_EQ(rows[0]["next_test"], zarn::isoDate(zarn::addMonths(today, 12)));
}

// zarnctl diff takes archive:ID for OLD or NEW, from the archive of $ZARN_ARCHIVE; an ID the
// archive lacks is trouble (exit 2), never "no change".
TEST_P(ZarnctlArchive, DiffComparesArchivedInspections) {
    const std::string archive = newArchive();
    const std::string earlier = dir_.write("earlier.zrn", zarn::test::sampleFileBytes("e", 20));
    const std::string later = dir_.write("later.zrn", zarn::test::sampleFileBytes("e", 21));
    ASSERT_EQ(zarnctl({"archive", "add", earlier, "--archive", archive}).status, 0);
    ASSERT_EQ(::setenv("ZARN_ARCHIVE", archive.c_str(), 1), 0);
    Outcome r = zarnctl({"diff", "archive:1", earlier});
    EXPECT_EQ(r.status, 0) << r.err;
    r = zarnctl({"diff", "archive:1", later, "--json"});
    EXPECT_EQ(r.status, 1) << r.err;
    const auto diff = nlohmann::json::parse(r.out);
    EXPECT_THAT(diff["earlier"].get<std::string>(), HasSubstr("earlier.zrn (archive:1, "));
    EXPECT_EQ(diff["summary"]["new"], 1);
    r = zarnctl({"diff", later, "archive:7"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("holds no inspection 7"));
    r = zarnctl({"diff", "archive:x", later});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("ID"));
    ::unsetenv("ZARN_ARCHIVE");
}

// One bad file among several: each is reported, the good ones are archived, and the exit
// status says that something failed.
TEST_P(ZarnctlArchive, AddGoesOnAfterABadFileAndReportsEach) {
    const std::string archive = newArchive();
    const auto good = files(2);
    const std::string junk = dir_.write("junk.zrn", "no structure file\n");
    const std::string empty = dir_.write("empty.zrn", zarn::test::sampleFileBytes("e", 0));
    const Outcome r = zarnctl({"archive", "add", good[0], "/nonexistent.zrn", junk, empty, good[1],
                               "--archive", archive});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("zarnctl archive add: cannot read /nonexistent.zrn"));
    EXPECT_THAT(r.err, HasSubstr("zarnctl archive add: " + junk + " is not a structure file"));
    EXPECT_THAT(r.err, HasSubstr("zarnctl archive add: " + empty + " holds no results"));
    EXPECT_THAT(r.out, HasSubstr("added " + good[0] + " as "));
    EXPECT_THAT(r.out, HasSubstr("added " + good[1] + " as "));
    EXPECT_EQ(listed(archive), 2u);
}

// The date `days` from today in local time, as D.M.YYYY.
std::string dayFromToday(int days) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    tm.tm_mday += days;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    t = std::mktime(&tm);
    ::localtime_r(&t, &tm);
    return std::to_string(tm.tm_mday) + "." + std::to_string(tm.tm_mon + 1) + "." +
           std::to_string(tm.tm_year + 1900);
}

// Sites due for a test, by each one's latest inspection, with --before in every form a date is
// typed in and by default 60 days from today; a next test that is no date is listed apart.
TEST_P(ZarnctlArchive, DueListsTheSitesWhoseNextTestFallsBefore) {
    const std::string archive = newArchive();
    const std::vector<std::pair<std::string, std::vector<zarn::test::SampleObjectPage>>> sites = {
        {"soon", {{"P-1", "1.2.2026", dayFromToday(30)}}},
        {"later", {{"PŠ-2", "1.2.2026", dayFromToday(90)}}},
        {"fixed", {{"P-3", "1.2.2026", "2027-03-01"}}},
        {"vague", {{"P-4", "", "in spring"}}},
        {"none", {}},
    };
    std::vector<std::string> add = {"archive", "add", "--archive", archive};
    for (const auto& [tag, pages] : sites)
        add.push_back(dir_.write(tag + ".zrn", zarn::test::sampleFileBytes(tag, 4, pages)));
    ASSERT_EQ(zarnctl(add).status, 0);
    // A later inspection of the site "fixed" says 2040: that one counts.
    ASSERT_EQ(zarnctl({"archive", "add", "--archive", archive,
                       dir_.write("fixed2.zrn", zarn::test::sampleFileBytes(
                                                    "fixed", 6, {{"P-5", "", "1.1.2040"}}))})
                  .status,
              0);

    auto dueOf = [&](const nlohmann::json& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r["file"].get<std::string>() + " " +
                          r["protocol_number"].get<std::string>());
        return out;
    };
    Outcome r = zarnctl({"archive", "due", "--json", "--archive", archive});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(dueOf(j["due"]), std::vector<std::string>{"soon.zrn P-1"});
    EXPECT_EQ(dueOf(j["unreadable"]), std::vector<std::string>{"vague.zrn P-4"});
    EXPECT_EQ(j["unreadable"][0]["next_test"], nullptr);
    EXPECT_EQ(j["unreadable"][0]["next_test_as_typed"], "in spring");
    EXPECT_EQ(j["without_object_page"], 1);

    for (const std::string before : {"2040-01-02", "2.1.2040", "02.01.2040", "2. 1. 2040"}) {
        r = zarnctl({"archive", "due", "--before", before, "--json", "--archive", archive});
        ASSERT_EQ(r.status, 0) << before << r.err;
        j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["before"], "2040-01-02") << before;
        EXPECT_EQ(dueOf(j["due"]),
                  (std::vector<std::string>{"soon.zrn P-1", "later.zrn PŠ-2", "fixed2.zrn P-5"}))
            << before;
        EXPECT_EQ(j["due"][2]["next_test"], "2040-01-01");
        EXPECT_EQ(j["due"][2]["next_test_as_typed"], "1.1.2040");
    }
    r = zarnctl({"archive", "due", "--before", "1.1.2040", "--archive", archive});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Sites due for a test before 2040-01-01: 2\n"));
    EXPECT_THAT(r.out, HasSubstr("Next test not a date: 1\n"));
    EXPECT_THAT(r.out, HasSubstr("\"in spring\""));
    EXPECT_THAT(r.out, HasSubstr("Site vague (vague.zrn)"));
    EXPECT_THAT(r.out, HasSubstr("1 site(s) whose latest inspection has no object page"));
    EXPECT_THAT(r.out, Not(HasSubstr("fixed")));

    // The columns line up by characters: "PŠ-2" takes as many as "P-1".
    r = zarnctl({"archive", "due", "--before", "2040-01-02", "--archive", archive});
    ASSERT_EQ(r.status, 0) << r.err;
    auto column = [](const std::string& line, const std::string& what) {
        const size_t at = line.find(what);
        return at == std::string::npos
                   ? std::string::npos
                   : static_cast<size_t>(std::count_if(line.begin(), line.begin() + at, [](char c) {
                         return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                     }));
    };
    // Each table (due, then not a date) in its own columns.
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::vector<size_t>> tables(1);
    while (std::getline(lines, line)) {
        if (line.empty())
            tables.emplace_back();
        else if (line.find("SITE (FILE)") != std::string::npos)
            tables.back().push_back(column(line, "SITE (FILE)"));
        else if (line.find(".zrn)") != std::string::npos)
            tables.back().push_back(column(line, "Site "));
    }
    ASSERT_EQ(tables.at(0).size(), 4u) << r.out;
    ASSERT_EQ(tables.at(1).size(), 2u) << r.out;
    for (const auto& columns : tables)
        EXPECT_EQ(std::count(columns.begin(), columns.end(), columns.empty() ? 0 : columns[0]),
                  static_cast<long>(columns.size()))
            << r.out;
}

// An archive of the previous version: due says how to bring it up and writes nothing; after
// zarnctl archive upgrade the inspections archived before are listed.
TEST_P(ZarnctlArchive, DueOnAnEarlierArchiveAsksForTheUpgrade) {
    const std::string archive = newArchive();
    ASSERT_EQ(zarnctl({"archive", "add", "--archive", archive,
                       dir_.write("old.zrn", zarn::test::sampleFileBytes(
                                                 "old", 4, {{"P-9", "", "1. 3. 2027"}}))})
                  .status,
              0);
    {
        auto raw = GetParam() == Engine::Sqlite
                       ? zarn::archive::openSqlite(archive, 5000, zarn::archive::SqliteOpen::Write)
                       : zarn::archive::openPostgres(archive, "server", 5000, false);
        raw->exec("DROP TABLE zarn_circuit_value");
        if (GetParam() == Engine::Sqlite) {
            raw->exec("DROP TRIGGER zarn_inspection_fence");
        } else {
            raw->exec("DROP TRIGGER zarn_inspection_fence ON zarn_inspection");
            raw->exec("DROP FUNCTION zarn_inspection_fence()");
        }
        raw->exec("ALTER TABLE zarn_inspection DROP COLUMN code_page");
        raw->exec("ALTER TABLE zarn_inspection DROP COLUMN computed");
        raw->exec("DROP TABLE zarn_object_page");
        raw->exec("DROP INDEX zarn_inspection_site");
        raw->exec("UPDATE zarn_schema SET version = 3");
    }
    const std::string before = GetParam() == Engine::Sqlite ? fileBytes(archive) : "";
    Outcome r = zarnctl({"archive", "due", "--before", "2030-01-01", "--archive", archive});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("has schema version 3, older than this program's " +
                                 std::to_string(zarn::archive::Archive::SchemaVersion)));
    EXPECT_THAT(r.err, HasSubstr("zarnctl archive upgrade"));
    EXPECT_EQ(GetParam() == Engine::Sqlite ? fileBytes(archive) : "", before);
    r = zarnctl({"archive", "upgrade", "--archive", archive});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("schema version " +
                                 std::to_string(zarn::archive::Archive::SchemaVersion)));
    r = zarnctl({"archive", "due", "--before", "2030-01-01", "--json", "--archive", archive});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["due"].size(), 1u);
    EXPECT_EQ(j["due"][0]["next_test"], "2027-03-01");
    EXPECT_EQ(j["due"][0]["protocol_number"], "P-9");
}

// The lines of an SVG picture as QSvgGenerator writes them: each polyline with the stroke of
// the group it is in.
struct SvgLine {
    std::string stroke;
    bool dashed = false;
    std::vector<std::pair<double, double>> points;
};
std::vector<SvgLine> svgLines(const std::string& svg) {
    std::vector<SvgLine> out;
    std::string stroke;
    bool dashed = false;
    auto attribute = [](const std::string& element, const std::string& name) {
        const size_t at = element.find(" " + name + "=\"");
        if (at == std::string::npos)
            return std::string();
        const size_t from = at + name.size() + 3;
        return element.substr(from, element.find('"', from) - from);
    };
    for (size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        const std::string element = svg.substr(at, svg.find('>', at) - at);
        if (element.starts_with("<g ")) {
            stroke = attribute(element, "stroke");
            dashed = !attribute(element, "stroke-dasharray").empty();
        } else if (element.starts_with("<polyline ")) {
            SvgLine line{stroke, dashed, {}};
            std::istringstream points(attribute(element, "points"));
            double x = 0, y = 0;
            char comma = 0;
            while (points >> x >> comma >> y)
                line.points.emplace_back(x, y);
            out.push_back(std::move(line));
        }
    }
    return out;
}

// --plot carries a drifting circuit's line on, dotted, from its latest value to its limit on
// the day the fit reaches it, the last day of the date axis.
TEST_P(ZarnctlArchive, PlotCarriesADriftOnToItsLimit) {
    const std::string archive = newArchive();
    siteArchived(archive, 4);
    const std::string out = dir_.file("kitchen.svg");
    const Outcome r = zarnctl({"archive", "trend", "--archive", archive, "--site", "marje",
                               "--column", "Riso", "--circuit", "kitchen sockets", "--plot", out});
    ASSERT_EQ(r.status, 1) << r.err;
    // The circuit's own colour, the first of the palette, warned or not.
    const std::string colour = "#1f5ab4";
    const SvgLine* values = nullptr;
    const SvgLine* limit = nullptr;
    std::vector<const SvgLine*> dotted;
    const std::vector<SvgLine> lines = svgLines(fileBytes(out));
    for (const SvgLine& l : lines) {
        if (l.stroke != colour)
            continue;
        const bool level = std::all_of(l.points.begin(), l.points.end(), [&l](const auto& p) {
            return p.second == l.points[0].second;
        });
        if (!l.dashed && l.points.size() == 4)
            values = &l;
        else if (l.dashed && level)
            limit = &l;
        else if (l.dashed)
            dotted.push_back(&l);
    }
    ASSERT_TRUE(values && limit) << fileBytes(out);
    ASSERT_EQ(dotted.size(), 1u) << fileBytes(out);
    ASSERT_EQ(dotted[0]->points.size(), 2u);
    EXPECT_EQ(dotted[0]->points[0], values->points.back());
    EXPECT_NEAR(dotted[0]->points[1].second, limit->points[0].second, 0.5);
    // Later than the latest inspection, where the limit's line ends.
    EXPECT_GT(dotted[0]->points[1].first, limit->points.back().first + 10);
}

// trend: a site's circuits across four inspections as a table, JSON and CSV, the warnings
// with exit status 1, a circuit picked by name without any, and the charts written whole.
TEST_P(ZarnctlArchive, TrendShowsEachCircuitAcrossTheInspections) {
    const std::string archive = newArchive();
    siteArchived(archive, 4);
    const std::vector<std::string> trend = {"archive", "trend",  "--archive",
                                            archive,   "--site", "\xC5\xA1MARJE"};
    auto with = [&trend](std::vector<std::string> more) {
        more.insert(more.begin(), trend.begin(), trend.end());
        return more;
    };

    Outcome r = zarnctl(trend);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(r.out, HasSubstr("2019-05-02  2021-05-03  2023-05-02  2025-05-05"));
    EXPECT_THAT(r.out, HasSubstr("1 Kitchen sockets  250         40          6           2\n"));
    EXPECT_THAT(r.out, HasSubstr("4 Garage           -           -           500         480\n"));
    EXPECT_THAT(r.out, HasSubstr("205 *"));
    EXPECT_THAT(r.out, HasSubstr("Trend: DB / 1 Kitchen sockets: Riso 250, 40, 6, 2 M\xCE\xA9"));
    EXPECT_THAT(r.out, HasSubstr("Trend: DB / 2 Lights: Zloop went from 0.8"));
    EXPECT_THAT(r.out, HasSubstr("\n2 warnings\n"));

    r = zarnctl(with({"--circuit", "bath"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\n0 warnings\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("Kitchen")));
    // A board or circuit the site lacks (mistyped) is refused, never "0 warnings".
    for (const auto& [option, value] :
         {std::pair{"--circuit", "kitchn sockets"}, {"--board", "9"}, {"--circuit", "01"}}) {
        r = zarnctl(with({option, value}));
        EXPECT_EQ(r.status, 2) << value;
        EXPECT_THAT(r.err, HasSubstr("no circuit of the site")) << value;
        EXPECT_EQ(r.out, "") << value;
    }
    // A column the site never measured is a table without warnings.
    r = zarnctl(with({"--column", "Ipsc", "--circuit", "1"}));
    EXPECT_EQ(r.status, 0) << r.err;

    r = zarnctl(with({"--json"}));
    ASSERT_EQ(r.status, 1) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["site"], zarn::test::HistorySite);
    EXPECT_EQ(j["inspections"].size(), 4u);
    EXPECT_EQ(j["circuits"].size(), 8u);
    ASSERT_EQ(j["warnings"].size(), 2u);
    EXPECT_EQ(j["warnings"][0]["kind"], "drift");
    EXPECT_EQ(j["warnings"][0]["values"].size(), 4u);
    EXPECT_EQ(j["warnings"][0]["next_test_assumed"], false);
    EXPECT_EQ(j["warnings"][1]["kind"], "step");
    EXPECT_EQ(j["warnings"][1]["previous"]["value"], 0.8);

    // The cells as the table shows them, marks included.
    r = zarnctl(with({"--csv", "--column", "zloop", "--board", "DB"}));
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "column,unit,board_number,board,circuit_number,circuit,2019-05-02,2021-05-03,"
                     "2023-05-02,2025-05-05\r\n"
                     "Zloop,\xCE\xA9,1,DB,1,Kitchen sockets,0.5,0.5,0.5,0.5\r\n"
                     "Zloop,\xCE\xA9,1,DB,2,Lights,0.8,0.8,0.8,1.3\r\n"
                     "Zloop,\xCE\xA9,1,DB,4,Garage,,,0.6,0.6\r\n"
                     "Zloop,\xCE\xA9,1,DB,5,Bath,0.4,0.4,0.4,0.4 *\r\n");

    // The charts, each written whole over what was there.
    for (const auto& [name, magic] : {std::pair{"chart.svg", std::string("<?xml")},
                                      {"chart.PNG", std::string("\x89PNG")},
                                      {"chart.pdf", std::string("%PDF")}}) {
        const std::string out = dir_.write(name, "earlier");
        r = zarnctl(with({"--plot", out}));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(fileBytes(out).substr(0, magic.size()), magic) << name;
    }
    // Never over the archive it reads.
    if (GetParam() == Engine::Sqlite) {
        const std::string before = fileBytes(archive);
        r = zarnctl(with({"--plot", archive + ".svg"}));
        EXPECT_EQ(r.status, 1) << r.err;
        r = zarnctl(
            {"archive", "trend", "--archive", archive, "--site", "marje", "--plot", archive});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(fileBytes(archive), before);
    }
    // A chart that cannot be written leaves nothing, and says why.
    r = zarnctl(with({"--plot", dir_.file("missing/chart.svg")}));
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("zarnctl archive trend: "));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("missing")));

    // A site that is not there, and one text that several sites contain.
    r = zarnctl({"archive", "trend", "--archive", archive, "--site", "Nowhere"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("has a test site containing \"Nowhere\""));
    ASSERT_EQ(zarnctl({"archive", "add", "--archive", archive,
                       dir_.write("other.zrn", zarn::test::sampleFileBytes("marje", 4))})
                  .status,
              0);
    r = zarnctl({"archive", "trend", "--archive", archive, "--site", "marje"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("2 sites contain \"marje\"; give more of the one meant:"));
    EXPECT_EQ(zarnctl(trend).status, 1);
}

// trend takes a site as the table shows it (its lines joined by " / ") and a board or circuit
// by its name ignoring case by Unicode's rules, as the site's name is: one row per way of
// naming, each picking the site of two lines though a site of three lines begins with them.
TEST_P(ZarnctlArchive, TrendTakesSiteAndCircuitAsShown) {
    const std::string archive = newArchive();
    const auto withSite = [](const std::string& bytes, const std::vector<std::string>& lines) {
        zarn::test::TestDocument doc;
        EXPECT_TRUE(doc.read(bytes).opened);
        const zarn::PrintoutHeading::Text at[] = {zarn::PrintoutHeading::Site1,
                                                  zarn::PrintoutHeading::Site2,
                                                  zarn::PrintoutHeading::Site3};
        for (size_t i = 0; i < lines.size(); ++i)
            doc.heading.setText(at[i], lines[i]);
        return doc.write();
    };
    const std::string kitchen = "K\u00FCche";
    const std::string house =
        zarn::test::siteInspectionBytes("2. 5. 2023", "2. 5. 2027", {{1, kitchen, "300", "0.5"}});
    const std::string street = zarn::test::siteInspectionBytes(
        "2. 5. 2023", "2. 5. 2027", {{1, "Garage", "300", "0.5"}, {2, "Shed", "200", "0.6"}});
    ASSERT_EQ(
        zarnctl({"archive", "add", "--archive", archive,
                 dir_.write("house.zrn", withSite(house, {"House 5", "Main street"})),
                 dir_.write("street.zrn", withSite(street, {"House 5", "Main street", "Kranj"}))})
            .status,
        0);
    const struct {
        const char* name;
        std::vector<std::string> options;
    } rows[] = {
        {"SiteAsShown", {"--site", "house 5 / MAIN STREET"}},
        {"SiteAsWritten", {"--site", "House 5\nMain street"}},
        {"CircuitInCapitals", {"--site", "House 5\nMain street", "--circuit", "K\u00DCCHE"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"archive", "trend", "--archive", archive};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const Outcome r = zarnctl(args);
        EXPECT_EQ(r.status, 0) << row.name << ": " << r.err;
        EXPECT_THAT(r.out, HasSubstr("Site: House 5 / Main street\n")) << row.name;
        EXPECT_THAT(r.out, HasSubstr("1 " + kitchen)) << row.name;
    }
    // A text of both sites' lines still asks which one is meant.
    const Outcome r = zarnctl({"archive", "trend", "--archive", archive, "--site", "5 / main"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("2 sites contain \"5 / main\"; give more of the one meant:\n"
                                 "  House 5 / Main street\n  House 5 / Main street / Kranj\n"));
}

// The inspection report with --history ends with a page per board of the circuits' history;
// --history without --with-results and a missing archive asked for are refused.
TEST_P(ZarnctlArchive, ProtocolReportWithHistoryAddsItsPages) {
    const std::string archive = newArchive();
    const std::vector<std::string> paths = siteArchived(archive, 3);
    // Pages of a PDF as Qt writes them: one page object each.
    const auto pages = [this](const std::string& name) {
        std::ifstream in(dir_.file(name), std::ios::binary);
        const std::string pdf((std::istreambuf_iterator<char>(in)), {});
        int n = 0;
        for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
             at = pdf.find("/Type /Page", at + 1))
            n += pdf.compare(at, 12, "/Type /Pages") != 0;
        return n;
    };
    Outcome r =
        zarnctl({"protocol", "report", paths[3], "--with-results", "-o", dir_.file("without.pdf")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = zarnctl({"protocol", "report", paths[3], "--with-results", "--history", "--archive",
                 archive, "-o", dir_.file("with.pdf")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pages("with.pdf"), pages("without.pdf") + 1);
    r = zarnctl({"protocol", "report", paths[3], "--history", "-o", dir_.file("x.pdf")});
    EXPECT_EQ(r.status, 2);
    r = zarnctl({"protocol", "report", paths[3], "--with-results", "--history", "--archive",
                 dir_.file("none.sqlite"), "-o", dir_.file("x.pdf")});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("x.pdf")));
}

// protocol check --history: the trend warnings of the file's site beside the checks, the file
// the latest inspection though it is not archived yet.
TEST_P(ZarnctlArchive, ProtocolCheckWarnsOfTheTrendOfTheFilesSite) {
    const std::string archive = newArchive();
    const std::vector<std::string> paths = siteArchived(archive, 3);

    Outcome r = zarnctl({"protocol", "check", paths[3], "--history", archive});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Trend: DB / 1 Kitchen sockets: Riso 250, 40, 6, 2 M\xCE\xA9"));
    EXPECT_THAT(r.out, HasSubstr("0 findings, 2 trend warnings\n"));
    r = zarnctl({"protocol", "check", paths[3], "--json", "--history=" + archive});
    ASSERT_EQ(r.status, 1) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["trend"].size(), 2u);
    EXPECT_EQ(j["trend"][0]["kind"], "drift");
    EXPECT_EQ(j["trend"][1]["kind"], "step");
    // Without its history the file has nothing to say; two inspections are no trend.
    r = zarnctl({"protocol", "check", paths[3]});
    EXPECT_THAT(r.out, Not(HasSubstr("trend")));
    const std::string first = newArchive("first");
    ASSERT_EQ(zarnctl({"archive", "add", "--archive", first, paths[0]}).status, 0);
    r = zarnctl({"protocol", "check", paths[1], "--history", first});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("0 findings, 0 trend warnings\n"));
    // The file archived is counted once.
    ASSERT_EQ(zarnctl({"archive", "add", "--archive", archive, paths[3]}).status, 0);
    r = zarnctl({"protocol", "check", paths[3], "--json", "--history", archive});
    EXPECT_EQ(nlohmann::json::parse(r.out)["trend"][0]["values"].size(), 4u);

    r = zarnctl({"protocol", "check", paths[3], "--history", dir_.file("none.sqlite")});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("no archive exists at"));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("none.sqlite")));
    r = zarnctl({"protocol", "check", paths[3], "--history="});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("--history needs an archive"));
}

// A file without a test date is dated by its file's time as the archive dates it, in any time
// zone: checked beside its archived copy of that day (as received, before it was corrected) it
// gives way to nothing of another day. Near midnight in Ljubljana the local day is the next.
TEST_P(ZarnctlArchive, ProtocolCheckDatesAFileWithoutTestDateAsTheArchiveDoes) {
    const std::string archive = newArchive();
    const auto undated = [this](const std::string& name, const char* riso, time_t modified) {
        const std::string path = dir_.write(
            name, zarn::test::siteInspectionBytes("", "1. 6. 2029", {{1, "Kitchen", riso, "0.5"}}));
        const timeval times[2] = {{modified, 0}, {modified, 0}};
        EXPECT_EQ(::utimes(path.c_str(), times), 0);
        return path;
    };
    const time_t lateAtNight = 1748820600; // 2025-06-01 23:30 UTC, 2 June 01:30 in Ljubljana
    const std::vector<std::string> files = {undated("y2019.zrn", "250", 1559390400),
                                            undated("y2021.zrn", "40", 1622548800),
                                            undated("y2025.zrn", "6", lateAtNight)};
    const std::string corrected = undated("y2025-corrected.zrn", "7", lateAtNight);
    std::vector<std::string> add = {"archive", "add", "--archive", archive};
    add.insert(add.end(), files.begin(), files.end());
    ASSERT_EQ(zarnctl(add).status, 0);
    const char* zone = std::getenv("TZ");
    const std::optional<std::string> before =
        zone ? std::optional<std::string>(zone) : std::nullopt;
    ::setenv("TZ", "Europe/Ljubljana", 1);
    const Outcome r = zarnctl({"protocol", "check", corrected, "--json", "--history", archive});
    if (before)
        ::setenv("TZ", before->c_str(), 1);
    else
        ::unsetenv("TZ");
    ASSERT_EQ(r.status, 1) << r.err;
    const auto trend = nlohmann::json::parse(r.out)["trend"];
    ASSERT_EQ(trend.size(), 1u) << r.out;
    EXPECT_EQ(trend[0]["kind"], "drift");
    ASSERT_EQ(trend[0]["values"].size(), 3u) << r.out;
    EXPECT_EQ(trend[0]["values"][2]["date"], "2025-06-01");
    EXPECT_EQ(trend[0]["values"][2]["value"], 7);
}

INSTANTIATE_TEST_SUITE_P(Engines, ZarnctlArchive, testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) {
                             return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
                         });

// Read commands open an SQLite file read-only: a database of another program and an empty
// file are refused byte for byte as they were, and sync's source the same.
TEST(ZarnctlArchiveFiles, ReadCommandsLeaveFilesOfOtherProgramsUntouched) {
    zarn::test::TempDir dir("zarnctl-archive");
    const std::string other = dir.file("other.sqlite");
    zarn::archive::openSqlite(other, 200, zarn::archive::SqliteOpen::Create)
        ->exec("CREATE TABLE notes (body TEXT)");
    const std::string zero = dir.write("zero.sqlite", "");
    for (const std::string& file : {other, zero}) {
        const std::string before = fileBytes(file);
        const std::vector<std::vector<std::string>> calls = {
            {"archive", "list", "--archive", file},
            {"archive", "show", "1", "--archive", file},
            {"archive", "get", "1", "-o", dir.file("got.zrn"), "--archive", file},
            {"archive", "history", "x", "--archive", file},
            {"archive", "failures", "--archive", file},
            {"archive", "due", "--archive", file},
            {"archive", "sync", "--from", file, "--to", dir.file("target.sqlite")},
            {"diff", "archive:1", "archive:1"},
        };
        ::setenv("ZARN_ARCHIVE", file.c_str(), 1);
        for (const auto& call : calls) {
            const Outcome r = zarnctl(call);
            EXPECT_NE(r.status, 0) << call[1];
            EXPECT_THAT(r.err, HasSubstr(file + " is not a zarn archive")) << call[1];
            EXPECT_EQ(fileBytes(file), before) << call[1];
        }
        ::unsetenv("ZARN_ARCHIVE");
        EXPECT_FALSE(std::filesystem::exists(dir.file("got.zrn")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("target.sqlite")));
        EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
    }
}

// Another program's database in WAL mode, made by its own connection: after every read
// command (and the writers, which refuse it too) its folder holds exactly what it held, with
// that program's connection open and after it closed. A -wal or -shm file of ours would lock
// its owner out of a shared folder.
TEST(ZarnctlArchiveFiles, CommandsLeaveNoSideFilesBesideAWalDatabaseOfAnotherProgram) {
    zarn::test::TempDir dir("zarnctl-archive"), elsewhere("zarnctl-out");
    const std::string other = dir.file("other.sqlite");
    auto owner = zarn::archive::openSqlite(other, 200, zarn::archive::SqliteOpen::Create);
    owner->exec("PRAGMA journal_mode = WAL");
    owner->exec("CREATE TABLE notes (body TEXT)");
    owner->exec("INSERT INTO notes VALUES ('x')");
    auto folder = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    };
    const std::vector<std::vector<std::string>> calls = {
        {"archive", "list", "--archive", other},
        {"archive", "show", "1", "--archive", other},
        {"archive", "get", "1", "-o", elsewhere.file("got.zrn"), "--archive", other},
        {"archive", "history", "x", "--archive", other},
        {"archive", "failures", "--archive", other},
        {"archive", "due", "--archive", other},
        {"archive", "sync", "--from", other, "--to", elsewhere.file("target.sqlite")},
        {"diff", "archive:1", "archive:1"},
        {"archive", "add", Samples + "rich.zrn", "--archive", other},
        {"archive", "upgrade", "--archive", other},
    };
    for (const bool ownerOpen : {true, false}) {
        if (!ownerOpen)
            owner.reset();
        const auto before = folder();
        for (const auto& call : calls) {
            const Outcome r = zarnctl(call, "", other);
            EXPECT_NE(r.status, 0) << call[1];
            EXPECT_THAT(r.err, HasSubstr("it is left as it is")) << call[1];
            EXPECT_EQ(folder(), before) << call[1] << (ownerOpen ? ", owner open" : "");
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

// An archive of an earlier version that this user cannot write: list says at once that it is
// older and that this user cannot bring it up; add fails saying why; the file stays as it was.
TEST(ZarnctlArchiveFiles, AnOlderArchiveThisUserCannotWriteSaysBothAtOnce) {
    zarn::test::TempDir dir("zarnctl-archive");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string archive = dir.file("old.sqlite");
    ASSERT_EQ(zarnctl({"archive", "add", "--archive", archive, Samples + "rich.zrn"}).status, 0);
    zarn::archive::openSqlite(archive, 200, zarn::archive::SqliteOpen::Write)
        ->exec("UPDATE zarn_schema SET version = 3");
    std::filesystem::permissions(archive, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read);
    const std::string before = fileBytes(archive);
    Outcome r = zarnctl({"archive", "list", "--archive", archive}, "", std::nullopt, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("older than this program's"));
    EXPECT_THAT(r.err, HasSubstr("this user cannot write the file or its folder"));
    EXPECT_THAT(r.err, Not(HasSubstr("adding to it brings it up to date")));
    r = zarnctl({"archive", "add", "--archive", archive,
                 dir.write("n.zrn", zarn::test::sampleFileBytes("n", 4))},
                "", std::nullopt, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("could not be brought up to version"));
    EXPECT_EQ(fileBytes(archive), before);
}

// A newline in an archived file's name keeps the text list at one line per inspection: it is
// shown escaped, as on every line that shows a name.
TEST(ZarnctlArchiveFiles, AFileNameWithANewlineKeepsTheListOneLineEach) {
    zarn::test::TempDir dir("zarnctl-archive");
    const std::string file = dir.write("two\nlines.zrn", zarn::test::sampleFileBytes("n", 4));
    const std::string archive = dir.file("a.sqlite");
    ASSERT_EQ(zarnctl({"archive", "add", file, "--archive", archive}).status, 0);
    const Outcome r = zarnctl({"archive", "list", "--archive", archive});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    EXPECT_THAT(r.out, HasSubstr("(two\\x0Alines.zrn)"));
    const Outcome show = zarnctl({"archive", "show", "1", "--archive", archive});
    EXPECT_THAT(show.out, HasSubstr("File:      two\\x0Alines.zrn\n"));
}

// A mistyped archive location, in every command that takes one (--archive, sync's --from and
// --to, receive --archive-add, $ZARN_ARCHIVE for diff): no message shows the password, and
// nothing is made in the current folder, least of all an SQLite file named after the URL.
struct Typo {
    const char* name;
    std::string location;
};

class ZarnctlArchiveTypos : public testing::TestWithParam<Typo> {};

TEST_P(ZarnctlArchiveTypos, ShowNoPasswordAndMakeNoFile) {
    const zarn::test::TempDir dir("zarnctl-typo"), cwd("zarnctl-cwd");
    const std::string& typo = GetParam().location;
    const std::string source = dir.file("source.sqlite");
    ASSERT_EQ(zarnctl({"archive", "add", "--archive", source, Samples + "rich.zrn"}).status, 0);
    const std::vector<std::vector<std::string>> calls = {
        {"archive", "add", Samples + "rich.zrn", "--archive", typo},
        {"archive", "add", Samples + "rich.zrn", "--archive=" + typo},
        {"archive", "list", "--archive", typo},
        {"archive", "show", "1", "--archive", typo},
        {"archive", "get", "1", "-o", "got.zrn", "--archive", typo},
        {"archive", "history", "x", "--archive", typo},
        {"archive", "failures", "--archive", typo},
        {"archive", "due", "--archive", typo},
        {"archive", "upgrade", "--archive", typo},
        {"archive", "trend", "--site", "x", "--archive", typo},
        {"archive", "sync", "--from", typo, "--to", "target.sqlite"},
        {"archive", "sync", "--from", source, "--to", typo},
        {"receive", "--port", "/nonexistent/tty", "-o", "received.zrn", "--archive-add",
         "--archive", typo},
        {"diff", "archive:1", "archive:1"},
        {"archive", "list"},
    };
    for (const auto& call : calls) {
        const Outcome r = zarnctl(call, cwd.path(), typo);
        const std::string what = call[0] + " " + call[1];
        EXPECT_NE(r.status, 0) << what;
        EXPECT_THAT(r.out + r.err, Not(HasSubstr("Sesam3x"))) << what;
        EXPECT_TRUE(std::filesystem::is_empty(cwd.path())) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locations, ZarnctlArchiveTypos,
    testing::Values(
        Typo{"SchemeMisspelt", "postgresq://zarn:Sesam3x@127.0.0.1:1/db"},
        Typo{"SchemeInCapitals", "PostgreSQL://zarn:Sesam3x@/db?host=/nonexistent&port=1"},
        Typo{"OneSlash", "postgresql:/zarn:Sesam3x@localhost/db"},
        Typo{"NoSlashes", "postgresql:zarn:Sesam3x@host"},
        Typo{"UrlAsDatabaseName", "dbname=postgresql://zarn:Sesam3x@/db host=/nonexistent port=1"},
        Typo{"SqliteAsUrl", "sqlite://zarn:Sesam3x@host/x.sqlite"},
        Typo{"NoScheme", "zarn:Sesam3x@host/db"},
        Typo{"PasswordKeyMisspelt", "host=/nonexistent port=1 pasword=Sesam3x"},
        Typo{"PasswordParameterMisspelt",
             "postgresql://zarn@/db?host=/nonexistent&port=1&passwd=Sesam3x"},
        Typo{"NoHostAfterThePassword", "postgresql://zarn:Sesam3x"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCall {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
};

class ZarnctlArchiveArguments : public testing::TestWithParam<BadCall> {};

TEST_P(ZarnctlArchiveArguments, AreRefusedClearly) {
    const zarn::test::TempDir dir("zarnctl-args");
    auto args = GetParam().args;
    for (auto& a : args)
        if (a == "@ARCHIVE")
            a = dir.file("a.sqlite");
        else if (a == "@DIR")
            a = dir.path();
    const Outcome r = zarnctl(args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_THAT(r.err, HasSubstr(GetParam().says));
    EXPECT_THAT(r.err + r.out, Not(HasSubstr("s3cret")));
    // A refusal is short, and quotes what it was given without a byte that moves the cursor.
    EXPECT_LT(r.err.size(), 2000u);
    EXPECT_FALSE(std::any_of(r.err.begin(), r.err.end(), [](char c) {
        return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f;
    })) << r.err;
    // A refused call leaves no archive behind, and a connection string is no file name.
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.sqlite")));
    for (const auto& a : args)
        if (a.find("password") != std::string::npos) {
            EXPECT_FALSE(std::filesystem::exists(a)) << a;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ZarnctlArchiveArguments,
    testing::Values(
        BadCall{"NoSubcommand", {"archive"}, 2, "expected a subcommand"},
        BadCall{"UnknownSubcommand", {"archive", "frob"}, 2, "unknown subcommand"},
        BadCall{"BadDate",
                {"archive", "list", "--since", "2026-13-01", "--archive", "@ARCHIVE"},
                2,
                "there is no date"},
        BadCall{"DayTheMonthLacks",
                {"archive", "list", "--since", "2026-02-29", "--archive", "@ARCHIVE"},
                2,
                "there is no date"},
        BadCall{"GarbageDate", {"archive", "list", "--until", "yesterday"}, 2, "takes a date"},
        BadCall{"DueGarbageBefore",
                {"archive", "due", "--before", "soon", "--archive", "@ARCHIVE"},
                2,
                "--before takes a day such as 2027-03-01, 1.3.2027 or 1. 3. 2027, without a time, "
                "not \"soon\""},
        BadCall{"DueDayTheMonthLacks",
                {"archive", "due", "--before", "30.2.2027", "--archive", "@ARCHIVE"},
                2,
                "--before takes a day"},
        BadCall{"DueTwoDigitYear",
                {"archive", "due", "--before", "1.3.27", "--archive", "@ARCHIVE"},
                2,
                "--before takes a day"},
        BadCall{"DueEmptyBefore",
                {"archive", "due", "--before=", "--archive", "@ARCHIVE"},
                2,
                "--before takes a day"},
        // Below the length no argument may exceed (4096 bytes), the day's refusal quotes it.
        BadCall{"DueLongBefore",
                {"archive", "due", "--before", std::string(4000, '1'), "--archive", "@ARCHIVE"},
                2,
                "--before takes a day"},
        // An empty --archive is no archive, not the default one.
        BadCall{"EmptyArchive",
                {"archive", "add", "@ARCHIVE", "--archive", ""},
                2,
                "--archive needs an archive"},
        BadCall{"DueArgument",
                {"archive", "due", "x", "--archive", "@ARCHIVE"},
                2,
                "unexpected argument x"},
        BadCall{"DueOfNoArchive",
                {"archive", "due", "--archive", "@ARCHIVE"},
                1,
                "no archive exists at "},
        BadCall{"IdNotANumber", {"archive", "show", "1x", "--archive", "@ARCHIVE"}, 2, "ID"},
        BadCall{
            "IdZero", {"archive", "get", "0", "-o", "/tmp/x", "--archive", "@ARCHIVE"}, 2, "ID"},
        BadCall{"GetWithoutOutput", {"archive", "get", "1", "--archive", "@ARCHIVE"}, 2, "-o"},
        BadCall{"AddNothing", {"archive", "add", "--archive", "@ARCHIVE"}, 2, "FILE"},
        BadCall{"AddMissingFile",
                {"archive", "add", "/nonexistent.zrn", "--archive", "@ARCHIVE"},
                1,
                "cannot read /nonexistent.zrn"},
        BadCall{"SyncWithoutTarget", {"archive", "sync", "--from", "x.sqlite"}, 2, "--to"},
        BadCall{"EmptySite",
                {"archive", "list", "--site=", "--archive", "@ARCHIVE"},
                2,
                "needs a text"},
        BadCall{
            "ServerUnreachable",
            {"archive", "list", "--archive", "postgresql://u:s3cret@/db?host=/nonexistent&port=1"},
            1,
            "postgresql://u:***@/db"},
        BadCall{"ListOfNoArchive",
                {"archive", "list", "--archive", "@ARCHIVE"},
                1,
                "no archive exists at "},
        BadCall{"AddIntoAMissingFolder",
                {"archive", "add", Samples + "rich.zrn", "--archive", "/proc/zarn/archive.sqlite"},
                1,
                "the folder of the archive /proc/zarn/archive.sqlite does not exist"},
        BadCall{"UnknownScheme",
                {"archive", "list", "--archive", "sqlit://x.sqlite"},
                1,
                "sqlit://x.sqlite is neither a file nor a PostgreSQL server: zarn knows no "
                "scheme \"sqlit:\""},
        BadCall{"ArchiveIsAFolder",
                {"archive", "list", "--archive", "@DIR"},
                1,
                "is a folder, not a file: name a file in it, such as "},
        BadCall{"AddToAFolder",
                {"archive", "add", Samples + "rich.zrn", "--archive", "@DIR"},
                1,
                "is a folder, not a file"},
        BadCall{"AddToADevice",
                {"archive", "add", Samples + "rich.zrn", "--archive", "/dev/null"},
                1,
                "the archive /dev/null is not a regular file"},
        BadCall{"TrendWithoutSite", {"archive", "trend", "--archive", "@ARCHIVE"}, 2, "--site"},
        BadCall{"TrendEmptySite",
                {"archive", "trend", "--site=", "--archive", "@ARCHIVE"},
                2,
                "--site needs a text"},
        BadCall{"TrendSiteNotUtf8",
                {"archive", "trend", "--site", "\xff\x1b[2J", "--archive", "@ARCHIVE"},
                2,
                "UTF-8"},
        BadCall{"TrendSiteTwice",
                {"archive", "trend", "--site", "a", "--site=b", "--archive", "@ARCHIVE"},
                2,
                "option --site is given more than once"},
        BadCall{"TrendUnknownColumn",
                {"archive", "trend", "--site", "a", "--column", "Rx", "--archive", "@ARCHIVE"},
                2,
                "--column takes one of Riso, RLOW, Zloop, Ipsc, tdelta (t\xCE\x94), not \"Rx\""},
        BadCall{"TrendJsonAndCsv",
                {"archive", "trend", "--site", "a", "--json", "--csv", "--archive", "@ARCHIVE"},
                2,
                "give --json or --csv, not both"},
        BadCall{"TrendPlotOfAnotherKind",
                {"archive", "trend", "--site", "a", "--plot", "chart.gif", "--archive", "@ARCHIVE"},
                2,
                "--plot writes an .svg, .png or .pdf file, not \"chart.gif\""},
        BadCall{"TrendPlotWithoutName",
                {"archive", "trend", "--site", "a", "--archive", "@ARCHIVE", "--plot"},
                2,
                "--plot"},
        BadCall{"TrendArgument",
                {"archive", "trend", "x", "--site", "a", "--archive", "@ARCHIVE"},
                2,
                "unexpected argument x"},
        BadCall{
            "TrendUnknownOption",
            {"archive", "trend", "--site", "a", "--since", "2020-01-01", "--archive", "@ARCHIVE"},
            2,
            "--since"},
        BadCall{"TrendOfNoArchive",
                {"archive", "trend", "--site", "a", "--archive", "@ARCHIVE"},
                2,
                "no archive exists at "},
        BadCall{"DueWithATime",
                {"archive", "due", "--before", "2027-03-01T10:00", "--archive", "@ARCHIVE"},
                2,
                "--before takes a day such as 2027-03-01, 1.3.2027 or 1. 3. 2027, without a "
                "time, not \"2027-03-01T10:00\""},
        BadCall{"DueHugeBefore",
                {"archive", "due", "--before", std::string(100000, '7'), "--archive", "@ARCHIVE"},
                2,
                "... (100000 bytes)"},
        BadCall{"DueBeforeWithControls",
                {"archive", "due", "--before", "\x1b[2J\r1.3.2027\xff", "--archive", "@ARCHIVE"},
                2,
                "not \"\\x1B[2J\\x0D1.3.2027\\xFF\""},
        BadCall{"SinceWithControls",
                {"archive", "list", "--since", "\x1b]0;x\x07", "--archive", "@ARCHIVE"},
                2,
                "not \"\\x1B]0;x\\x07\""},
        BadCall{"ConnectionString",
                {"archive", "add", Samples + "rich.zrn", "--archive",
                 "dbname=x password=s3cret host=/nonexistent port=1"},
                1,
                "cannot connect to the archive dbname=x password=*** host=/nonexistent"},
        BadCall{"MalformedConnectionString",
                {"archive", "list", "--archive", "dbname=x password='s3cret"},
                1,
                "dbname=x password=***"},
        BadCall{"PasswordWithASlash",
                {"archive", "list", "--archive",
                 "postgresql://u:s3cret/x@/db?host=/nonexistent&port=1"},
                1,
                "postgresql://u:***@/db"},
        BadCall{"PasswordWithAQuestionMark",
                {"archive", "list", "--archive", "postgresql://u:s3cret?x@/db?host=/nonexistent"},
                1,
                "postgresql://u:***@/db"},
        BadCall{"PasswordWithABadPercent",
                {"archive", "list", "--archive", "postgresql://u:s3cret%zz@/db"},
                1,
                "postgresql://u:***@/db"},
        BadCall{"PasswordWithPercentZero",
                {"archive", "list", "--archive", "postgresql://u:s3cret%00@/db"},
                1,
                "postgresql://u:***@/db"},
        BadCall{"PasswordWithTwoAts",
                {"archive", "list", "--archive", "postgresql://u:s3cret@x@/db?host=/nonexistent"},
                1,
                "postgresql://u:***@/db"},
        BadCall{"SearchTextTooLong",
                {"archive", "list", "--site", std::string(1001, 'x'), "--archive", "@ARCHIVE"},
                2,
                "--site: a search text may be at most 1000 bytes long"},
        BadCall{"SearchTextNotUtf8",
                {"archive", "list", "--operator", "\xff\xfe", "--archive", "@ARCHIVE"},
                2,
                "--operator: a search text must be UTF-8 text"},
        BadCall{"HistoryTextNotUtf8",
                {"archive", "history", "\xc5", "--archive", "@ARCHIVE"},
                2,
                "a search text must be UTF-8 text"},
        BadCall{"UpgradeOfNoArchive",
                {"archive", "upgrade", "--archive", "@ARCHIVE"},
                1,
                "no archive exists at "},
        BadCall{"SqliteWithoutFile",
                {"archive", "add", "--archive", "sqlite:", Samples + "rich.zrn"},
                1,
                "the archive names no file"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
