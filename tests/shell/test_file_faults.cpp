// The front end's files when their operations fail, one at a time: the
// record, the print-out and a copied state are written through a temporary
// file renamed over the old one, so each failure must leave the previous
// file whole and be reported; the print files must report every failure
// that could cost printed lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "file_io.h"
#include "print_files.h"
#include "printout.h"
#include "shell_test_support.h"
#include "state_files.h"
#include "state_record.h"

namespace {

void write_bytes(const std::string &path, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
}

void print_line(const std::string &text) {
    std::vector<uint8_t> bits(9 * 18, 0x5a);
    printout_host_print(text.data(), static_cast<int>(text.size()), bits.data(), 18, 0, 0, PRINTOUT_DOTS, 9);
}

struct ReplacedFile {
    const char *what;
    const char *target;                                      // in the folder
    std::function<void(const ScratchFolder &)> old_content;  // before the first write
    std::function<void(const ScratchFolder &)> new_content;  // what the failing writes carry
    std::function<bool(const ScratchFolder &)> write;
};

void PrintTo(const ReplacedFile &c, std::ostream *out) { *out << c.what; }

// A scratch folder, a cleared record and paper, and the print files'
// messages collected; everything put back at the end.
template <class Param>
class FaultFixture : public ::testing::TestWithParam<Param> {
protected:
    ScratchFolder folder;
    ShellState saved = shell_state;
    std::vector<std::string> messages;
    void SetUp() override {
        printout_init();
        std::memset(&shell_state, 0, sizeof shell_state);
        shell_state.gif_max_height = 256;
        print_files_set_message_hook([this](const std::string &, const std::string &text) { messages.push_back(text); });
    }
    void TearDown() override {
        io_fail_at(0);
        print_files_close();
        print_files_set_message_hook(nullptr);
        shell_state = saved;
        printout_init();
    }
};

class FileFaults : public FaultFixture<ReplacedFile> {};

// n = 1, 2, ... until a write with operation n set to fail makes fewer than
// n operations.
TEST_P(FileFaults, EveryFailingOperationKeepsThePreviousFileOrWritesTheNewOne) {
    const ReplacedFile &c = GetParam();
    const std::string target = folder.file(c.target);
    c.old_content(folder);
    ASSERT_TRUE(c.write(folder)) << c.what;
    const std::string previous = read_file(target);
    const std::vector<std::string> names = folder_files(folder.path);
    c.new_content(folder);
    io_fail_at(0);
    ASSERT_TRUE(c.write(folder));
    const long operations = io_calls();
    const std::string wanted = read_file(target);
    ASSERT_NE(wanted, previous) << c.what;
    write_bytes(target, previous);

    long failed = 0, n = 1;
    for (;; n++) {
        io_fail_at(n);
        const bool ok = c.write(folder);
        const long calls = io_calls();
        io_fail_at(0);
        if (ok) {
            ASSERT_EQ(read_file(target), wanted) << c.what << ": operation " << n << " of " << calls;
            ASSERT_EQ(folder_files(folder.path), names) << c.what << ": operation " << n;
            if (calls < n) break;
            write_bytes(target, previous);
            continue;
        }
        ++failed;
        ASSERT_EQ(read_file(target), previous) << c.what << ": operation " << n << " of " << calls;
        // The temporary file goes, unless removing it was what failed (the
        // last operation of a failed write).
        if (calls != n) {
            ASSERT_EQ(folder_files(folder.path), names) << c.what << ": operation " << n;
        }
    }
    EXPECT_EQ(n, operations + 1) << c.what;
    EXPECT_GT(failed, 0) << c.what;
}

const ReplacedFile REPLACED_FILES[] = {
    {"the record", "state",
     [](const ScratchFolder &) {
         prefs_apply_defaults(-1);
         shell_state.gif_max_height = 100;
     },
     [](const ScratchFolder &) { std::snprintf(shell_state.state_name, sizeof shell_state.state_name, "%s", "Other"); },
     [](const ScratchFolder &f) { return prefs_save(f.file("state")); }},
    {"the print-out", "print", [](const ScratchFolder &) { print_line("OLD"); },
     [](const ScratchFolder &) { print_line("NEW"); },
     [](const ScratchFolder &f) { return printout_file_write(f.file("print")); }},
    {"a copied state", "to.vnx", [](const ScratchFolder &f) { f.write("from.vnx", "knVr old"); },
     [](const ScratchFolder &f) { f.write("from.vnx", "knVr the new state"); },
     [](const ScratchFolder &f) { return states_copy_file(f.file("from.vnx"), f.file("to.vnx")); }},
};

INSTANTIATE_TEST_SUITE_P(Writers, FileFaults, ::testing::ValuesIn(REPLACED_FILES));

// ---- the print files ----------------------------------------------------------------
struct PrintFile {
    const char *what;
    bool gif;
};

void PrintTo(const PrintFile &c, std::ostream *out) { *out << c.what; }

class PrintFileFaults : public FaultFixture<PrintFile> {
protected:
    // Three lines printed to the file and the file closed, from no file.
    std::string print_three(bool gif) {
        const std::string name = folder.file(gif ? "p.gif" : "p.txt");
        const std::string written = folder.file(gif ? "p.0000.gif" : "p.txt");
        std::remove(written.c_str());
        print_gif_restart();
        shell_state.print_to_text = gif ? 0 : 1;
        shell_state.print_to_gif = gif ? 1 : 0;
        char *field = gif ? shell_state.gif_file_name : shell_state.text_file_name;
        std::snprintf(field, sizeof shell_state.text_file_name, "%s", name.c_str());
        for (const char *line : {"ONE", "TWO", "THREE"}) print_line(line);
        print_files_close();
        return read_file(written);
    }
};

// A failed operation of a print file loses lines: each one is reported and
// switches the file off.
TEST_P(PrintFileFaults, EveryFailingOperationIsReported) {
    const PrintFile &c = GetParam();
    io_fail_at(0);
    const std::string whole = print_three(c.gif);
    const long operations = io_calls();
    ASSERT_FALSE(whole.empty());
    ASSERT_TRUE(messages.empty()) << messages[0];
    long n = 1;
    for (;; n++) {
        messages.clear();
        io_fail_at(n);
        const std::string got = print_three(c.gif);
        const long calls = io_calls();
        io_fail_at(0);
        if (calls < n) {
            EXPECT_TRUE(messages.empty()) << messages[0];
            EXPECT_EQ(got, whole);
            break;
        }
        ASSERT_EQ(messages.size(), 1u) << c.what << ": operation " << n << " of " << calls << " failed unreported";
        EXPECT_NE(messages[0].find("disabled"), std::string::npos) << messages[0];
        EXPECT_EQ(c.gif ? shell_state.print_to_gif : shell_state.print_to_text, 0) << c.what << ": operation " << n;
    }
    EXPECT_EQ(n, operations + 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Files, PrintFileFaults,
                         ::testing::Values(PrintFile{"the text print file", false}, PrintFile{"the GIF print file", true}));

}  // namespace
