// The date and time commands.
//
// Map of this file:
//   digits of a date or time real
//   day numbers, decoding and encoding
//   DATE+, DDAYS, DDAYSC, DOW
//   DATE and TIME
//   ADATE, ATIME, ATIME24
//   the date order and the clock
#include "commands/date_commands.h"
#include "core/command_handlers.h"

#include <cstdint>

#include "core/exec.h"
#include "display/disp_append.h"
#include "display/disp_bitmap.h"
#include "display/disp_toggles.h"
#include "display/print_lines.h"
#include "display/value_text.h"
#include "numbers/real_format.h"
#include "memory/alpha.h"
#include "memory/flags.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "vornak_engine.h"

namespace {

constexpr int FLAG_DMY = 31;
constexpr int FLAG_YMD = 67;
// Dividing the result of scaled_digits by this gives the integer part; the remainder is the eight
// fraction digits.
constexpr int64_t EIGHT_PLACES = 100000000;

// Days before each month of a 365-day year, indexed by month - 1.
const int MonthStartDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// Three letters a day with Sunday as 0, so day w starts at 3 * w. There is no zero byte between
// names, which is why users pass the length 3.
const char WeekdayNames[] = "SUNMONTUEWEDTHUFRISAT";

enum DateOrder { ORDER_MDY, ORDER_DMY, ORDER_YMD };

DateOrder date_order() {
    // Flag 67 is tested first and wins when flag 31 is set as well.
    if (flag_is_set(FLAG_YMD)) return ORDER_YMD;
    return flag_is_set(FLAG_DMY) ? ORDER_DMY : ORDER_MDY;
}

// ---- digits of a date or time real ----------------------------------------------------

// v (0 <= v < 10000) times 10^8 as an integer: the digits of the integer part
// and the first eight of the fraction.  The decimal build drops any further
// digits; the binary build rounds, so that a typed 12.25 whose double lies a
// hair below yields the digits that were typed.
int64_t scaled_digits(const CalcReal &v) {
    // 12.252024 becomes 1225202400, that is 12 and 25202400. The bound on v keeps the product near
    // 10^12 at most, well inside 64 bits.
    CalcReal s = real_mul(v, real_from_int(100000000));
#if VORNAK_BINARY
    s = real_floor(real_add(s, real_from_ratio(1, 2)));
#else
    s = real_floor(s);
#endif
    return real_to_int64(s);
}

// The display digits of the format; 11 for ALL.
int display_digits() {
    DispFormat f = disp_current_format();
    // 11 lies above every digit threshold in ADATE and ATIME, so ALL shows each field in full.
    return f.mode == FMT_ALL ? 11 : f.digits;
}

void append_two(char *buf, int size, int *pos, int n) {
    // Each digit is reduced modulo 10, so exactly two characters are offered: 7 gives 07, and
    // anything above 99 keeps its last two digits.
    disp_append_char(buf, size, pos, static_cast<char>('0' + n / 10 % 10));
    disp_append_char(buf, size, pos, static_cast<char>('0' + n % 10));
}

// A message shown on row 0 from the keyboard, printed too in TRACE mode.
void show_and_print(const char *text, int length) {
    disp_show_message(0, text, length, false);
    if (flag_is_set(FLAG_PRINT_TRACE) && flag_is_set(FLAG_PRINTER)) print_line(text, length, true);
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

// ---- day numbers, decoding and encoding ------------------------------------------------

int date_to_day_number(int year, int month, int day) {
    // Division truncates toward zero, so a is -1 for January and February and 0 from March on.
    // Those two months count as the end of the previous year, which puts the leap day last.
    int a = (month - 14) / 12;
    // For 15 October 1582 the terms are 2331025 + 244 - 48 + 15 - 32075 = 2299161. Each division
    // must truncate where it stands; regrouping the factors changes the result.
    return (year + 4800 + a) * 1461 / 4 + (month - 2 - 12 * a) * 367 / 12 -
           (year + 4900 + a) / 100 * 3 / 4 + day - 32075;
}

ErrorCode date_from_day_number(int n, int *year, int *month, int *day) {
    // Checked before any output is written, so the fields stay untouched on an error. The bound
    // also keeps the products below within an int.
    if (n < DATE_FIRST_DAY || n > DATE_LAST_DAY) return E_OUT_OF_RANGE;
    // The inverse of date_to_day_number, peeling off centuries (k), years (i) and months counted
    // from March (j). Day 2299161 gives k = 64, i = 82, j = 8, and so 15 October 1582.
    int l = n + 68569;
    int k = 4 * l / 146097;
    l = l - (146097 * k + 3) / 4;
    int i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    int j = 80 * l / 2447;
    *day = l - 2447 * j / 80;
    // This is 1 just for January and February, which belong to the next calendar year: j = 11
    // gives month 11 + 2 - 12 = 1 and adds one to the year.
    l = j / 11;
    *month = j + 2 - 12 * l;
    *year = 100 * (k - 49) + i + l;
    return E_NONE;
}

ErrorCode date_decode(const CalcReal &x, int *year, int *month, int *day) {
    // These tests establish the range that scaled_digits needs. The sign bit is tested rather than
    // the value, so -0 is refused too.
    if (!real_isfinite(x) || real_signbit(x) || !real_lt(x, real_from_int(10000))) return E_INVALID_DATA;
    int64_t s = scaled_digits(x);
    int whole = static_cast<int>(s / EIGHT_PLACES);
    int fraction = static_cast<int>(s % EIGHT_PLACES);
    int y, m, d;
    if (date_order() == ORDER_YMD) {
        y = whole;
        // 2024.0315 has the fraction 03150000: the first two digits give month 3, the next two day
        // 15. Later digits are ignored.
        m = fraction / 1000000;
        d = fraction / 10000 % 100;
    } else {
        int second = fraction / 1000000;
        // 3.152024 has the fraction 15202400, so second is 15 and the year is 152024 % 10000 =
        // 2024.
        y = fraction / 100 % 10000;
        m = date_order() == ORDER_MDY ? whole : second;
        d = date_order() == ORDER_MDY ? second : whole;
    }
    // February is given 29 days here; the leap year test below settles whether the 29th exists.
    static const int month_days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes the table, so the order of these conditions matters.
    if (y < 1582 || y > 4320 || m < 1 || m > 12 || d < 1 || d > month_days[m - 1]) return E_INVALID_DATA;
    if (m == 2 && d == 29 && !is_leap(y)) return E_INVALID_DATA;
    // The first and last years are partial. These two tests match DATE_FIRST_DAY and
    // DATE_LAST_DAY, so a decoded date has a day number that date_from_day_number accepts.
    if (y == 1582 && (m < 10 || (m == 10 && d < 15))) return E_INVALID_DATA;
    if (y == 4320 && (m > 9 || (m == 9 && d > 10))) return E_INVALID_DATA;
    *year = y;
    *month = m;
    *day = d;
    return E_NONE;
}

void date_encode(CalcReal *out, int year, int month, int day) {
    switch (date_order()) {
    case ORDER_YMD: *out = real_div(real_from_int(year * 10000 + month * 100 + day), real_from_int(10000)); break;
    case ORDER_MDY:
        *out = real_div(real_from_int(month * 1000000 + day * 10000 + year), real_from_int(1000000));
        break;
    case ORDER_DMY:
        *out = real_div(real_from_int(day * 1000000 + month * 10000 + year), real_from_int(1000000));
        break;
    }
}

// Leap days are not counted, so 29 February and 1 March of one year get the same number: 31 + 29 -
// 1 and 59 + 1 - 1 are both 59.
int date_days_365(int year, int month, int day) { return year * 365 + MonthStartDays[month - 1] + day - 1; }

// Every month has 30 days, so the 31st falls together with the next 1st: 31 January adds 30 + 31 -
// 31 = 30, and 1 February adds 60 + 1 - 31 = 30.
int date_days_360(int year, int month, int day) { return year * 360 + month * 30 + day - 31; }

// ---- DATE+, DDAYS, DDAYSC, DOW ---------------------------------------------------------

namespace {

// A date operand must lie in 0 ... 100 (0 ... 10000 in YMD order).
bool date_operand_in_range(const CalcReal &x) {
    // A coarse check with both ends included; date_decode does the exact one afterwards.
    int limit = date_order() == ORDER_YMD ? 10000 : 100;
    return real_ge(x, real_from_int(0)) && real_le(x, real_from_int(limit));
}

// Level 0 is X, 1 is Y, 2 is Z. The reference points into the value on the stack, so it must not
// be used once a result has replaced that value.
const CalcReal &number_at(int level) { return val_as_real(stack_item(stack_top_index() - level))->x; }

using DayCount = int (*)(int, int, int);

// The days from the date at level depth + 1 to the date at level depth
// replace those dates (and, at depth 1, the method in X).
ErrorCode date_diff_by(int depth, DayCount count) {
    const CalcReal &earlier = number_at(depth + 1), &later = number_at(depth);
    if (!date_operand_in_range(earlier) || !date_operand_in_range(later)) return E_INVALID_DATA;
    int y1, m1, d1, y2, m2, d2;
    ErrorCode e = date_decode(earlier, &y1, &m1, &d1);
    if (e == E_NONE) e = date_decode(later, &y2, &m2, &d2);
    if (e != E_NONE) return e;
    // Later minus earlier, so the result is negative when the date nearer to X comes first in the
    // calendar.
    RealValue *r = val_new_real(real_from_int(count(y2, m2, d2) - count(y1, m1, d1)));
    if (!r) return E_INSUFFICIENT_MEMORY;
    // Depth 0 consumes the two dates; depth 1 consumes the method as well.
    return depth == 0 ? stack_binary_result(r) : stack_ternary_result(r);
}

}  // namespace

ErrorCode cmd_date_plus(CommandArg *) {
    const CalcReal &date = number_at(1), &days = number_at(0);
    if (!date_operand_in_range(date)) return E_INVALID_DATA;
    // The limit is applied before the conversion to int, so the sum below cannot overflow. The
    // negated form also refuses a value for which neither comparison holds.
    if (!(real_ge(days, real_from_int(-1000000)) && real_le(days, real_from_int(1000000)))) return E_OUT_OF_RANGE;
    int y, m, d;
    ErrorCode e = date_decode(date, &y, &m, &d);
    if (e != E_NONE) return e;
    // The fraction of the day count is dropped toward zero: -1.9 goes back one day.
    int n = date_to_day_number(y, m, d) + real_to_int(real_trunc(days));
    // The sum may lie outside the calendar even though both operands were accepted, and then this
    // call supplies the error.
    e = date_from_day_number(n, &y, &m, &d);
    if (e != E_NONE) return e;
    CalcReal result;
    date_encode(&result, y, m, d);
    RealValue *r = val_new_real(result);
    if (!r) return E_INSUFFICIENT_MEMORY;
    return stack_binary_result(r);
}

ErrorCode cmd_ddays(CommandArg *) { return date_diff_by(0, date_to_day_number); }

ErrorCode cmd_ddaysc(CommandArg *) {
    const CalcReal &method = number_at(0);
    DayCount count;
    // The method must equal 1, 2 or 3 exactly: true calendar days, 365-day years or 360-day years.
    if (real_int_eq(1, method)) count = date_to_day_number;
    else if (real_int_eq(2, method)) count = date_days_365;
    else if (real_int_eq(3, method)) count = date_days_360;
    else return E_INVALID_DATA;
    return date_diff_by(1, count);
}

ErrorCode cmd_dow(CommandArg *) {
    const CalcReal &date = number_at(0);
    if (!date_operand_in_range(date)) return E_INVALID_DATA;
    int y, m, d;
    ErrorCode e = date_decode(date, &y, &m, &d);
    if (e != E_NONE) return e;
    // Adding 1 makes Sunday 0: day 2299161 gives 2299162 % 7 = 5, a Friday.
    int weekday = (date_to_day_number(y, m, d) + 1) % 7;
    RealValue *r = val_new_real(real_from_int(weekday));
    if (!r) return E_INSUFFICIENT_MEMORY;
    // Shown only from the keyboard, and only once the result exists, so a failed allocation
    // displays nothing.
    if (!exec_program_running()) show_and_print(WeekdayNames + 3 * weekday, 3);
    stack_unary_result(r);
    return E_NONE;
}

// ---- DATE and TIME -------------------------------------------------------------------

ErrorCode cmd_date(CommandArg *) {
    uint32_t ymd = 0;
    int weekday = 0;
    host_get_time_date(nullptr, &ymd, &weekday);
    // The host packs the date as year, month and day in decimal: 20240315 splits into 2024, 3 and
    // 15.
    int year = static_cast<int>(ymd / 10000), month = static_cast<int>(ymd / 100 % 100),
        day = static_cast<int>(ymd % 100);
    CalcReal value;
    switch (date_order()) {
    case ORDER_YMD: value = real_div(real_from_int64(ymd), real_from_int(10000)); break;
    case ORDER_DMY:
        value = real_div(real_from_int64(int64_t{day} * 1000000 + month * 10000 + year), real_from_int(1000000));
        break;
    case ORDER_MDY:
        value = real_div(real_from_int64(int64_t{month} * 1000000 + day * 10000 + year), real_from_int(1000000));
        break;
    }
    RealValue *r = val_new_real(value);
    if (!r) return E_INSUFFICIENT_MEMORY;
    if (!exec_program_running()) {
        char text[64];
        // The text is limited by the buffer and by the width of the screen, whichever is smaller.
        int size = disp_screen().cols < 64 ? disp_screen().cols : 64, pos = 0;
        switch (date_order()) {
        case ORDER_YMD:
            disp_append_int(text, size, &pos, year);
            disp_append_char(text, size, &pos, '-');
            append_two(text, size, &pos, month);
            disp_append_char(text, size, &pos, '-');
            append_two(text, size, &pos, day);
            break;
        case ORDER_DMY:
        case ORDER_MDY: {
            char sep = date_order() == ORDER_DMY ? '.' : '/';
            append_two(text, size, &pos, date_order() == ORDER_DMY ? day : month);
            disp_append_char(text, size, &pos, sep);
            append_two(text, size, &pos, date_order() == ORDER_DMY ? month : day);
            disp_append_char(text, size, &pos, sep);
            disp_append_int(text, size, &pos, year);
            break;
        }
        }
        // the host's weekday indexes a table: one outside 0-6 is not used
        if (weekday < 0 || weekday > 6) weekday = ((date_to_day_number(year, month, day) + 1) % 7 + 7) % 7;
        disp_append_char(text, size, &pos, ' ');
        disp_append_bytes(text, size, &pos, WeekdayNames + 3 * weekday, 3);
        show_and_print(text, pos);
    }
    return stack_push(r);
}

ErrorCode cmd_time(CommandArg *) {
    uint32_t t = 0;
    host_get_time_date(&t, nullptr, nullptr);
    // The packed time becomes HH.MMSS with hundredths behind: 14305200 gives 14.3052.
    RealValue *r = val_new_real(real_div(real_from_int64(t), real_from_int(1000000)));
    if (!r) return E_INSUFFICIENT_MEMORY;
    if (!exec_program_running()) {
        char text[32];
        int size = sizeof text, pos = 0;
        int hour = static_cast<int>(t / 1000000 % 100);
        const char *suffix = nullptr;
        if (!disp_modes().clock_24h) {
            // The suffix is chosen before the hour is reduced: 0 becomes 12 AM, 12 stays 12 PM and
            // 13 becomes 1 PM.
            suffix = hour < 12 ? " AM" : " PM";
            hour %= 12;
            if (hour == 0) hour = 12;
        }
        if (hour < 10) disp_append_char(text, size, &pos, ' ');
        disp_append_int(text, size, &pos, hour);
        disp_append_char(text, size, &pos, ':');
        append_two(text, size, &pos, static_cast<int>(t / 10000 % 100));
        disp_append_char(text, size, &pos, ':');
        append_two(text, size, &pos, static_cast<int>(t / 100 % 100));
        if (suffix) disp_append_bytes(text, size, &pos, suffix, 3);
        show_and_print(text, pos);
    }
    return stack_push(r);
}

// ---- ADATE, ATIME, ATIME24 --------------------------------------------------------------

ErrorCode cmd_adate(CommandArg *) {
    CalcReal v = real_abs(number_at(0));
    DateOrder order = date_order();
    // The fields are not checked against the calendar, just the size of the integer part, so 99.99
    // is spelled out too.
    if (!real_lt(v, real_from_int(order == ORDER_YMD ? 10000 : 100))) return E_INVALID_DATA;
    int64_t s = scaled_digits(v);
    int whole = static_cast<int>(s / EIGHT_PLACES), fraction = static_cast<int>(s % EIGHT_PLACES);
    // The display format decides how much is appended. With 3.152024 in MDY order, 0 digits give
    // 03, 2 give 03/15, 4 give 03/15/24 and 6 give 03/15/2024.
    int p = display_digits();
    char text[10];
    int size = sizeof text, pos = 0;
    if (order == ORDER_YMD) {
        disp_append_int(text, size, &pos, whole);
        if (p > 0) {
            disp_append_char(text, size, &pos, '-');
            append_two(text, size, &pos, fraction / 1000000);
        }
        if (p > 2) {
            disp_append_char(text, size, &pos, '-');
            append_two(text, size, &pos, fraction / 10000 % 100);
        }
    } else {
        char sep = order == ORDER_DMY ? '.' : '/';
        int year = fraction / 100 % 10000;
        append_two(text, size, &pos, whole);
        if (p > 0) {
            disp_append_char(text, size, &pos, sep);
            append_two(text, size, &pos, fraction / 1000000);
        }
        if (p > 2) {
            disp_append_char(text, size, &pos, sep);
            if (p > 4) append_two(text, size, &pos, year / 100);
            append_two(text, size, &pos, year % 100);
        }
    }
    alpha_append_text(text, pos, false);
    return E_NONE;
}

ErrorCode cmd_atime(CommandArg *) {
    const CalcReal &x = number_at(0);
    bool negative = real_lt(x, real_from_int(0));
    CalcReal v = real_abs(x);
    if (!real_lt(v, real_from_int(100))) return E_INVALID_DATA;
    // rounded to eight places in the binary build too: a typed 13.4530 is
    // 13:45:30 there as well, not the 13:45:29.99 of its double's digits
    int64_t s = scaled_digits(v);
    int hour = static_cast<int>(s / EIGHT_PLACES);
    // Six digits remain, minutes, seconds and hundredths: 13.4530 gives 453000. Anything finer is
    // cut off.
    int f = static_cast<int>(s % EIGHT_PLACES / 100);
    // With hour 0 the sign is dropped, so -0.30 is half past midnight and not an afternoon time.
    if (hour == 0) negative = false;
    const char *suffix = nullptr;
    if (!disp_modes().clock_24h) {
        // Hours from 24 to 99 keep their number and get no suffix even on the 12-hour clock.
        if (hour < 24) {
            // Decided before the hour is rewritten below. Both -3 and 15 come out as 3 PM.
            suffix = negative || hour > 11 ? " PM" : " AM";
            if (hour == 0) hour = 12;
            else if (hour > 12) hour -= 12;
        }
    } else if (negative && hour >= 1 && hour <= 11) {
        hour += 12;   // a negative time is in the afternoon
    }
    int p = display_digits();
    char text[14];
    int size = sizeof text, pos = 0;
    if (hour < 10) disp_append_char(text, size, &pos, disp_modes().clock_24h ? '0' : ' ');
    disp_append_int(text, size, &pos, hour);
    // No digits show the hour alone, 1 adds the minutes, 3 the seconds and 5 the hundredths.
    if (p > 0) {
        disp_append_char(text, size, &pos, ':');
        append_two(text, size, &pos, f / 10000);
    }
    if (p > 2) {
        disp_append_char(text, size, &pos, ':');
        append_two(text, size, &pos, f / 100 % 100);
    }
    if (p > 4) {
        disp_append_char(text, size, &pos, '.');
        append_two(text, size, &pos, f % 100);
    }
    if (suffix) disp_append_bytes(text, size, &pos, suffix, 3);
    alpha_append_text(text, pos, false);
    return E_NONE;
}

ErrorCode cmd_atime24(CommandArg *arg) {
    bool saved = disp_modes().clock_24h;
    // cmd_atime reads the clock mode itself, so the mode is switched around the call and restored
    // whether or not the call succeeds.
    disp_set_clock_24h(true);
    ErrorCode e = cmd_atime(arg);
    disp_set_clock_24h(saved);
    return e;
}

// ---- the date order and the clock -----------------------------------------------------

ErrorCode cmd_clk12(CommandArg *) {
    disp_set_clock_24h(false);
    return E_NONE;
}
ErrorCode cmd_clk24(CommandArg *) {
    disp_set_clock_24h(true);
    return E_NONE;
}
ErrorCode cmd_dmy(CommandArg *) {
    // Each order command writes both flags. Without clearing flag 67 here, date_order would go on
    // answering YMD.
    flag_set(FLAG_DMY);
    flag_clear(FLAG_YMD);
    return E_NONE;
}
ErrorCode cmd_mdy(CommandArg *) {
    flag_clear(FLAG_DMY);
    flag_clear(FLAG_YMD);
    return E_NONE;
}
ErrorCode cmd_ymd(CommandArg *) {
    flag_clear(FLAG_DMY);
    flag_set(FLAG_YMD);
    return E_NONE;
}
