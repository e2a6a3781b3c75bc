// The integer path of ISG and DSE against the general path it replaces
// where it can: which counters take it, and that every counter, random or
// at an edge, comes out bit for bit the same with the same answer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "commands/counter_step.h"
#include "commands/program_control.h"
#include "numbers/real.h"

namespace {

// The general path reads the largest finite value, which engine start sets;
// a filtered run may reach these tests before any engine has started.
class CounterStepExact : public ::testing::Test {
protected:
    void SetUp() override { real_init_constants(); }
};

struct PathCase {
    const char *counter;
    bool exact;   // takes the integer path
};

TEST_F(CounterStepExact, WhichCountersTakeTheIntegerPath) {
    const PathCase cases[] = {
        {"1.00502", !VORNAK_BINARY},
        {"-999999999.00001", !VORNAK_BINARY},
        {"0", true},
        {"-0", true},
        {"5", true},
        {"-42", true},
        {"nan", false},
        {"inf", false},
        {"-inf", false},
        {"1E40", false},
#if VORNAK_BINARY
        {"9007199254740991", true},    // 2^53 - 1
        {"-9007199254740991", true},
        {"9007199254740992", false},   // 2^53: adding 1 is not exact
        {"0.5", false},
        {"1E300", false},
#else
        {"1E5", true},                    // exponent above 0: scaled to exponent 0
        {"0E3", true},
        {"9E18", true},
        {"1E19", false},                  // 10^19 does not fit below 2^63
        {"9223372036854775807", true},    // 2^63 - 1
        {"-9223372036854775807", true},
        {"9223372036854775808", false},   // 2^63
        {"18446744073709551616", false},  // 2^64: the coefficient's upper word
        {"1.0000000000000001", true},     // 16 digits after the point
        {"1.00000000000000001", false},   // 17
        {"1E-16", true},
        {"0E-17", false},
        {"123456789012345678901234567890", false},
#endif
    };
    for (const PathCase &c : cases) {
        for (bool isg : {true, false}) {
            CalcReal v = real_from_string(c.counter);
            const CalcReal before = v;
            ErrorCode answer = E_NONE;
            EXPECT_EQ(counter_step_exact(&v, isg, &answer), c.exact) << c.counter;
            if (!c.exact) {
                EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0) << "left alone: " << c.counter;
                EXPECT_EQ(answer, E_NONE) << c.counter;
            }
        }
    }
}

// The value's bits in hexadecimal, high word first, for failure messages.
std::string bits_of(const CalcReal &v) {
    uint64_t words[2] = {0, 0};
    std::memcpy(words, &v, sizeof v);
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(words[1]),
                  static_cast<unsigned long long>(words[0]));
    return text;
}

// Steps a copy of *v with both paths and compares value bits and answer;
// leaves the general path's result in *v for the next step of a chain.
// Returns whether the integer path took it.
bool check_one(CalcReal *v, bool isg, const char *label) {
    CalcReal exact = *v;
    CalcReal general = *v;
    ErrorCode fast_answer = E_NONE;
    const bool took = counter_step_exact(&exact, isg, &fast_answer);
    const ErrorCode general_answer = loop_step_counter_general(&general, isg);
    CalcReal whole = *v;
    const ErrorCode whole_answer = loop_step_counter(&whole, isg);
    const std::string text = bits_of(*v);
    if (took) {
        EXPECT_EQ(fast_answer, general_answer) << (isg ? "ISG " : "DSE ") << text << " " << label;
        EXPECT_EQ(std::memcmp(&exact, &general, sizeof exact), 0)
            << (isg ? "ISG " : "DSE ") << text << " " << label;
    }
    EXPECT_EQ(whole_answer, general_answer) << text;
    EXPECT_EQ(std::memcmp(&whole, &general, sizeof whole), 0) << text;
    *v = general;
    return took;
}

#if VORNAK_BINARY

CalcReal from_double(double d) { return CalcReal{d}; }

// Counters a double holds: integers of every size up to and past 2^53, and
// ccccc.fffii fractions that take the general path.
CalcReal random_counter(std::mt19937_64 &rng) {
    std::uniform_int_distribution<int> shape(0, 5);
    const double sign = (rng() & 1) != 0 ? -1.0 : 1.0;
    switch (shape(rng)) {
    case 0: return from_double(sign * static_cast<double>(rng() % 200));
    case 1: {   // near 2^53, on both sides
        const int64_t d = static_cast<int64_t>(rng() % 64) - 32;
        return from_double(sign * (0x1p53 + static_cast<double>(d)));
    }
    case 2: {   // any number of bits
        const int bits = static_cast<int>(rng() % 64);
        return from_double(sign * static_cast<double>(rng() >> (63 - bits)));
    }
    case 3: {   // ccccc.fffii, an approximate fraction
        const double c = static_cast<double>(rng() % 100000);
        return from_double(sign * (c + static_cast<double>(rng() % 100000) / 100000.0));
    }
    case 4: {   // powers of ten and their neighbours
        const double p = std::pow(10.0, static_cast<double>(rng() % 20));
        return from_double(sign * (p + static_cast<double>(static_cast<int>(rng() % 3) - 1)));
    }
    default: {
        const double specials[] = {0.0, -0.0, 1.0, -1.0, 2.0, 1e300, INFINITY, -INFINITY, NAN, 0.5};
        return from_double(specials[rng() % (sizeof specials / sizeof specials[0])]);
    }
    }
}

#else

uint64_t pow10u(int k) {
    uint64_t p = 1;
    for (int i = 0; i < k; i++) p *= 10;
    return p;
}

// The counter ±coefficient E exponent, read from text so that the encoding
// is the decimal library's own.
CalcReal from_parts(bool negative, const std::string &coefficient, int exponent) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%sE%d", negative ? "-" : "", coefficient.c_str(), exponent);
    return real_from_string(text);
}

std::string digits_of(uint64_t n) { return std::to_string(n); }

// Counters of every shape the integer path must match or refuse: typed
// ccccc.fffii with and without trailing zeros, any coefficient size at any
// exponent, coefficients near 2^63, 2^64 and powers of ten, and beyond.
CalcReal random_counter(std::mt19937_64 &rng) {
    std::uniform_int_distribution<int> shape(0, 6);
    const bool negative = (rng() & 1) != 0;
    switch (shape(rng)) {
    case 0:
    case 1: {   // ccccc.fffii followed by trailing zeros, or cut short
        const uint64_t c = rng() % pow10u(static_cast<int>(rng() % 13));
        const uint64_t fff = rng() % 1000;
        const uint64_t ii = rng() % 4 == 0 ? 0 : rng() % 100;
        const int zeros = static_cast<int>(rng() % 9);
        const int cut = static_cast<int>(rng() % 6);   // fraction digits dropped
        const uint64_t body = (c * 1000 + fff) * 100 + ii;
        return from_parts(negative, digits_of(body / pow10u(cut)) + std::string(static_cast<size_t>(zeros), '0'),
                          cut - 5 - zeros);
    }
    case 2: {   // any coefficient size at any exponent
        const int digits = 1 + static_cast<int>(rng() % 19);
        const uint64_t coefficient = rng() % pow10u(digits);
        return from_parts(negative, digits_of(coefficient), static_cast<int>(rng() % 26) - 21);
    }
    case 3: {   // near 2^63 and 2^64
        const uint64_t base = rng() % 2 == 0 ? (uint64_t{1} << 63) : ~uint64_t{0};
        const uint64_t d = rng() % 256;
        const uint64_t coefficient = base == ~uint64_t{0} ? base - d : base - 128 + d;
        return from_parts(negative, digits_of(coefficient), static_cast<int>(rng() % 20) - 18);
    }
    case 4: {   // near powers of ten, exponents above zero included
        const int k = static_cast<int>(rng() % 20);
        const uint64_t p = pow10u(k);
        const uint64_t coefficient = p + (rng() % 3) - 1 + (p == 1 ? 1 : 0);
        return from_parts(negative, digits_of(coefficient), static_cast<int>(rng() % 24) - 17);
    }
    case 5: {   // more than 64 bits of coefficient
        return from_parts(negative, digits_of(rng()) + digits_of(rng() % 1000000),
                          static_cast<int>(rng() % 30) - 20);
    }
    default: {
        const char *const specials[] = {"0", "-0", "0E-5", "-0E-16", "0E-17", "0E4", "1", "-1",
                                        "1.00", "-1.00", "1E40", "-1E40", "inf", "-inf", "nan",
                                        "9.99999999999999999999999999999999E6144", "1E-6176"};
        return real_from_string(specials[rng() % (sizeof specials / sizeof specials[0])]);
    }
    }
}

#endif

// Each random counter is stepped a few times in a row, ISG or DSE at
// random, so the values the steps themselves produce (a count that crossed
// zero, a counter that reached zero) are stepped again.
void run_equivalence(uint64_t seed, int counters) {
    std::mt19937_64 rng(seed);
    int exact = 0;
    int steps = 0;
    for (int i = 0; i < counters && !::testing::Test::HasFailure(); i++) {
        CalcReal v = random_counter(rng);
        const int chain = 1 + static_cast<int>(rng() % 3);
        for (int s = 0; s < chain; s++) {
            exact += check_one(&v, (rng() & 1) != 0, "random") ? 1 : 0;
            steps++;
        }
    }
    // Most shapes lie inside the integer path in the decimal build; the
    // comparison would prove little if hardly any did.
    EXPECT_GT(exact, steps / (VORNAK_BINARY ? 4 : 2));
}

// Sized to stay within seconds under the sanitizers; the disabled run below
// takes twenty million counters.
TEST_F(CounterStepExact, MatchesTheGeneralPathOnRandomCounters) {
    run_equivalence(0x15ec0de, 60000);
}

// A longer run of the same comparison: --gtest_also_run_disabled_tests.
TEST_F(CounterStepExact, DISABLED_MatchesTheGeneralPathOnManyRandomCounters) {
    run_equivalence(0x5eed54, 20000000);
}

// Whole loops from start to the skip, each step compared: counts that
// cross zero, reach the final value exactly, or step by ii 0 meaning 1.
TEST_F(CounterStepExact, WholeLoopsMatch) {
    const struct { const char *start; bool isg; } loops[] = {
        {"-5.00502", true}, {"-3.00003", true}, {"-0.01001", true}, {"0.00500", true},
        {"-7.00000", true}, {"-1", true}, {"7.00099", false}, {"3.00102", false},
        {"0.5", false}, {"2.00001", false}, {"-2", false}, {"5", false}, {"1.00000000000000", false},
    };
    for (const auto &loop : loops) {
        CalcReal v = real_from_string(loop.start);
        for (int s = 0; s < 40; s++) check_one(&v, loop.isg, loop.start);
    }
}

}   // namespace
