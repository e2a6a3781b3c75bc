// The file layer's test hook: which call fails, how it fails, and that a
// failed call leaves nothing open or half done.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "file_io.h"

namespace fs = std::filesystem;

namespace {

struct FileIo : ::testing::Test {
    fs::path folder;
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vornak_file_io_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        io_fail_at(0);
        fs::remove_all(folder);
    }
    std::string file(const char *name) const { return (folder / name).string(); }
};

TEST_F(FileIo, OnlyTheNthCallFromTheHookOnFailsAndTheCountRestarts) {
    const long failures = io_failures();
    io_fail_at(3);
    FILE *f = io_fopen(file("a").c_str(), "wb");   // 1
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(io_fwrite("ab", 1, 2, f), 2u);       // 2
    errno = 0;
    EXPECT_EQ(io_fwrite("cd", 1, 2, f), 0u);       // 3 fails
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(io_fwrite("ef", 1, 2, f), 2u);       // 4 succeeds again
    EXPECT_EQ(io_calls(), 4);
    EXPECT_EQ(io_failures(), failures + 1);
    io_fail_at(0);
    EXPECT_EQ(io_calls(), 0);
    EXPECT_EQ(io_fclose(f), 0);
    EXPECT_EQ(io_calls(), 1);
    EXPECT_EQ(io_failures(), failures + 1);
}

// The error a failed stream call leaves shows through io_ferror, as a real
// write error does, until the stream is closed or its error cleared.
TEST_F(FileIo, AFailedStreamCallSetsTheStreamsError) {
    FILE *f = std::fopen(file("b").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    io_fail_at(1);
    EXPECT_EQ(io_fflush(f), EOF);
    EXPECT_NE(io_ferror(f), 0);
    EXPECT_EQ(io_fwrite("x", 1, 1, f), 1u);
    EXPECT_NE(io_ferror(f), 0);
    io_clearerr(f);
    EXPECT_EQ(io_ferror(f), 0);
    io_fail_at(0);
    EXPECT_EQ(io_fclose(f), 0);
}

// Nothing to move is no call at all.
TEST_F(FileIo, AnEmptyTransferIsNotCounted) {
    FILE *f = std::fopen(file("c").c_str(), "wb+");
    ASSERT_NE(f, nullptr);
    io_fail_at(1);
    char byte;
    EXPECT_EQ(io_fwrite("x", 1, 0, f), 0u);
    EXPECT_EQ(io_fread(&byte, 0, 1, f), 0u);
    EXPECT_EQ(io_calls(), 0);
    EXPECT_EQ(io_ferror(f), 0);
    io_fail_at(0);
    std::fclose(f);
}

// A close that fails still closes, as fclose and close do: nothing leaks
// (the sanitizer build checks), and the data written before it is there.
TEST_F(FileIo, AFailedCloseStillCloses) {
    FILE *f = io_fopen(file("d").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(io_fwrite("kept", 1, 4, f), 4u);
    io_fail_at(1);
    EXPECT_EQ(io_fclose(f), EOF);
    const int fd = io_open(file("d").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    io_fail_at(1);
    errno = 0;
    EXPECT_EQ(io_close(fd), -1);
    EXPECT_EQ(errno, EIO);
    io_fail_at(0);
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);   // the descriptor is gone
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(fs::file_size(file("d")), 4u);
}

// Calls on names fail without touching the file system.
TEST_F(FileIo, FailedCallsOnNamesChangeNothing) {
    std::fclose(std::fopen(file("e").c_str(), "wb"));
    struct Case {
        const char *what;
        int (*call)(const std::string &e, const std::string &f);
    };
    const Case cases[] = {
        {"rename", [](const std::string &e, const std::string &f) { return io_rename(e.c_str(), f.c_str()); }},
        {"remove", [](const std::string &e, const std::string &) { return io_remove(e.c_str()); }},
        {"unlink", [](const std::string &e, const std::string &) { return io_unlink(e.c_str()); }},
        {"open", [](const std::string &, const std::string &f) {
             return io_open(f.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
         }},
    };
    for (const Case &c : cases) {
        io_fail_at(1);
        errno = 0;
        EXPECT_EQ(c.call(file("e"), file("f")), -1) << c.what;
        EXPECT_EQ(errno, EIO) << c.what;
        EXPECT_TRUE(fs::exists(file("e"))) << c.what;
        EXPECT_FALSE(fs::exists(file("f"))) << c.what;
    }
    io_fail_at(1);
    EXPECT_EQ(io_fopen(file("f").c_str(), "wb"), nullptr);
    EXPECT_FALSE(fs::exists(file("f")));
}

}  // namespace
