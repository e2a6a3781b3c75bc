#!/usr/bin/env python3
"""Writes tests/data/date_cases.txt from Python's datetime: a large random
sample of the calendar's days with their Julian day numbers and weekdays,
every boundary day, and field triples that are no date (or lie outside
15 October 1582 to 10 September 4320) for the validity checks.

Line format:
  V year month day jdn weekday   a valid day; weekday 0 is Sunday
  I year month day               fields that the calendar refuses
"""
import datetime
import os
import random

FIRST = datetime.date(1582, 10, 15)
LAST = datetime.date(4320, 9, 10)
JDN_OFFSET = 1721425   # date.toordinal() + this is the Julian day number


def valid_line(d):
    return 'V %d %d %d %d %d' % (d.year, d.month, d.day, d.toordinal() + JDN_OFFSET, d.isoweekday() % 7)


def is_valid(y, m, d):
    try:
        day = datetime.date(y, m, d)
    except ValueError:
        return False
    return FIRST <= day <= LAST


def main():
    rng = random.Random(1582)
    lines = ['# V y m d jdn weekday | I y m d  (written by tools/gen_date_cases.py)']
    days = set()
    span = LAST.toordinal() - FIRST.toordinal()
    while len(days) < 40000:
        days.add(FIRST.toordinal() + rng.randint(0, span))
    # the edges of the calendar, of every leap-day kind and of the years
    special = [FIRST, LAST, datetime.date(1582, 12, 31), datetime.date(1600, 2, 29),
               datetime.date(1700, 2, 28), datetime.date(1700, 3, 1), datetime.date(1900, 2, 28),
               datetime.date(1900, 3, 1), datetime.date(2000, 2, 29), datetime.date(2019, 12, 25),
               datetime.date(2400, 2, 29), datetime.date(4000, 2, 29), datetime.date(4320, 1, 1)]
    for d in special:
        days.add(d.toordinal())
    for n in sorted(days):
        lines.append(valid_line(datetime.date.fromordinal(n)))

    invalid = {(1582, 10, 14), (1582, 10, 4), (1582, 1, 1), (1581, 12, 31), (1900, 2, 29), (2019, 2, 29),
               (2100, 2, 29), (4320, 9, 11), (4320, 12, 31), (4321, 1, 1), (2020, 4, 31), (2020, 6, 31),
               (2020, 9, 31), (2020, 11, 31), (2020, 2, 30), (2020, 13, 1), (2020, 0, 10), (2020, 5, 0),
               (2020, 1, 32), (2000, 2, 30)}
    while len(invalid) < 3000:
        y, m, d = rng.randint(1575, 4330), rng.randint(0, 13), rng.randint(0, 32)
        if not is_valid(y, m, d):
            invalid.add((y, m, d))
    for y, m, d in sorted(invalid):
        assert not is_valid(y, m, d)
        lines.append('I %d %d %d' % (y, m, d))
    out = os.path.join(os.path.dirname(__file__), '..', 'tests', 'data', 'date_cases.txt')
    with open(out, 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
