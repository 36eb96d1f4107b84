// The shared file reader and atomic writer: what the reader refuses, and
// that a write which cannot finish leaves the old file and no new one.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "common/Files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

const char* const kTag = "filestest";

// The names in `directory` that the writer's new files carry.
std::vector<std::string> Temporaries(const std::string& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.find(std::string(".") + kTag + "-") != std::string::npos) names.push_back(name);
    }
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(0, stat(path.c_str(), &info)) << path;
    return info.st_mode & 07777;
}

TEST(ReadRegularFile, TakesRegularFilesWhole) {
    TempDir dir;
    // Line ends and bytes outside ASCII stay as they are.
    const std::string text = std::string("line one\r\nline two\n\xc3\xa9\xff", 22);
    WriteFile(dir.Path("text"), text);
    std::string read;
    std::string reason;
    ASSERT_TRUE(kxcommon::ReadRegularFile(dir.Path("text"), 64, read, reason)) << reason;
    EXPECT_EQ(read, text);
    WriteFile(dir.Path("empty"), "");
    ASSERT_TRUE(kxcommon::ReadRegularFile(dir.Path("empty"), 64, read, reason)) << reason;
    EXPECT_EQ(read, "");
}

TEST(ReadRegularFile, RefusesWhatIsNotASmallRegularFile) {
    TempDir dir;
    WriteFile(dir.Path("large"), std::string(65, 'x'));
    ASSERT_EQ(0, mkfifo(dir.Path("fifo").c_str(), 0600));
    fs::create_directory(dir.Path("folder"));
    struct Case {
        std::string path;
        std::string reason;
        // clang-format off
    } cases[] = {
        {dir.Path("large"), "larger than 64 bytes"},
        {dir.Path("folder"), "not a regular file (a directory)"},
        // Refused at once: opening it does not wait for a writer.
        {dir.Path("fifo"), "not a regular file (a FIFO)"},
        {"/dev/null", "not a regular file (a device)"},
        {dir.Path("missing"), "No such file or directory"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string text = "untouched";
        std::string reason;
        EXPECT_FALSE(kxcommon::ReadRegularFile(c.path, 64, text, reason)) << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
    }
}

TEST(ReplaceFileText, ReplacesTheTextAndKeepsTheMode) {
    TempDir dir;
    const std::string path = dir.Path("state.json");
    WriteFile(path, "old");
    chmod(path.c_str(), 0640);
    std::string reason;
    ASSERT_TRUE(kxcommon::ReplaceFileText(path, "new text", kTag, reason)) << reason;
    EXPECT_EQ(ReadFile(path), "new text");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(Temporaries(dir.Path("")), std::vector<std::string>{});

    // A new file gets the mode that the process's mask leaves.
    const mode_t mask = umask(027);
    const bool made = kxcommon::ReplaceFileText(dir.Path("fresh"), "x", kTag, reason);
    umask(mask);
    ASSERT_TRUE(made) << reason;
    EXPECT_EQ(ModeOf(dir.Path("fresh")), 0640u);
}

// Threads replacing files at once, more of them than the signal handler
// keeps names for: every file is written whole and no new file is left.
TEST(ReplaceFileText, ManyThreadsReplaceTheirFilesAtOnce) {
    TempDir dir;
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < 24; ++t) {
        threads.emplace_back([&, t] {
            const std::string path = dir.Path("file" + std::to_string(t));
            for (int i = 0; i < 20; ++i) {
                std::string reason;
                if (!kxcommon::ReplaceFileText(path, std::to_string(t) + ":" + std::to_string(i), kTag, reason))
                    ++failed;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failed.load(), 0);
    for (int t = 0; t < 24; ++t) EXPECT_EQ(ReadFile(dir.Path("file" + std::to_string(t))), std::to_string(t) + ":19");
    EXPECT_EQ(Temporaries(dir.Path("")), std::vector<std::string>{});
}

// Lets the process write files of at most `bytes`, and a write past that
// fail instead of ending the process, for its lifetime.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_DFL;
};

TEST(ReplaceFileText, AWriteThatFailsLeavesTheOldFileAndNoNewOne) {
    TempDir dir;
    fs::create_directory(dir.Path("folder"));
    const std::string old = "the old text\n";
    struct Case {
        const char* what;
        std::string path;
        bool oldFile;      // the old text is there first
        rlim_t sizeLimit;  // the largest file the process may write, or 0 for no limit
        // clang-format off
    } cases[] = {
        {"the text does not fit", dir.Path("full.json"), true, 4096},
        {"a folder stands at the path", dir.Path("folder"), false, 0},
        {"the folder is missing", dir.Path("missing/state.json"), false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        if (c.oldFile) WriteFile(c.path, old);
        std::string reason;
        bool written = false;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.sizeLimit != 0) limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
            written = kxcommon::ReplaceFileText(c.path, std::string(1 << 20, 'x'), kTag, reason);
        }
        EXPECT_FALSE(written) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
        if (c.oldFile) {
            EXPECT_EQ(ReadFile(c.path), old) << c.what;
        }
        EXPECT_EQ(Temporaries(dir.Path("")), std::vector<std::string>{}) << c.what;
    }
    EXPECT_TRUE(fs::is_directory(dir.Path("folder")));
}

TEST(FollowLinks, FindsTheFileBehindLinksAndStopsAtALoop) {
    TempDir dir;
    WriteFile(dir.Path("target"), "x");
    fs::create_symlink("target", dir.Path("one"));
    fs::create_symlink(dir.Path("one"), dir.Path("two"));
    EXPECT_EQ(fs::path(kxcommon::FollowLinks(dir.Path("two"))), fs::path(dir.Path("target")));
    EXPECT_EQ(kxcommon::FollowLinks(dir.Path("target")), dir.Path("target"));
    fs::create_symlink("loop-b", dir.Path("loop-a"));
    fs::create_symlink("loop-a", dir.Path("loop-b"));
    const std::string end = kxcommon::FollowLinks(dir.Path("loop-a"));
    EXPECT_TRUE(end == dir.Path("loop-a") || end == dir.Path("loop-b")) << end;
}

}  // namespace
