// The date and time commands: a sweep of sampled days against Python's
// datetime (tests/data/date_cases.txt, tools/gen_date_cases.py) in all three
// date orders, the calendar's own day numbers over its whole range, the
// hand-made day counts, and the texts of DATE, TIME, DOW, ADATE and ATIME
// with the host's clock faked.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/date_commands.h"
#include "core/eng.h"
#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"
#include "host/host_double.h"
#include "memory/alpha.h"
#include "numbers/number_text.h"
#include "numbers/reg_fixture.h"

namespace {

// MDY is the order with flags 31 and 67 both clear; DMY sets 31 and YMD sets 67.
enum Order { MDY, DMY, YMD };

// Adds to the register fixture a display to read messages from, an empty ALPHA, the 12-hour clock,
// and helpers that type dates and turn results into comparable text.
class DateCommands : public RegTest {
protected:
    void SetUp() override {
        // Messages are read back from the display, so it needs a size before any test runs; a
        // display that is already ready keeps the size it has.
        if (!disp_is_ready()) disp_set_size(2, 22);
        RegTest::SetUp();
        flag_set(FLAG_DECIMAL_POINT);
        alpha_clear();
        disp_set_clock_24h(false);
        disp_clear_messages();
    }
    void TearDown() override {
        alpha_clear();
        disp_set_clock_24h(false);
        disp_clear_messages();
        RegTest::TearDown();
    }
    // Both flags are written on every call, so changing from DMY to YMD leaves no trace of the
    // earlier order.
    static void order(Order o) {
        flag_put(31, o == DMY);
        flag_put(67, o == YMD);
    }
    // The date as a user types it in the order.
    static std::string typed(Order o, int y, int m, int d) {
        // 5 January 2026 becomes 1.052026 in MDY, 5.012026 in DMY and 2026.0105 in YMD. The zero
        // padding matters: without it the MDY form would be 1.52026, which reads as day 52.
        char text[32];
        if (o == YMD) std::snprintf(text, sizeof text, "%d.%02d%02d", y, m, d);
        else std::snprintf(text, sizeof text, "%d.%02d%04d", o == MDY ? m : d, o == MDY ? d : m, y);
        return text;
    }
    static Value *num(const std::string &text) { return val_new_real(real_from_string(text.c_str())); }
    // Expected values take the same route through parser and formatter as results do, so 1.0 and 1
    // compare equal and both sides share any rounding of the binary build.
    static std::string canon(const std::string &text) {
        return real_format_canonical(real_from_string(text.c_str()));
    }
    // The marker for other types matches no canonical number, so a result of the wrong type fails
    // the comparison and no null pointer is followed.
    static std::string text_of(Value *v) {
        RealValue *r = val_as_real(v);
        return r ? real_format_canonical(r->x) : "(not a real)";
    }
    static void set_lastx_to(const char *text) {
        stack_set_lastx(num(text));
    }
    static std::string alpha() { return std::string(alpha_register().text, static_cast<size_t>(alpha_register().length)); }
    static std::string message() { return disp_screen().messages.empty() ? std::string() : disp_screen().messages[0]; }
    // FIX p: the display digits of flags 36-39.
    static void digits(int p) {
        // Flags 40 and 41 are cleared on each call so that a mode set for one table row does not
        // reach the next. A row that wants them must set them after this call.
        flag_set_display_digits(p);
        flag_clear(40); flag_clear(41);
    }
};

// The weekday counts from Sunday as 0, so Wednesday is 3. For invalid dates jdn and weekday stay 0
// and are not used.
struct Day {
    int y, m, d, jdn, weekday;
};

// ---- the sweep against datetime --------------------------------------------------------------

void read_cases(std::vector<Day> *valid, std::vector<Day> *invalid) {
    std::ifstream in(std::string(VORNAK_TEST_DATA) + "/date_cases.txt");
    // A failed ASSERT returns from this helper only and the caller carries on, which is why the
    // caller checks that both lists have rows.
    ASSERT_TRUE(in) << "tests/data/date_cases.txt";
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        char kind;
        Day day{};
        f >> kind >> day.y >> day.m >> day.d;
        // A V line carries the day number and weekday after the date; a line of another kind has
        // just the three date fields and goes to the invalid list.
        if (kind == 'V') {
            f >> day.jdn >> day.weekday;
            valid->push_back(day);
        } else {
            invalid->push_back(day);
        }
    }
}

TEST_F(DateCommands, SampledDaysAgreeWithDatetimeInEveryOrder) {
    std::vector<Day> valid, invalid;
    read_cases(&valid, &invalid);
    ASSERT_FALSE(valid.empty());
    ASSERT_FALSE(invalid.empty());
    int failures = 0;
    // Only the first 20 failures are printed, since one wrong formula could fail on every sampled
    // day, but all are counted and the final check sees the total.
    auto fail = [&](const std::string &what) {
        if (++failures <= 20) ADD_FAILURE() << what;
    };
    for (Order o : {MDY, DMY, YMD}) {
        order(o);
        for (size_t i = 0; i < valid.size(); i++) {
            const Day &a = valid[i];
            const std::string ta = typed(o, a.y, a.m, a.d);
            if (date_to_day_number(a.y, a.m, a.d) != a.jdn) fail("day number of " + ta);
            int y, m, d;
            // The error code is tested first, so y, m and d are compared only after a successful
            // decode has filled them.
            if (date_decode(real_from_string(ta.c_str()), &y, &m, &d) != E_NONE || y != a.y || m != a.m ||
                d != a.d)
                fail("decoding " + ta);

            set_stack({num(ta)});
            if (run(CMD_DOW) != E_NONE || text_of(level(0)) != canon(std::to_string(a.weekday))) fail("DOW of " + ta);

            // the next sampled day: DDAYS counts the days between, DATE+
            // steps there and back
            const Day &b = valid[(i + 1) % valid.size()];
            // The modulo pairs the last day with the first, so every sampled day serves once as
            // the start and once as the target.
            const std::string tb = typed(o, b.y, b.m, b.d);
            const std::string between = std::to_string(b.jdn - a.jdn);
            // The last element is X. DDAYS gives X minus Y in days, so the earlier date in Y and
            // the later in X give a positive count.
            set_stack({num(ta), num(tb)});
            if (run(CMD_DDAYS) != E_NONE || text_of(level(0)) != canon(between)) fail("DDAYS " + ta + " " + tb);
            set_stack({num(ta), num(between)});
            if (run(CMD_DATE_PLUS) != E_NONE || text_of(level(0)) != canon(tb)) fail("DATE+ " + ta + " " + between);
            set_stack({num(tb), num(std::to_string(a.jdn - b.jdn))});
            if (run(CMD_DATE_PLUS) != E_NONE || text_of(level(0)) != canon(ta)) fail("DATE+ back to " + ta);
        }
        for (const Day &bad : invalid) {
            const std::string t = typed(o, bad.y, bad.m, bad.d);
            int y, m, d;
            if (date_decode(real_from_string(t.c_str()), &y, &m, &d) != E_INVALID_DATA) fail("accepted " + t);
            // After the error the typed date must still be in X: a failed DOW consumes nothing.
            set_stack({num(t)});
            if (run(CMD_DOW) != E_INVALID_DATA || text_of(level(0)) != canon(t)) fail("DOW accepted " + t);
        }
    }
    EXPECT_EQ(failures, 0);
}

// Every day of the calendar: the two day-number formulas invert each other
// and step one day at a time; one day past either end is out of range.
TEST_F(DateCommands, EveryDayNumberRoundTrips) {
    // The walk starts from 14 October 1582, a date the calendar itself refuses, so that its first
    // day, the 15th, passes the step test like any other.
    int failures = 0, prev_y = 1582, prev_m = 10, prev_d = 14;
    for (int n = DATE_FIRST_DAY; n <= DATE_LAST_DAY; n++) {
        int y, m, d;
        if (date_from_day_number(n, &y, &m, &d) != E_NONE || date_to_day_number(y, m, d) != n) {
            if (++failures <= 10) ADD_FAILURE() << n;
            // Skips the step test, because y, m and d may be unset when the conversion failed.
            continue;
        }
        // The next day is one more in the same month, the 1st of the next month, or 1 January of
        // the next year.
        bool next = (y == prev_y && m == prev_m && d == prev_d + 1) ||
                    (y == prev_y && m == prev_m + 1 && d == 1) || (y == prev_y + 1 && m == 1 && d == 1);
        if (!next && ++failures <= 10) ADD_FAILURE() << n << ": " << y << "-" << m << "-" << d;
        prev_y = y;
        prev_m = m;
        prev_d = d;
    }
    EXPECT_EQ(failures, 0);
    int y, m, d;
    EXPECT_EQ(date_from_day_number(DATE_FIRST_DAY - 1, &y, &m, &d), E_OUT_OF_RANGE);
    EXPECT_EQ(date_from_day_number(DATE_LAST_DAY + 1, &y, &m, &d), E_OUT_OF_RANGE);
}

// ---- date arithmetic by hand ---------------------------------------------------------

TEST_F(DateCommands, ValidityAtTheEdges) {
    // The first two rows straddle the first day, 15 October 1582, and the next two the last, 10
    // September 4320. 1900 has no 29 February because a century year is a leap year only when 400
    // divides it; 2000 is one.
    order(MDY);
    const struct {
        const char *date;
        ErrorCode error;
    } rows[] = {
        {"10.141582", E_INVALID_DATA}, {"10.151582", E_NONE},        {"9.104320", E_NONE},
        {"9.114320", E_INVALID_DATA},  {"2.291900", E_INVALID_DATA}, {"2.292000", E_NONE},
        {"2.292019", E_INVALID_DATA},  {"4.312020", E_INVALID_DATA}, {"-1.012000", E_INVALID_DATA},
        {"100.5", E_INVALID_DATA},     {"1.0120001", E_NONE},   // digits beyond the date are ignored
    };
    for (const auto &r : rows) {
        set_stack({num(r.date)});
        EXPECT_EQ(run(CMD_DOW), r.error) << r.date;
    }
    // In this order the whole part is the year, and five digits are too many.
    order(YMD);
    set_stack({num("10000.5")});
    EXPECT_EQ(run(CMD_DOW), E_INVALID_DATA);
}

TEST_F(DateCommands, DatePlusAndTheDayCounts) {
    order(MDY);
    // A null result means the command must fail. DATE+ drops the fraction of X towards zero: -1.9
    // steps back one day to 12.311999, not two. For DDAYSC, X picks the method: 1 counts real
    // days, 2 leaves out 29 February, so 2.292000 to 3.012000 is 0, and 3 uses 30-day months, so
    // 5.312020 to 6.302020 is 30 + (30 - 31) = 29.
    struct Row {
        int command;
        const char *z, *y, *x;
        ErrorCode error;
        const char *result;
    } rows[] = {
        {CMD_DATE_PLUS, "0", "10.151582", "-1", E_OUT_OF_RANGE, nullptr},
        {CMD_DATE_PLUS, "0", "9.104320", "1", E_OUT_OF_RANGE, nullptr},
        {CMD_DATE_PLUS, "0", "1.012000", "1.9", E_NONE, "1.022"},
        {CMD_DATE_PLUS, "0", "1.012000", "-1.9", E_NONE, "12.311999"},
        {CMD_DATE_PLUS, "0", "1.012000", "1000001", E_OUT_OF_RANGE, nullptr},
        {CMD_DATE_PLUS, "0", "1.012000", "-1000001", E_OUT_OF_RANGE, nullptr},
        {CMD_DATE_PLUS, "0", "101", "1", E_INVALID_DATA, nullptr},
        {CMD_DATE_PLUS, "0", "2.302000", "1", E_INVALID_DATA, nullptr},
        {CMD_DDAYS, "0", "1.012000", "1.012001", E_NONE, "366"},
        {CMD_DDAYS, "0", "1.012001", "1.012000", E_NONE, "-366"},
        {CMD_DDAYS, "0", "1.012000", "-1", E_INVALID_DATA, nullptr},
        {CMD_DDAYSC, "1.012000", "1.012001", "1", E_NONE, "366"},
        {CMD_DDAYSC, "1.012000", "1.012001", "2", E_NONE, "365"},
        {CMD_DDAYSC, "1.012000", "1.012001", "3", E_NONE, "360"},
        {CMD_DDAYSC, "2.292000", "3.012000", "2", E_NONE, "0"},
        {CMD_DDAYSC, "2.282000", "3.012000", "2", E_NONE, "1"},
        {CMD_DDAYSC, "1.012000", "1.012001", "1.5", E_INVALID_DATA, nullptr},
        {CMD_DDAYSC, "1.012000", "1.012001", "4", E_INVALID_DATA, nullptr},
        {CMD_DDAYSC, "1.012000", "1.012001", "0", E_INVALID_DATA, nullptr},
        {CMD_DDAYSC, "1.012000", "2.302001", "1", E_INVALID_DATA, nullptr},
        // the 360-day method: months of 30 days, day 31 counted as it is
        {CMD_DDAYSC, "1.312020", "3.012020", "3", E_NONE, "30"},
        {CMD_DDAYSC, "1.302020", "3.012020", "3", E_NONE, "31"},
        {CMD_DDAYSC, "2.282019", "3.012019", "3", E_NONE, "3"},
        {CMD_DDAYSC, "12.312019", "1.012020", "3", E_NONE, "0"},
        {CMD_DDAYSC, "3.152021", "1.152021", "3", E_NONE, "-60"},
        {CMD_DDAYSC, "5.312020", "6.302020", "3", E_NONE, "29"},
    };
    for (const Row &r : rows) {
        // The 77 lies below all operands. DDAYSC takes three, which brings 77 to level 1; the
        // other commands take two, which brings z there.
        set_stack({num("77"), num(r.z), num(r.y), num(r.x)});
        // A known LASTX tells the outcomes apart: success replaces the 5 with X as typed, fraction
        // included, and an error leaves it.
        set_lastx_to("5");
        ErrorCode e = run(r.command);
        EXPECT_EQ(e, r.error) << r.y << " " << r.x;
        if (r.result) {
            EXPECT_EQ(text_of(level(0)), canon(r.result)) << r.y << " " << r.x;
            EXPECT_EQ(text_of(stack_lastx_value()), canon(r.x));
            EXPECT_EQ(text_of(level(1)), canon(r.command == CMD_DDAYSC ? "77" : r.z));
        } else {
            // On an error both operands stay where they were, so the user can correct them.
            EXPECT_EQ(text_of(level(0)), canon(r.x));
            EXPECT_EQ(text_of(level(1)), canon(r.y));
            EXPECT_EQ(text_of(stack_lastx_value()), canon("5"));
        }
    }
}

// The order flags govern reading and writing alike: 25 December 2019 plus one day comes back in
// the form it was typed in.
TEST_F(DateCommands, DatePlusWritesTheCurrentOrder) {
    const struct {
        Order o;
        const char *y, *result;
    } rows[] = {{MDY, "12.252019", "12.262019"}, {DMY, "25.122019", "26.122019"}, {YMD, "2019.1225", "2019.1226"}};
    for (const auto &r : rows) {
        order(r.o);
        set_stack({num(r.y), num("1")});
        ASSERT_EQ(run(CMD_DATE_PLUS), E_NONE) << r.y;
        EXPECT_EQ(text_of(level(0)), canon(r.result));
    }
}

TEST_F(DateCommands, DowShowsAndPrintsTheName) {
    order(MDY);
    set_stack({num("12.252019")});
    flag_set(FLAG_PRINTER);
    flag_set(FLAG_PRINT_TRACE);
    ASSERT_EQ(run(CMD_DOW), E_NONE);
    EXPECT_EQ(message(), "WED");
    // Must stop the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(host_double_printed.empty());
    EXPECT_EQ(host_double_printed.front().substr(0, 3), "WED");

    // a running program only gets the number
    disp_clear_messages();
    // The message is cleared first, or the WED of the first half would still be showing and hide
    // whether the running program wrote one.
    eng_set_running(true);
    set_stack({num("12.252019")});
    ASSERT_EQ(run(CMD_DOW), E_NONE);
    eng_set_running(false);
    EXPECT_EQ(message(), "");
    EXPECT_EQ(text_of(level(0)), canon("3"));
}

// ---- DATE and TIME from the host's clock -------------------------------------------------

TEST_F(DateCommands, DateFromTheHost) {
    // The host gives the date as one number, year * 10000 + month * 100 + day, and the weekday
    // separately.
    host_double_date = 20191225;
    host_double_weekday = 3;
    const struct {
        Order o;
        const char *value, *text;
    } rows[] = {
        {MDY, "12.252019", "12/25/2019 WED"},
        {DMY, "25.122019", "25.12.2019 WED"},
        {YMD, "2019.1225", "2019-12-25 WED"},
    };
    for (const auto &r : rows) {
        order(r.o);
        set_stack({});
        ASSERT_EQ(run(CMD_DATE), E_NONE);
        EXPECT_EQ(text_of(level(0)), canon(r.value));
        EXPECT_EQ(message(), r.text);
    }
    // A one-digit month and day: the message pads both to 01/05, while the number in X pads only
    // the day, 1.052026.
    host_double_date = 20260105;
    host_double_weekday = 1;
    order(MDY);
    ASSERT_EQ(run(CMD_DATE), E_NONE);
    EXPECT_EQ(message(), "01/05/2026 MON");
    EXPECT_EQ(text_of(level(0)), canon("1.052026"));

    // a weekday outside 0-6 from the host indexes no table: the date's own
    host_double_weekday = 9;
    ASSERT_EQ(run(CMD_DATE), E_NONE);
    EXPECT_EQ(message(), "01/05/2026 MON");
    host_double_weekday = -4;
    ASSERT_EQ(run(CMD_DATE), E_NONE);
    EXPECT_EQ(message(), "01/05/2026 MON");
}

TEST_F(DateCommands, TimeFromTheHost) {
    // The host's time is hhmmss followed by hundredths, so 13453012 is 13:45:30.12. The number in
    // X keeps the hundredths as 13.453012 and the message drops them. Hour 0 shows as 12 AM, and
    // 23595999 must not round up to the next minute.
    const struct {
        uint32_t t;
        bool clock24;
        const char *value, *text;
    } rows[] = {
        {9050700, false, "9.0507", " 9:05:07 AM"}, {300000, false, "0.3", "12:30:00 AM"},
        {13453012, false, "13.453012", " 1:45:30 PM"}, {13453012, true, "13.453012", "13:45:30"},
        {12000000, false, "12", "12:00:00 PM"}, {9050700, true, "9.0507", " 9:05:07"},
        {23595999, true, "23.595999", "23:59:59"},
    };
    for (const auto &r : rows) {
        host_double_time = r.t;
        disp_set_clock_24h(r.clock24);
        set_stack({});
        ASSERT_EQ(run(CMD_TIME), E_NONE);
        EXPECT_EQ(text_of(level(0)), canon(r.value)) << r.t;
        EXPECT_EQ(message(), r.text) << r.t;
    }
}

// ---- ADATE, ATIME, ATIME24 ---------------------------------------------------------------

TEST_F(DateCommands, AdateTexts) {
    // The display digits p decide how much is written. In MDY, 0 gives the month, 2 adds the day,
    // 4 a two-digit year and 6 the full year; in YMD the year comes first and is always whole. The
    // sign of X is ignored.
    const struct {
        Order o;
        const char *x;
        int p;
        ErrorCode error;
        const char *text;
    } rows[] = {
        {MDY, "12.252019", 4, E_NONE, "12/25/19"},   {MDY, "12.252019", 6, E_NONE, "12/25/2019"},
        {MDY, "12.252019", 2, E_NONE, "12/25"},      {MDY, "12.252019", 0, E_NONE, "12"},
        {MDY, "-12.252019", 4, E_NONE, "12/25/19"},  {MDY, "1.052026", 11, E_NONE, "01/05/2026"},
        {DMY, "25.122019", 4, E_NONE, "25.12.19"},   {DMY, "5.012026", 5, E_NONE, "05.01.2026"},
        {YMD, "2019.1225", 4, E_NONE, "2019-12-25"}, {YMD, "2019.1225", 2, E_NONE, "2019-12"},
        {YMD, "2019.1225", 0, E_NONE, "2019"},       {YMD, "9999.9999", 4, E_NONE, "9999-99-99"},
        // the fields are not checked as a date
        {MDY, "13.452019", 6, E_NONE, "13/45/2019"},
        {MDY, "100", 4, E_INVALID_DATA, ""},         {YMD, "10000", 4, E_INVALID_DATA, ""},
        {MDY, "-100", 4, E_INVALID_DATA, ""},
    };
    for (const auto &r : rows) {
        order(r.o);
        digits(r.p);
        // Starting from an empty ALPHA also shows that a refused X appends nothing.
        alpha_clear();
        set_stack({num(r.x)});
        set_lastx_to("5");
        EXPECT_EQ(run(CMD_ADATE), r.error) << r.x;
        EXPECT_EQ(alpha(), r.text) << r.x << " p=" << r.p;
        // ADATE only reads X: the number stays and LASTX keeps its 5, on success and on error.
        EXPECT_EQ(text_of(level(0)), canon(r.x));
        EXPECT_EQ(text_of(stack_lastx_value()), canon("5"));
    }
}

TEST_F(DateCommands, AtimeTexts) {
    // Here p = 0 gives hours, 2 minutes, 4 seconds and 6 hundredths; an odd 1 already shows both
    // minute digits. A negative hour from 1 to 11 means afternoon, so -1.3 is 13:30, while -0.3
    // stays at midnight and -12 at noon. Hours such as 25 and 99 are written as they are, without
    // AM or PM.
    const struct {
        const char *x;
        int p;
        bool clock24;
        ErrorCode error;
        const char *text;
    } rows[] = {
        {"13.453", 4, false, E_NONE, " 1:45:30 PM"}, {"13.453", 4, true, E_NONE, "13:45:30"},
        {"-1.3", 2, true, E_NONE, "13:30"},          {"-1.3", 2, false, E_NONE, " 1:30 PM"},
        {"0.3", 4, false, E_NONE, "12:30:00 AM"},    {"0.3", 4, true, E_NONE, "00:30:00"},
        {"-0.3", 4, false, E_NONE, "12:30:00 AM"},   {"-0.3", 4, true, E_NONE, "00:30:00"},
        {"12", 2, false, E_NONE, "12:00 PM"},        {"-12", 2, true, E_NONE, "12:00"},
        {"25.1", 2, false, E_NONE, "25:10"},         {"99.5959", 4, false, E_NONE, "99:59:59"},
        {"9.05071234", 6, true, E_NONE, "09:05:07.12"}, {"9.0507", 0, false, E_NONE, " 9 AM"},
        {"11.5959", 11, false, E_NONE, "11:59:59.00 AM"}, {"23.5", 1, false, E_NONE, "11:50 PM"},
        {"100", 4, false, E_INVALID_DATA, ""},       {"-100", 4, true, E_INVALID_DATA, ""},
        // the binary build rounds the fraction as it does for dates
        {"13.453", 6, true, E_NONE, "13:45:30.00"},  {"1.1", 4, true, E_NONE, "01:10:00"},
    };
    for (const auto &r : rows) {
        disp_set_clock_24h(r.clock24);
        digits(r.p);
        // Has to follow digits(), which clears both flags.
        if (r.p == 11) { flag_set(40); flag_set(41); }
        alpha_clear();
        set_stack({num(r.x)});
        EXPECT_EQ(run(CMD_ATIME), r.error) << r.x;
        EXPECT_EQ(alpha(), r.text) << r.x << " p=" << r.p << (r.clock24 ? " 24h" : " 12h");
        EXPECT_EQ(text_of(level(0)), canon(r.x));
    }

    // ATIME24 leaves the clock as it was; the text joins what ALPHA held
    disp_set_clock_24h(false);
    digits(4);
    alpha_clear();
    alpha_append_text("AT ", 3, false);
    set_stack({num("13.453")});
    ASSERT_EQ(run(CMD_ATIME24), E_NONE);
    EXPECT_EQ(alpha(), "AT 13:45:30");
    EXPECT_FALSE(disp_modes().clock_24h);
}

TEST_F(DateCommands, OrderAndClockSettings) {
    // Each order command follows one that set a different flag, so YMD must clear 31 and MDY must
    // clear 67 to pass. CLK24 runs before CLK12 because SetUp leaves the 12-hour clock on, and
    // CLK12 would otherwise change nothing.
    ASSERT_EQ(run(CMD_DMY), E_NONE);
    EXPECT_TRUE(flag_is_set(31) && !flag_is_set(67));
    ASSERT_EQ(run(CMD_YMD), E_NONE);
    EXPECT_TRUE(!flag_is_set(31) && flag_is_set(67));
    ASSERT_EQ(run(CMD_MDY), E_NONE);
    EXPECT_TRUE(!flag_is_set(31) && !flag_is_set(67));
    ASSERT_EQ(run(CMD_CLK24), E_NONE);
    EXPECT_TRUE(disp_modes().clock_24h);
    ASSERT_EQ(run(CMD_CLK12), E_NONE);
    EXPECT_FALSE(disp_modes().clock_24h);
}

}  // namespace
