// A restart as the user has it: the state is loaded by a process whose
// engine globals nothing ever touched.  A load in the process that saved
// keeps whatever the load forgets to restore, and hides such faults.
//
// A test runs in two halves.  The first saves a state and calls
// fresh_process_load(path): the test binary starts again, filtered to this
// one test, with the path in the environment.  There fresh_process_state()
// gives the path, and the test takes its second half: it loads the state
// and checks what it finds.  The first half fails when the second does and
// shows its output.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

inline constexpr const char *FRESH_PROCESS_VARIABLE = "VORNAK_FRESH_STATE";

// The state file to load when this process is the second half, else null.
inline const char *fresh_process_state() { return std::getenv(FRESH_PROCESS_VARIABLE); }

// Runs the current test's second half on the state at path in a new process.
inline void fresh_process_load(const std::string &path) {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(info, nullptr);
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const std::string output = path + ".out";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) ::_exit(126);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::setenv(FRESH_PROCESS_VARIABLE, path.c_str(), 1);
        ::execl(exe, exe, filter.c_str(), "--gtest_brief=1", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::ifstream in(output, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(output.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "the second half ended by signal " << WTERMSIG(status) << "\n" << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second half, after the load in a new process:\n" << text;
    // A filter that matched nothing would pass without running anything.
    EXPECT_NE(text.find("1 test"), std::string::npos) << text;
}
