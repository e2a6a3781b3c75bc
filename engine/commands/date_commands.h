// The calendar and the clock: DATE and TIME from the host's clock, date
// arithmetic on dates held as reals (DATE+, DDAYS, DDAYSC, DOW), dates and
// times appended to ALPHA (ADATE, ATIME, ATIME24), the date order (DMY, MDY,
// YMD) and the 12/24-hour clock (CLK12, CLK24).
//
// A date is a real whose digits spell it in the current order: MM.DDYYYY
// (flags 31 and 67 clear), DD.MMYYYY (flag 31) or YYYY.MMDD (flag 67).
// Dates are Gregorian, 15 October 1582 to 10 September 4320, counted by
// their Julian day numbers 2299161 to 3299160.
#pragma once

#include "core/command_numbers.h"
#include "core/command_table.h"
#include "numbers/real.h"

constexpr int DATE_FIRST_DAY = 2299161;   // 15 October 1582
constexpr int DATE_LAST_DAY = 3299160;    // 10 September 4320

// A date real in the current order to its fields: 0, or 5 "Invalid Data"
// when they are not a date of the calendar.
ErrorCode date_decode(const CalcReal &x, int *year, int *month, int *day);
int date_to_day_number(int year, int month, int day);
// 0, or 2 "Out of Range" outside the calendar.
ErrorCode date_from_day_number(int n, int *year, int *month, int *day);
// The date real of the fields in the current order.
void date_encode(CalcReal *out, int year, int month, int day);
// The day counts of DDAYSC's 365-day and 360-day methods.
int date_days_365(int year, int month, int day);
int date_days_360(int year, int month, int day);
