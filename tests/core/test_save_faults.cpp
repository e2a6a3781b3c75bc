// Saves whose file operations fail, one operation at a time: every write,
// flush, sync, close and rename of a save is made to fail in turn, and each
// time the failure must be reported and the state file saved before must be
// there as it was, with nothing beside it that a later start would take up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/rawprog.h"
#include "file_io.h"
#include "host/host_double.h"
#include "host/host_reset.h"
#include "host/key_driver.h"
#include "host/test_files.h"
#include "vornak_engine.h"

namespace fs = std::filesystem;

namespace {

const std::string BUILD = test_build_name();


std::vector<std::string> names_in(const fs::path &folder) {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Every program of the current directory through the export path, as the
// program chooser offers them.
bool export_all(const fs::path &to) {
    char *names = rawprog_list_names();
    if (names == nullptr) return false;
    const uint8_t *b = reinterpret_cast<const uint8_t *>(names);
    const int count = b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
    rawprog_free_names(names);
    std::vector<int> indexes;
    for (int i = 0; i < count; i++) indexes.push_back(i);
    return rawprog_export(count, indexes.data(), to.string().c_str());
}

class SaveFaults : public ::testing::Test {
protected:
    fs::path folder, path;

    void SetUp() override {
        host_reset_all();
        folder = fs::temp_directory_path() / ("vornak_save_faults_" + BUILD + "_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = folder / "calc.vnx";
    }
    void TearDown() override {
        io_fail_at(0);
        host_reset_all();
        fs::remove_all(folder);
    }

    // The rich session of the golden files (every kind of value, programs,
    // a running program's returns, the solver and the integrator), loaded.
    void start_rich_session() {
        fs::copy_file(golden_session_file("state"), path);
        drv_start(1, path.string().c_str());
        ASSERT_TRUE(host_double_messages.empty()) << host_double_messages[0];
    }
};

// n = 1, 2, ... until a save with operation n set to fail makes fewer than
// n operations.  A failed operation before the rename must leave the
// previous file and report; one after it (the folder's sync, the clean-up of
// old crash files) cannot lose the state just put in place.
TEST_F(SaveFaults, EveryFailingOperationOfASaveKeepsThePreviousStateAndIsReported) {
    start_rich_session();
    eng_save_state(path.string().c_str());
    ASSERT_TRUE(host_double_messages.empty()) << host_double_messages[0];
    const std::string previous = test_read_file(path);
    ASSERT_FALSE(previous.empty());
    const fs::path elsewhere = folder.parent_path() / (folder.filename().string() + "_new.vnx");

    drv_keys("4 2 ENTER 7 +");   // the state moves on
    io_fail_at(0);
    eng_save_state(elsewhere.string().c_str());
    const long operations = io_calls();
    const std::string changed = test_read_file(elsewhere);
    fs::remove(elsewhere);
    ASSERT_TRUE(host_double_messages.empty());
    ASSERT_NE(changed, previous);
    ASSERT_GT(operations, 5);

    long reported = 0, n = 1;
    for (;; n++) {
        host_double_messages.clear();
        io_fail_at(n);
        eng_save_state(path.string().c_str());
        const long calls = io_calls();
        io_fail_at(0);
        const std::vector<std::string> names = names_in(folder);
        if (host_double_messages.empty()) {
            // Not reported: the new state is in place, whole.
            ASSERT_EQ(test_read_file(path), changed) << "operation " << n << " of " << calls;
            ASSERT_EQ(names, std::vector<std::string>{"calc.vnx"}) << "operation " << n;
            if (calls < n) break;
            test_write_file(path, previous);
            continue;
        }
        ++reported;
        ASSERT_EQ(host_double_messages.size(), 1u) << "operation " << n;
        EXPECT_NE(host_double_messages[0].find("could not be saved"), std::string::npos) << host_double_messages[0];
        ASSERT_EQ(test_read_file(path), previous) << "operation " << n << " of " << calls;
        // An unfinished file goes, unless removing it was what failed (the
        // last operation of a failed save); a whole one that could not be
        // renamed stays.  Beside the state file neither is what a start loads.
        for (const std::string &name : names) {
            if (name == "calc.vnx") continue;
            if (calls != n) {
                ASSERT_EQ(test_read_file(folder / name), changed) << name << ", operation " << n;
            }
            fs::remove(folder / name);   // the next save would clear it up, with operations of its own
        }
    }
    EXPECT_EQ(n, operations + 1);
    EXPECT_GT(reported, 0);
}

// The export writes the file in place: a failure cannot keep the previous
// file, so each one must be reported.
TEST_F(SaveFaults, EveryFailingOperationOfAProgramExportIsReported) {
    start_rich_session();
    const fs::path raw = folder / "programs.raw";
    io_fail_at(0);
    ASSERT_TRUE(export_all(raw));
    const long operations = io_calls();
    const std::string whole = test_read_file(raw);
    ASSERT_GT(operations, 2);
    long n = 1;
    for (;; n++) {
        host_double_messages.clear();
        io_fail_at(n);
        const bool ok = export_all(raw);
        const long calls = io_calls();
        io_fail_at(0);
        if (ok) {
            ASSERT_TRUE(host_double_messages.empty()) << host_double_messages[0];
            ASSERT_EQ(test_read_file(raw), whole) << "operation " << n << " of " << calls;
            if (calls < n) break;
            continue;
        }
        ASSERT_EQ(host_double_messages.size(), 1u) << "operation " << n << " of " << calls;
    }
    EXPECT_EQ(n, operations + 1);
}

// An import whose read fails reports it; one that does not report brought
// in every program whole.
TEST_F(SaveFaults, AFailingOperationOfAProgramImportIsReportedOrLosesNothing) {
    start_rich_session();
    const fs::path raw = folder / "programs.raw", again = folder / "again.raw";
    ASSERT_TRUE(export_all(raw));
    drv_stop();
    drv_start();
    io_fail_at(0);
    rawprog_import(0, raw.string().c_str());
    const long operations = io_calls();
    ASSERT_TRUE(host_double_messages.empty()) << host_double_messages[0];
    ASSERT_TRUE(export_all(again));
    const std::string imported = test_read_file(again);
    drv_stop();
    long n = 1;
    for (;; n++) {
        drv_start();
        host_double_messages.clear();
        io_fail_at(n);
        rawprog_import(0, raw.string().c_str());
        const long calls = io_calls();
        io_fail_at(0);
        if (host_double_messages.empty()) {
            ASSERT_TRUE(export_all(again));
            ASSERT_EQ(test_read_file(again), imported) << "operation " << n << " of " << calls << " failed unreported";
        } else {
            EXPECT_EQ(host_double_messages.size(), 1u) << "operation " << n;
        }
        drv_stop();
        if (calls < n) break;
    }
    EXPECT_EQ(n, operations + 1);
}

}  // namespace
