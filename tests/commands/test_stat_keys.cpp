// Statistics on the keys: a thousand points entered with Σ+ from the STAT
// menu through the headless host, then the summary and fit commands read
// back from the display and compared with tests/data/stat_reference.txt.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "display/disp_bitmap.h"
#include "display/screen_reader.h"
#include "host/host_double.h"
#include "host/key_driver.h"
#include "memory/flags.h"
#include "numbers/ref_table.h"
#include "memory/stack.h"
#include "numbers/value.h"

namespace {

class StatKeys : public ::testing::Test {
protected:
    void SetUp() override { drv_start(); }
    void TearDown() override { drv_stop(); }
    // The text after the register's label ("x", "y" shown as code 129),
    // from the row that starts with it; "<none>" when no row does.
    static std::string shown(const std::string &label) {
        const std::string prefix = label + "{128}";
        for (int r = 0; r < disp_screen().rows; r++) {
            std::string row = screen_row_text(r);
            if (row.compare(0, prefix.size(), prefix) == 0) return row.substr(prefix.size());
        }
        return "<none>";
    }
    // FIX 4 with digit grouping, as the display shows it after a memory clear.
    static std::string fix4(const CalcReal &x) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", real_to_double(x));
        std::string text = buf;
        const size_t first = text[0] == '-' ? 1 : 0;
        for (size_t at = text.find('.'); at > first + 3; at -= 3) text.insert(at - 3, ",");
        return text;
    }
};

TEST_F(StatKeys, AThousandPointsThenTheSummaries) {
    std::map<std::string, CalcReal> want;
    std::string points;
    int best = -1;
    for (const RefRow &row : ref_table_read("stat_reference.txt")) {
        if (row.fields.empty() || row.fields[0] != "keys1000") continue;
        if (row.name == "point") points += row.fields[2] + " ENTER " + row.fields[1] + " F1 ";
        if (row.name == "value") want[row.fields[1]] = real_from_string(row.fields[2].c_str());
        if (row.name == "best") best = std::stoi(row.fields[1]);
    }
    ASSERT_FALSE(points.empty()) << "tests/data/stat_reference.txt not read";

    drv_keys("S:/ DOWN F1 UP");   // STAT, its second page: ALLΣ, back to the first
    ASSERT_TRUE(flag_is_set(60));
    drv_keys(points);
    EXPECT_EQ(shown("x"), "1,000.0000") << "Σ+ shows n";

    ASSERT_GE(best, 0);
    const std::string best_corr = "CORR." + std::to_string(best);
    struct Step {
        const char *keys;
        const char *x_key, *y_key;
    };
    const Step steps[] = {{"F2", "SUM.X", "SUM.Y"},
                          {"F3", "MEAN.X", "MEAN.Y"},
                          {"F5", "SDEV.X", "SDEV.Y"},
                          {"F4", "WMEAN", nullptr},
                          {"F6 F3", "SLOPE.0", nullptr},      // CFIT: SLOPE under LINF
                          {"F6 F6 F4 F6 EXIT F5", best_corr.c_str(), nullptr}};   // MODL: PWRF, BEST
    for (const Step &s : steps) {
        drv_keys(s.keys);
        EXPECT_EQ(shown("x"), fix4(want[s.x_key])) << s.keys;
        if (s.y_key) {
            EXPECT_EQ(shown("{129}"), fix4(want[s.y_key])) << s.keys;
        }
    }
    EXPECT_TRUE(flag_is_set(56 + best)) << "BEST's choice";
}

}  // namespace
