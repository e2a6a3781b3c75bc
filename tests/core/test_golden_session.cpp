// A rich session's state file and raw program file, pinned byte for byte.
// The session is built through the key and paste paths from a cleared
// memory, with the fake clock, the date and the random seed fixed, so both
// files come out the same on every run.  They pin the two formats: a change
// that moves no behaviour must leave them alone.
//
// The golden files live in tests/data/golden/ (see its README), one pair a
// build.  A normal run only reads them.  To regenerate them deliberately,
// for an intended format change, run the test binary of each build with
// VORNAK_WRITE_GOLDEN=1: the files are then written from this run's session
// instead of compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/clipboard.h"
#include "core/fresh_process.h"
#include "core/program.h"
#include "core/rtn.h"
#include "host/host_double.h"
#include "host/host_reset.h"
#include "host/key_driver.h"
#include "host/test_files.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"

namespace {

const std::string BUILD = test_build_name();
const std::string GOLDEN_STATE = golden_session_file("state");
const std::string GOLDEN_RAW = golden_session_file("raw");

// The programs of the session.  SETUP fills registers, variables of every
// kind, the statistics, the money, the solver and the integrator, flags and
// modes; it calls D1, which makes a local variable and calls D2, which
// leaves a programmable menu and a full stack and stops: the program
// pointer stays inside D2 with two returns waiting.
const char *const SESSION_LISTING =
    "LBL \"SETUP\"\n"
    "0.25\n"
    "SEED\n"
    "SIZE 0040\n"
    "CLRG\n"
    // registers: direct, indirect, through the stack
    "12.5\n"
    "STO 00\n"
    "-3.75E-5\n"
    "STO 01\n"
    "7\n"
    "STO 02\n"
    "PI\n"
    "STO 39\n"
    "2\n"
    "STO IND 02\n"
    "5\n"
    "STO \"K\"\n"
    "RCL 00\n"
    "STO IND \"K\"\n"
    "RCL ST X\n"
    "STO+ 03\n"
    "RCL IND ST X\n"
    "STO 04\n"
    // loops and tests
    "1.005\n"
    "STO 10\n"
    "ALL\xce\xa3\n"
    "\xce\xa3REG 15\n"
    "CL\xce\xa3\n"
    "LBL 01\n"
    "RCL 10\n"
    "IP\n"
    "ENTER\n"
    "X^2\n"
    "X<>Y\n"
    "\xce\xa3+\n"
    "ISG 10\n"
    "GTO 01\n"
    "3\n"
    "STO 11\n"
    "LBL 02\n"
    "DSE 11\n"
    "GTO 02\n"
    "RCL 11\n"
    "X=0?\n"
    "SF 02\n"
    "4\n"
    "RCL 02\n"
    "X>Y?\n"
    "SF 03\n"
    "X<=Y?\n"
    "SF 04\n"
    "0<? 01\n"
    "SF 05\n"
    // named variables of each kind
    "42\n"
    "STO \"R\"\n"
    "3\n"
    "ENTER\n"
    "-4\n"
    "COMPLEX\n"
    "STO \"C\"\n"
    "2\n"
    "ENTER\n"
    "3\n"
    "NEWMAT\n"
    "STO \"M\"\n"
    "INDEX \"M\"\n"
    "1.5\n"
    "STOEL\n"
    "I+\n"
    "-2\n"
    "STOEL\n"
    "RCL \"M\"\n"
    "ENTER\n"
    "COMPLEX\n"
    "STO \"CM\"\n"
    "XSTR \"HELLO WORLD\"\n"
    "STO \"S\"\n"
    "NEWLIST\n"
    "5\n"
    "APPEND\n"
    "XSTR \"T\"\n"
    "APPEND\n"
    "STO \"L\"\n"
    "'A*B+1'\n"
    "STO \"EQ\"\n"
    "2.5_km\n"
    "STO \"U\"\n"
    // the equation list
    "'X^2=2'\n"
    "'A+B'\n"
    "2\n"
    "\xe2\x86\x92LIST\n"
    "STO \"EQNS\"\n"
    // the money
    "360\n"
    "STO \"N\"\n"
    "6.5\n"
    "STO \"I%YR\"\n"
    "200000\n"
    "STO \"PV\"\n"
    "0\n"
    "STO \"FV\"\n"
    "12\n"
    "STO \"P/YR\"\n"
    // solve and integrate
    "PGMSLV \"FX\"\n"
    "1\n"
    "STO \"X\"\n"
    "2\n"
    "SOLVE \"X\"\n"
    "STO \"ROOT\"\n"
    "0\n"
    "STO \"LLIM\"\n"
    "3\n"
    "STO \"ULIM\"\n"
    "1E-6\n"
    "STO \"ACC\"\n"
    "PGMINT \"FI\"\n"
    "INTEG \"T\"\n"
    "STO \"AREA\"\n"
    // the plot's settings
    "XAXIS \"T\"\n"
    "-2\n"
    "XMIN\n"
    "5\n"
    "XMAX\n"
    "-1\n"
    "YMIN\n"
    "10\n"
    "YMAX\n"
    // a directory with a variable of its own
    "CRDIR \"SUB\"\n"
    "CHDIR \"SUB\"\n"
    "99\n"
    "STO \"IN\"\n"
    "CRDIR \"DEEP\"\n"
    "UPDIR\n"
    // the custom menu
    "ASSIGN \"FX\" TO 01\n"
    "ASSIGN \"SIN\" TO 08\n"
    "ASSIGN \"R\" TO 13\n"
    // flags in each range, modes
    "SF 00\n"
    "SF 07\n"
    "SF 10\n"
    "SF 12\n"
    "SF 81\n"
    "SF 99\n"
    "36\n"
    "WSIZE\n"
    "BSIGNED\n"
    "SCI 06\n"
    "ENG 03\n"
    "FIX 04\n"
    "GRAD\n"
    "POLAR\n"
    "DMY\n"
    "CLK24\n"
    "PRON\n"
    "NORM\n"
    "\"ALPHA\"\n"
    "+\" TEXT\"\n"
    "XEQ \"D1\"\n"
    "RTN\n"
    "END\n"
    "LBL \"D1\"\n"
    "17\n"
    "LSTO \"LV\"\n"
    "XEQ \"D2\"\n"
    "RTN\n"
    "END\n"
    "LBL \"D2\"\n"
    "KEY 1 XEQ \"FX\"\n"
    "KEY 2 GTO 03\n"
    "KEY 6 XEQ \"FI\"\n"
    "MENU\n"
    "NSTK\n"
    "CLST\n"
    "RCL \"M\"\n"
    "RCL \"CM\"\n"
    "XSTR \"TXT\"\n"
    "RCL \"C\"\n"
    "0.25\n"
    "7.5\n"
    "2\n"
    "+\n"
    "1\n"
    "STO \"OK\"\n"
    "R\xe2\x86\x93\n"
    "STOP\n"
    "LBL 03\n"
    "RTN\n"
    "END\n"
    "LBL \"FX\"\n"
    "MVAR \"X\"\n"
    "RCL \"X\"\n"
    "X^2\n"
    "2\n"
    "-\n"
    "RTN\n"
    "END\n"
    "LBL \"FI\"\n"
    "MVAR \"T\"\n"
    "RCL \"T\"\n"
    "X^2\n"
    "END\n";

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

bool writing_golden() {
    const char *v = std::getenv("VORNAK_WRITE_GOLDEN");
    return v != nullptr && std::string(v) == "1";
}

// The first offset where two files part, for the failure message.
std::string difference(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) i++;
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
           ", first difference at byte " + std::to_string(i);
}

class GoldenSession : public ::testing::Test {
protected:
    void SetUp() override {
        host_reset_all();
        const std::string base = ::testing::TempDir() + "golden_" + BUILD + "_" + std::to_string(getpid());
        state_path = base + ".state";
        raw_path = base + ".raw";
    }
    void TearDown() override {
        std::remove(state_path.c_str());
        std::remove(raw_path.c_str());
        host_reset_all();   // ends the engine as drv_stop does
    }

    // The clock, the date and the start of the random sequence the session
    // may see (SETUP seeds the generator itself).
    static void fix_time() {
        host_double_clock_ms = 1700000000000;
        host_double_time = 13450000;
        host_double_date = 20250314;
        host_double_weekday = 5;
    }

    static void build_session() {
        drv_start();
        fix_time();
        drv_keys("S:R/S");   // program mode: the paste becomes programs
        eng_paste(SESSION_LISTING);
        drv_keys("S:R/S");
        ASSERT_TRUE(host_double_messages.empty()) << host_double_messages[0];
        ASSERT_GE(dir_home_dir()->program_count, 5);
        prog_set_position(ProgramPosition{dir_home_dir()->id, 0, -1});
        drv_keys("R/S");
        drv_run();
    }

    // Every program, in the chooser's order, through the export path.
    bool export_all() const {
        char *names = eng_program_names();
        if (names == nullptr) return false;
        const uint8_t *b = reinterpret_cast<const uint8_t *>(names);
        const int count = b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
        eng_free_program_names(names);
        std::vector<int> indexes;
        for (int i = 0; i < count; i++) indexes.push_back(i);
        return eng_export_programs(count, indexes.data(), raw_path.c_str());
    }

    // Saves the state and the raw programs of the memory now held.
    void save_both(std::vector<uint8_t> *state, std::vector<uint8_t> *raw) const {
        eng_save_state(state_path.c_str());
        ASSERT_TRUE(export_all());
        ASSERT_TRUE(host_double_messages.empty()) << host_double_messages[0];
        *state = read_file(state_path);
        *raw = read_file(raw_path);
        ASSERT_FALSE(state->empty());
        ASSERT_FALSE(raw->empty());
    }

    std::string state_path, raw_path;
};

// The session starts in a process of its own: a memory clear leaves some
// of the engine's globals (a pending command's argument, for one) as an
// earlier test left them, and the state file carries them.
TEST_F(GoldenSession, TheSessionGivesTheGoldenFilesByteForByte) {
    if (fresh_process_state() == nullptr) {
        fresh_process_load(GOLDEN_STATE);
        return;
    }
    build_session();
    // SETUP ran to D2's STOP without an error: D2 stores OK last.
    Value *ok = var_find("OK", 2, nullptr);
    ASSERT_NE(ok, nullptr) << "the session stopped early";
    EXPECT_FALSE(eng_program_running());
    EXPECT_EQ(rtn_state().return_stack_depth, 2);
    EXPECT_GE(stack_top_index(), 5);
    std::vector<uint8_t> state, raw;
    save_both(&state, &raw);
    if (writing_golden()) {
        write_file(GOLDEN_STATE, state);
        write_file(GOLDEN_RAW, raw);
        return;
    }
    const std::vector<uint8_t> golden_state = read_file(GOLDEN_STATE), golden_raw = read_file(GOLDEN_RAW);
    ASSERT_FALSE(golden_state.empty()) << GOLDEN_STATE;
    ASSERT_FALSE(golden_raw.empty()) << GOLDEN_RAW;
    EXPECT_TRUE(state == golden_state) << "state file: " << difference(state, golden_state);
    EXPECT_TRUE(raw == golden_raw) << "raw program file: " << difference(raw, golden_raw);
}

TEST_F(GoldenSession, TheGoldenStateLoadsAndSavesBackByteForByte) {
    if (writing_golden()) GTEST_SKIP() << "the golden files are being written";
    const std::vector<uint8_t> golden_state = read_file(GOLDEN_STATE), golden_raw = read_file(GOLDEN_RAW);
    ASSERT_FALSE(golden_state.empty()) << GOLDEN_STATE;
    drv_start(1, GOLDEN_STATE.c_str());
    fix_time();
    ASSERT_TRUE(host_double_messages.empty()) << host_double_messages[0];
    std::vector<uint8_t> state, raw;
    save_both(&state, &raw);
    EXPECT_TRUE(state == golden_state) << "state file: " << difference(state, golden_state);
    EXPECT_TRUE(raw == golden_raw) << "raw program file: " << difference(raw, golden_raw);
}

}  // namespace
