// Matrix bodies in the state file: the number cells of a body travel in runs,
// so the records are checked against an encoder written here that lays them
// out one cell at a time, in this build's number format and in the other
// build's (a decimal128 or a double per number), with runs that cross the
// reader's conversion blocks; and every cut of a body must fail its read
// with nothing kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/program.h"
#include "core/state.h"
#include "core/state_fields.h"
#include "core/state_fixture.h"
#include "memory/variables.h"
#include "numbers/value.h"

namespace {

constexpr bool DECIMAL_BUILD = sizeof(CalcReal) == 16;

// What a cell of a test matrix holds: a number k + 0.5 or a text of some length.
struct CellPlan {
    bool text;
    int k;        // the number's k, or the text's seed
    int length;   // the text's length
};

struct BodyCase {
    const char *what;
    int rows, columns;
    std::function<CellPlan(int i)> cell;
};

CellPlan number(int i) { return {false, i - 400, 0}; }
CellPlan text(int i, int length) { return {true, i, length}; }

// 900 cells: more than three of the reader's conversion blocks of 256 numbers.
const BodyCase REAL_BODIES[] = {
    {"all numbers", 3, 300, [](int i) { return number(i); }},
    {"one number", 1, 1, [](int i) { return number(i); }},
    {"one text", 1, 1, [](int i) { return text(i, 3); }},
    {"text first", 3, 300, [](int i) { return i == 0 ? text(i, 2) : number(i); }},
    {"text last", 3, 300, [](int i) { return i == 899 ? text(i, 2) : number(i); }},
    {"texts at a block's edge", 3, 300, [](int i) { return i == 255 || i == 256 || i == 512 ? text(i, 4) : number(i); }},
    {"text every 7th", 30, 30, [](int i) { return i % 7 == 3 ? text(i, 1 + i % 5) : number(i); }},
    {"long and empty texts", 9, 100,
     [](int i) { return i % 50 == 0 ? text(i, VAL_CELL_SHORT_MAX + 1 + i % 9) : i % 61 == 0 ? text(i, 0) : number(i); }},
    {"numbers and texts alternate", 2, 301, [](int i) { return i % 2 ? text(i, 1) : number(i); }},
    {"all texts", 4, 5, [](int i) { return text(i, i % 3 + 1); }},
};

std::string text_of(const CellPlan &c) {
    std::string s;
    for (int j = 0; j < c.length; j++) s += static_cast<char>('A' + (c.k + j) % 26);
    return s;
}

CalcReal value_of(int k) { return real_add(real_from_int(k), real_div(real_from_int(1), real_from_int(2))); }

RealMatrixValue *make_matrix(const BodyCase &c) {
    RealMatrixValue *m = val_new_real_matrix(c.rows, c.columns);
    for (int i = 0; m != nullptr && i < c.rows * c.columns; i++) {
        const CellPlan p = c.cell(i);
        if (p.text) {
            const std::string t = text_of(p);
            EXPECT_NE(val_matrix_set_text(m, i, t.data(), p.length), 0);
        } else {
            val_matrix_set_number(m, i, value_of(p.k));
        }
    }
    return m;
}

// ---- the encoder: a record laid out one field at a time ----------------------------------
struct Record {
    std::vector<uint8_t> bytes;
    void put(const void *p, size_t n) {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void byte(int v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void int32(int32_t v) { put(&v, 4); }
};

// The number k + 0.5 as the other build writes it: a double, or a decimal128
// with the coefficient 10k + 5 and the exponent -1 (the exponent biased by
// 6176 above bit 49 of the high word, the sign in bit 63).
void put_decimal128(Record *r, bool negative, uint64_t coefficient, int exponent) {
    const uint64_t low = coefficient;
    const uint64_t high = (negative ? 1ull << 63 : 0) | static_cast<uint64_t>(exponent + 6176) << 49;
    r->put(&low, 8);
    r->put(&high, 8);
}
void put_foreign(Record *r, int k) {
    if (DECIMAL_BUILD) {
        const double d = k + 0.5;
        r->put(&d, 8);
    } else {
        const int64_t c = 10 * static_cast<int64_t>(k) + 5;
        put_decimal128(r, c < 0, static_cast<uint64_t>(c < 0 ? -c : c), -1);
    }
}

Record encode_real_matrix(const BodyCase &c, bool foreign) {
    Record r;
    r.byte(VK_REAL_MATRIX);
    r.int32(c.rows);
    r.int32(c.columns);
    const int n = c.rows * c.columns;
    for (int i = 0; i < n; i++) {
        const CellPlan p = c.cell(i);
        r.byte(!p.text ? CK_NUMBER : p.length <= VAL_CELL_SHORT_MAX ? CK_SHORT_TEXT : CK_LONG_TEXT);
    }
    for (int i = 0; i < n; i++) {
        const CellPlan p = c.cell(i);
        if (p.text) {
            r.int32(p.length);
            r.put(text_of(p).data(), static_cast<size_t>(p.length));
        } else if (foreign) {
            put_foreign(&r, p.k);
        } else {
            const CalcReal x = value_of(p.k);
            r.put(&x, sizeof x);
        }
    }
    return r;
}

// ---- moving records through the stream -------------------------------------------------------
class StateBodies : public StateTest {
protected:
    StateVersionScope version{STATE_VERSION_CURRENT};

    void TearDown() override {
        state_set_file_decimal(false);
        StateTest::TearDown();
    }

    static std::vector<uint8_t> written(const Value *v) {
        std::FILE *f = std::tmpfile();
        state_set_stream(f);
        EXPECT_TRUE(state_write_value(v));
        state_set_stream(nullptr);
        std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(f)));
        std::rewind(f);
        if (!bytes.empty()) {
            EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        }
        std::fclose(f);
        return bytes;
    }

    // The value the bytes (the first `length` of them) hold, read in the
    // given file format; none when the read failed.  measured: the reader
    // knows where the stream ends, as in a whole load.
    static Value *read(const std::vector<uint8_t> &bytes, size_t length, bool foreign, bool measured, bool *ok) {
        std::FILE *f = std::tmpfile();
        if (length > 0) std::fwrite(bytes.data(), 1, length, f);
        std::rewind(f);
        state_set_stream(measured ? f : nullptr);
        state_measure_stream();   // without a stream: the end is unknown
        state_set_stream(f);
        state_set_file_decimal(foreign ? !DECIMAL_BUILD : DECIMAL_BUILD);
        Value *v = nullptr;
        *ok = state_read_value(&v);
        state_set_stream(nullptr);
        std::fclose(f);
        return v;
    }
};

void expect_cells(const RealMatrixValue *m, const BodyCase &c, const std::string &where) {
    ASSERT_NE(m, nullptr) << where;
    ASSERT_EQ(m->rows, c.rows) << where;
    ASSERT_EQ(m->columns, c.columns) << where;
    for (int i = 0; i < c.rows * c.columns; i++) {
        const CellPlan p = c.cell(i);
        if (!p.text) {
            ASSERT_EQ(m->body->kinds[i], CK_NUMBER) << where << ", cell " << i;
            ASSERT_TRUE(real_eq(m->body->cells[i].number, value_of(p.k))) << where << ", cell " << i;
            continue;
        }
        ASSERT_NE(m->body->kinds[i], CK_NUMBER) << where << ", cell " << i;
        const char *t;
        int length;
        val_matrix_get_text_c(m, i, &t, &length);
        ASSERT_EQ(std::string(t, static_cast<size_t>(length)), text_of(p)) << where << ", cell " << i;
    }
}

TEST_F(StateBodies, ARealMatrixIsWrittenAsItsCellsOneByOneAndReadBack) {
    for (const BodyCase &c : REAL_BODIES) {
        RealMatrixValue *m = make_matrix(c);
        ASSERT_NE(m, nullptr) << c.what;
        const std::vector<uint8_t> bytes = written(m);
        val_free(m);
        ASSERT_EQ(bytes, encode_real_matrix(c, false).bytes) << c.what;
        bool ok;
        Value *v = read(bytes, bytes.size(), false, true, &ok);
        ASSERT_TRUE(ok) << c.what;
        expect_cells(val_as_real_matrix(v), c, c.what);
        EXPECT_EQ(written(v), bytes) << c.what;
        val_free(v);
    }
}

TEST_F(StateBodies, TheOtherBuildsNumbersAreConvertedCellByCell) {
    for (const BodyCase &c : REAL_BODIES) {
        const Record r = encode_real_matrix(c, true);
        bool ok;
        Value *v = read(r.bytes, r.bytes.size(), true, true, &ok);
        ASSERT_TRUE(ok) << c.what;
        expect_cells(val_as_real_matrix(v), c, c.what);
        val_free(v);
    }
}

// The binary build takes a decimal number beyond its range as the largest
// double, also in the middle of a run: each one is converted on its own.
TEST_F(StateBodies, DecimalNumbersBeyondTheDoublesAreClampedInARun) {
    if (DECIMAL_BUILD) GTEST_SKIP() << "the binary build's conversion";
    constexpr int n = 600;
    Record r;
    r.byte(VK_REAL_MATRIX);
    r.int32(1);
    r.int32(n);
    for (int i = 0; i < n; i++) r.byte(CK_NUMBER);
    for (int i = 0; i < n; i++) {
        if (i == 255 || i == 256 || i == 599) {
            put_decimal128(&r, i == 256, 1, 400);   // +-1e400
        } else {
            put_foreign(&r, i);
        }
    }
    bool ok;
    Value *v = read(r.bytes, r.bytes.size(), true, true, &ok);
    ASSERT_TRUE(ok);
    const RealMatrixValue *m = val_as_real_matrix(v);
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < n; i++) {
        const double want = i == 255 || i == 599 ? DBL_MAX : i == 256 ? -DBL_MAX : i + 0.5;
        ASSERT_EQ(real_to_double(m->body->cells[i].number), want) << "cell " << i;
    }
    val_free(v);
}

// 600 complex cells: 1200 numbers end to end in the file.
TEST_F(StateBodies, AComplexMatrixReadsBackInBothFormats) {
    constexpr int rows = 2, columns = 300, n = 2 * rows * columns;
    ComplexMatrixValue *m = val_new_complex_matrix(rows, columns);
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < n; i++) m->body->cells[i] = value_of(i - 600);
    const std::vector<uint8_t> bytes = written(m);
    val_free(m);
    Record native, foreign;
    for (Record *r : {&native, &foreign}) {
        r->byte(VK_COMPLEX_MATRIX);
        r->int32(rows);
        r->int32(columns);
    }
    for (int i = 0; i < n; i++) {
        const CalcReal x = value_of(i - 600);
        native.put(&x, sizeof x);
        put_foreign(&foreign, i - 600);
    }
    ASSERT_EQ(bytes, native.bytes);
    for (const Record *r : {&native, &foreign}) {
        bool ok;
        Value *v = read(r->bytes, r->bytes.size(), r == &foreign, true, &ok);
        ASSERT_TRUE(ok);
        const ComplexMatrixValue *got = val_as_complex_matrix(v);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->rows, rows);
        ASSERT_EQ(got->columns, columns);
        for (int i = 0; i < n; i++)
            ASSERT_TRUE(real_eq(got->body->cells[i], value_of(i - 600))) << (r == &foreign ? "foreign" : "native") << " " << i;
        val_free(v);
    }
}

// A record cut anywhere, in either format, with and without the stream's end
// known: the read fails and leaves no value (the fixture counts the blocks).
TEST_F(StateBodies, EveryCutOfABodyFailsItsReadWithNothingKept) {
    const BodyCase mixed = {"mixed", 2, 150, [](int i) {
                                return i % 37 == 5 ? text(i, i % 2 ? VAL_CELL_SHORT_MAX + 3 : 2) : number(i);
                            }};
    Record complex;
    complex.byte(VK_COMPLEX_MATRIX);
    complex.int32(1);
    complex.int32(140);
    for (int i = 0; i < 280; i++) {
        const CalcReal x = value_of(i);
        complex.put(&x, sizeof x);
    }
    struct Cut {
        const char *what;
        Record record;
        bool foreign;
    };
    const Cut cuts[] = {
        {"real, native", encode_real_matrix(mixed, false), false},
        {"real, foreign", encode_real_matrix(mixed, true), true},
        {"complex, native", complex, false},
    };
    for (const Cut &c : cuts) {
        for (bool measured : {false, true}) {
            bool ok;
            Value *whole = read(c.record.bytes, c.record.bytes.size(), c.foreign, measured, &ok);
            ASSERT_TRUE(ok) << c.what;
            val_free(whole);
            for (size_t n = 0; n < c.record.bytes.size(); n++) {
                Value *v = read(c.record.bytes, n, c.foreign, measured, &ok);
                ASSERT_FALSE(ok) << c.what << ", cut at " << n;
                ASSERT_EQ(v, nullptr) << c.what << ", cut at " << n;
            }
        }
    }
}

// A whole state file with a large matrix in a variable: cut inside its body,
// the load fails as a damaged file; whole, the matrix comes back.
TEST_F(StateBodies, AStateFileCutInsideALargeBodyFailsTheLoad) {
    const BodyCase c = {"large", 40, 50, [](int i) { return i % 97 == 1 ? text(i, 5) : number(i); }};
    ASSERT_EQ(var_store("M", 1, make_matrix(c), false, false), E_NONE);
    const std::vector<uint8_t> good = save();
    release_all();
    const std::vector<uint8_t> body = encode_real_matrix(c, false).bytes;
    const auto at = std::search(good.begin(), good.end(), body.begin(), body.end());
    ASSERT_NE(at, good.end()) << "the matrix's record is in the file";
    const size_t start = static_cast<size_t>(at - good.begin());
    for (size_t n = start; n < start + body.size(); n += n + 40 < start + body.size() ? 37 : 1) {
        const LoadResult r = load(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
        ASSERT_FALSE(r.ok) << "cut at " << n - start << " of the body";
        EXPECT_FALSE(r.only_magic || r.too_new);
        EXPECT_EQ(var_find("M", 1, nullptr), nullptr) << "cut at " << n - start;
        release_all();
    }
    ASSERT_TRUE(load(good).ok);
    Value *m = var_find("M", 1, nullptr);
    expect_cells(val_as_real_matrix(m), c, c.what);
}

// A whole load reads the file in blocks: a program, a list of many small
// records and a matrix larger than a block, saved, loaded and saved again,
// give the same bytes; a cut at any byte near a block's edge or at the edges
// of the matrix's numbers (read past the block) fails the load; and the load
// leaves the stream where its reading stopped.
TEST_F(StateBodies, AWholeLoadReadsAheadWithoutLosingAByte) {
    prog_set_loading(true);
    ASSERT_TRUE(prog_goto_new_program(true));
    int offset = -1;
    CommandArg one;
    one.kind = AK_LITERAL;
    one.number = real_from_int(1);
    const CommandArg none;
    CommandArg reg;
    reg.kind = AK_NUMBER;
    for (int i = 0; i < 8000; i++) {
        reg.payload.num = i % 100;
        ASSERT_TRUE(prog_insert_step_after(&offset, CMD_NUMBER, &one, "1"));
        ASSERT_TRUE(prog_insert_step_after(&offset, CMD_PLUS, &none, nullptr));
        ASSERT_TRUE(prog_insert_step_after(&offset, CMD_STO, &reg, nullptr));
    }
    prog_set_loading(false);
    prog_rebuild_labels();
    ListValue *l = val_new_list(20000);
    ASSERT_NE(l, nullptr);
    for (int i = 0; i < 20000; i++)
        l->body->items[i] = i % 3 ? static_cast<Value *>(val_new_real(value_of(i))) : val_new_string("ab", 1 + i % 2);
    ASSERT_EQ(var_store("L", 1, l, false, false), E_NONE);
    const BodyCase wide = {"wide", 100, 100, [](int i) { return number(i); }};
    ASSERT_EQ(var_store("M", 1, make_matrix(wide), false, false), E_NONE);

    const std::vector<uint8_t> first = save();
    release_all();
    ASSERT_TRUE(load(first).ok);
    EXPECT_EQ(save(), first);
    release_all();

    const std::vector<uint8_t> record = encode_real_matrix(wide, false).bytes;
    const auto at = std::search(first.begin(), first.end(), record.begin(), record.end());
    ASSERT_NE(at, first.end());
    const size_t numbers_start = static_cast<size_t>(at - first.begin()) + 9 + 100 * 100;
    std::vector<size_t> edges = {numbers_start, static_cast<size_t>(at - first.begin()) + record.size()};
    for (size_t b = 1 << 16; b < first.size(); b += 1 << 16) edges.push_back(b);
    ASSERT_GE(edges.size(), 4u) << "the file spans several blocks";
    for (size_t edge : edges) {
        for (size_t n = edge - 8; n <= edge + 8 && n < first.size(); n++) {
            const LoadResult r = load(std::vector<uint8_t>(first.begin(), first.begin() + static_cast<long>(n)));
            ASSERT_FALSE(r.ok) << "cut at " << n;
            release_all();
        }
    }

    std::FILE *f = std::tmpfile();
    std::fwrite(first.data(), 1, first.size(), f);
    std::fwrite("after", 1, 5, f);
    std::rewind(f);
    state_set_stream(f);
    bool only_magic, too_new;
    EXPECT_TRUE(state_load_file(&only_magic, &too_new));
    EXPECT_EQ(std::ftell(f), static_cast<long>(first.size()));
    state_set_stream(nullptr);
    std::fclose(f);
}

}  // namespace
