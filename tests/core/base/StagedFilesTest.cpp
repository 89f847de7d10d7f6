// SPDX-License-Identifier: GPL-3.0-or-later
// Files replaced together: targets change only on commit, all of them, and nothing is left
// behind either way.
#include "core/base/StagedFiles.h"

#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarn {
namespace {

std::set<std::string> names(const std::filesystem::path& dir) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.insert(e.path().filename().string());
    return out;
}

// The folder before: a.txt and b.txt of an earlier run, other.txt of somebody else.
struct Folder {
    Folder() {
        dir.write("a.txt", "old a");
        dir.write("b.txt", "old b");
        dir.write("other.txt", "keep");
        ::chmod(dir.file("a.txt").c_str(), 0640);
    }
    test::TempDir dir{"staged"};
};

TEST(StagedFiles, CommitReplacesEveryTargetAndLeavesOtherFilesAlone) {
    Folder f;
    {
        StagedFiles staged(f.dir.path().string());
        ASSERT_TRUE(writeFileAtomically(staged.stage("a.txt"), "new a").ok);
        ASSERT_TRUE(writeFileAtomically(staged.stage("b.txt"), "new b").ok);
        ASSERT_TRUE(writeFileAtomically(staged.stage("c.txt"), "new c").ok);
        // Nothing has changed yet.
        EXPECT_EQ(f.dir.read("a.txt"), "old a");
        EXPECT_FALSE(std::filesystem::exists(staged.target("c.txt")));
        const WriteResult done = staged.commit();
        ASSERT_TRUE(done.ok) << done.message;
    }
    EXPECT_EQ(names(f.dir.path()), (std::set<std::string>{"a.txt", "b.txt", "c.txt", "other.txt"}));
    EXPECT_EQ(f.dir.read("a.txt"), "new a");
    EXPECT_EQ(f.dir.read("b.txt"), "new b");
    EXPECT_EQ(f.dir.read("c.txt"), "new c");
    EXPECT_EQ(f.dir.read("other.txt"), "keep");
    struct stat st {};
    ASSERT_EQ(::stat(f.dir.file("a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(StagedFiles, WithoutACompleteCommitEveryTargetStaysAsItWas) {
    for (const bool tryCommit : {false, true}) {
        Folder f;
        {
            StagedFiles staged(f.dir.path().string());
            ASSERT_TRUE(writeFileAtomically(staged.stage("a.txt"), "new a").ok);
            staged.stage("b.txt"); // never written: an interrupted run
            if (tryCommit) {
                const WriteResult done = staged.commit();
                EXPECT_FALSE(done.ok);
                EXPECT_NE(done.message.find("b.txt"), std::string::npos) << done.message;
            }
        }
        EXPECT_EQ(names(f.dir.path()), (std::set<std::string>{"a.txt", "b.txt", "other.txt"}))
            << tryCommit;
        EXPECT_EQ(f.dir.read("a.txt"), "old a");
        EXPECT_EQ(f.dir.read("b.txt"), "old b");
    }
}

// A known obstacle of any target stops the commit before the first rename: check() finds it
// before anything is written, and commit() checks again.
TEST(StagedFiles, AnObstacleOfOneTargetReplacesNone) {
    Folder f;
    std::filesystem::create_directory(f.dir.file("c.txt"));
    {
        StagedFiles staged(f.dir.path().string());
        const WriteResult ahead = staged.check({"a.txt", "b.txt", "c.txt"});
        EXPECT_FALSE(ahead.ok);
        EXPECT_NE(ahead.message.find("c.txt: it is a folder"), std::string::npos) << ahead.message;
        ASSERT_TRUE(writeFileAtomically(staged.stage("a.txt"), "new a").ok);
        ASSERT_TRUE(writeFileAtomically(staged.stage("c.txt"), "new c").ok);
        const WriteResult done = staged.commit();
        EXPECT_FALSE(done.ok);
        EXPECT_NE(done.message.find("c.txt: it is a folder"), std::string::npos) << done.message;
        // A message of a writer that took the staged name names the target.
        EXPECT_EQ(staged.named("cannot write " + staged.stage("d.txt") + ": full"),
                  "cannot write " + staged.target("d.txt") + ": full");
    }
    EXPECT_EQ(names(f.dir.path()), (std::set<std::string>{"a.txt", "b.txt", "c.txt", "other.txt"}));
    EXPECT_EQ(f.dir.read("a.txt"), "old a");
    EXPECT_TRUE(std::filesystem::is_directory(f.dir.file("c.txt")));
}

// A run killed outright (SIGKILL) leaves its staged files; the next run into the folder removes
// those of processes that are gone, and leaves those of a run still going.
TEST(StagedFiles, StagedFilesOfEndedRunsAreClearedAtTheNext) {
    Folder f;
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string gone = ".a.txt." + std::to_string(ended) + ".part";
    const std::string running = ".a.txt." + std::to_string(::getppid()) + ".part";
    const std::string other = ".b.txt." + std::to_string(ended) + ".part"; // not staged below
    for (const auto& name : {gone, running, other})
        f.dir.write(name, "debris");
    {
        StagedFiles staged(f.dir.path().string());
        ASSERT_TRUE(writeFileAtomically(staged.stage("a.txt"), "new a").ok);
        EXPECT_EQ(names(f.dir.path()).count(gone), 0u);
        ASSERT_TRUE(staged.commit().ok);
    }
    EXPECT_EQ(names(f.dir.path()),
              (std::set<std::string>{"a.txt", "b.txt", "other.txt", running, other}));
}

} // namespace
} // namespace zarn
