// Clipboard copy and paste: the text forms of each kind, the forgiving
// readers, round trips under both radix marks and the locale's separators,
// and hostile pastes that must stay bounded.
#include <gtest/gtest.h>

#include <string>

#include "core/clipboard.h"
#include "display/cliptext.h"
#include "display/menus.h"
#include "host/host_double.h"
#include "memory/alpha.h"
#include "commands/base_commands.h"
#include "numbers/base.h"
#include "numbers/number_text.h"
#include "numbers/real_parse.h"
#include "numbers/value_fixture.h"
#include "display/menus_own.h"

namespace {

// A literal the build must accept: a refused one fails the test instead of
// handing back an unset number.
CalcReal D(const char *text) {
    CalcReal x = real_from_int(0);
    flag_set(FLAG_DECIMAL_POINT);
    EXPECT_EQ(real_parse(text, static_cast<int>(std::strlen(text)), &x), REAL_PARSE_OK) << text;
    return x;
}

class ClipTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        flag_set(FLAG_DYNAMIC_STACK);
        ASSERT_EQ(stack_init(), E_NONE);
        flag_set(FLAG_DECIMAL_POINT);
        clip_set_localized_copy_paste(false);
        host_double_locale_format = ".";
        base_set_word_size(36);
    }
    void TearDown() override {
        clip_set_localized_copy_paste(false);
        StorageTest::TearDown();
    }
    std::string copy_of(Value *v) {
        EXPECT_EQ(stack_push(v), E_NONE);
        char *t = clip_copy();
        std::string s = t != nullptr ? t : "<none>";
        clip_free_text(t);
        return s;
    }
    // Pastes and takes the new X off the stack (none when nothing came).
    Value *paste(const char *text) {
        int before = stack_top_index();
        clip_paste(text);
        if (stack_top_index() == before) return nullptr;
        Value *v = stack_take_x();
        return v;
    }
};

struct CopyCase {
    const char *name;
    bool dot;
    Value *(*make)();
    const char *text;
};

TEST_F(ClipTest, CopyTextForms) {
    static const CopyCase cases[] = {
#if VORNAK_BINARY
        // the nearest double's 16 significant digits, which read back as it
        {"tiny", true, [] { return (Value *)val_new_real(D("1E-40")); }, "9.999999999999999e-41"},
        // 17 where 16 do not
        {"sum", true, [] { return (Value *)val_new_real(real_add(D("0.1"), D("0.2"))); }, "3.0000000000000004e-1"},
        {"fixed", true, [] { return (Value *)val_new_real(D("0.0009765625")); }, "0.0009765625"},
#else
        {"tiny", true, [] { return (Value *)val_new_real(D("1E-40")); }, "1.e-40"},
        {"fixed", true, [] { return (Value *)val_new_real(D("1E-20")); }, "0.00000000000000000001"},
#endif
        {"comma", false, [] { return (Value *)val_new_real(D("0.5")); }, "0,5"},
        {"-inf", true, [] { return (Value *)val_new_real(real_mul(REAL_NEG_HUGE, R(2))); }, "<-Infinity>"},
        {"nan", true, [] { return (Value *)val_new_real(REAL_NAN); }, "<Not a Number>"},
        {"rect", true, [] { return (Value *)val_new_complex(R(0), R(2)); }, "0+2i"},
        {"neg im", true, [] { return (Value *)val_new_complex(R(1), R(-2)); }, "1-2i"},
        {"zero im", true, [] { return (Value *)val_new_complex(R(-3), R(0)); }, "-3+0i"},
        {"-inf im", true, [] { return (Value *)val_new_complex(R(0), real_mul(REAL_NEG_HUGE, R(2))); },
         "0+<-Infinity>i"},
        {"matrix", true,
         [] {
             RealMatrixValue *m = val_new_real_matrix(2, 2);
             for (int i = 0; i < 4; i++) val_matrix_set_number(m, i, R(i + 1));
             return (Value *)m;
         },
         "1\t2\n3\t4"},
        {"string LF raw", true, [] { return (Value *)val_new_string("a\nb", 3); }, "a\nb"},
        {"unit", true, [] { return val_new_unit(D("9.75"), "m/s\x1e" "2", 5); }, "9.75 m/s^2"},
        {"pgm ref", true, [] { return val_new_program_ref(2, 0); }, "PGM_REF"},
    };
    for (const CopyCase &c : cases) {
        Value *v = c.make();
        flag_put(FLAG_DECIMAL_POINT, c.dot);
        EXPECT_EQ(copy_of(v), c.text) << c.name;
    }
}

TEST_F(ClipTest, CopyEmptyStackAndPolar) {
    char *t = clip_copy();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "");
    clip_free_text(t);
    flag_set(73);   // polar display, degrees
    EXPECT_EQ(copy_of(val_new_complex(R(0), R(2))), "2 \xE2\x88\xA0 90");
    ListValue *l = val_new_list(1);
    l->body->items[0] = val_new_complex(R(0), R(2));
    EXPECT_EQ(copy_of(l), "{\n  1-Elem List\n  0+2i\n}\n");
}

TEST_F(ClipTest, CopyListExample) {
    ListValue *l = val_new_list(4);
    l->body->items[0] = val_new_real(R(1));
    l->body->items[1] = val_new_string("a\"b", 3);
    RealMatrixValue *m = val_new_real_matrix(1, 2);
    val_matrix_set_number(m, 0, R(2));
    val_matrix_set_number(m, 1, R(3));
    l->body->items[2] = m;
    l->body->items[3] = val_new_string("x\ny", 3);
    EXPECT_EQ(copy_of(l),
              "{\n  4-Elem List\n  1\n  \"a\\\"b\"\n  [\n    1x2 Matrix\n    2\n    3\n  ]\n"
              "  \"x[LF]y\"\n}\n");
}

TEST_F(ClipTest, CopyHexAndLocale) {
    base_set_mode(16, false);
    base_set_word_size(16);
    EXPECT_EQ(copy_of(val_new_real(R(255))), "FF");
    RealMatrixValue *m = val_new_real_matrix(1, 1);
    val_matrix_set_number(m, 0, R(255));
    EXPECT_EQ(copy_of(m), "255");
    base_set_mode(10, false);
    host_double_locale_format = ".'33";
    EXPECT_EQ(copy_of(val_new_real(R(1234567))), "1234567");
    clip_set_localized_copy_paste(true);
    EXPECT_EQ(copy_of(val_new_real(R(1234567))), "1'234'567");
    host_double_locale_format = ",.33";
    EXPECT_EQ(copy_of(val_new_real(D("1234567.5"))), "1.234.567,5");
}

TEST_F(ClipTest, Separators) {
    struct { const char *locale; const char format[5]; } cases[] = {
        {".", {'.', 0, 0, 0, 0}},
        {",\xC2\xA0" "33", {',', ' ', '3', '3', 0}},
        {";x33", {'.', 0, '3', '3', 0}},   // neither mark is usable
        {".,0", {'.', 0, '0', 0, 0}},     // too short to group
        {".,3x", {'.', 0, '3', 'x', 0}},  // a group size that is not a digit
    };
    for (auto &c : cases) {
        host_double_locale_format = c.locale;
        const char *s = clip_separators();
        EXPECT_EQ(std::string(s, 5), std::string(c.format, 5)) << c.locale;
    }
}

enum Want { W_REAL, W_COMPLEX, W_STRING, W_UNIT, W_NONE };
struct PasteCase {
    const char *text;
    bool dot;
    Want kind;
    const char *re;   // or the string / unit text
    const char *im;
};

TEST_F(ClipTest, PasteSingleValues) {
    static const PasteCase cases[] = {
        {"3.5", true, W_REAL, "3.5", nullptr},
        {"3.5\r\n", true, W_REAL, "3.5", nullptr},
        {"3.5 kg", true, W_UNIT, "3.5", "kg"},
        {"3.5_kg", true, W_UNIT, "3.5", "kg"},
        {"3.5 xyz", true, W_REAL, "3.5", nullptr},
        {"12abc", true, W_REAL, "12", nullptr},
        {"abc", true, W_STRING, "abc", nullptr},
        {"\n", true, W_STRING, "", nullptr},
        {"1+2i", true, W_COMPLEX, "1", "2"},
        {"1+2j", true, W_COMPLEX, "1", "2"},
        {"1 + 2i", true, W_COMPLEX, "1", "2"},
        {"(1; 2)", true, W_COMPLEX, "1", "2"},
        {"(1,2)", true, W_COMPLEX, "1", "2"},
        {"(1,2)", false, W_STRING, "(1,2)", nullptr},
        {"(1 2)", true, W_STRING, "(1 2)", nullptr},
        {"i", true, W_COMPLEX, "0", "1"},
        {"-i", true, W_COMPLEX, "0", "-1"},
        {"1+i", true, W_COMPLEX, "1", "1"},
        {"2i", true, W_COMPLEX, "0", "2"},
        {"1e3-2.5e-1i", true, W_COMPLEX, "1000", "-0.25"},
        {"1,234.5", true, W_REAL, "1234.5", nullptr},
        {"1.234,5", false, W_REAL, "1234.5", nullptr},
        {"1 234 567", true, W_REAL, "1234567", nullptr},
        {"0.00125", true, W_REAL, "0.00125", nullptr},
        {"1234567890123456789012345678901234567890", true, W_REAL,
         "1234567890123456789012345678901235\x18" "6", nullptr},   // rounded at the 34th digit
        {"-<Infinity>", true, W_REAL, "-inf", nullptr},
        {"<Infinity>", true, W_REAL, "inf", nullptr},
        {"<Not a Number>", true, W_REAL, "nan", nullptr},
        {"1E99999", true, W_REAL, "huge", nullptr},
        {"1E999999999999999999", true, W_REAL, "huge", nullptr},
        {"1E-999999999999999999", true, W_REAL, "0", nullptr},
        // An exponent mark with no digit on either side is a letter, not a
        // number; a bare exponent is a power of ten.
        {"E", true, W_STRING, "E", nullptr},
        {"e", true, W_STRING, "e", nullptr},
        {"EQ", true, W_STRING, "EQ", nullptr},
        {"EXP(1)", true, W_STRING, "EXP(1)", nullptr},
        {"EXP(X)=5", true, W_STRING, "EXP(X)=5", nullptr},
        {"exp(x)", false, W_STRING, "exp(x)", nullptr},
        {" E+", true, W_STRING, " E+", nullptr},
        {"-E", true, W_STRING, "-E", nullptr},
        {"Ei", true, W_STRING, "Ei", nullptr},
        {"E5", true, W_REAL, "100000", nullptr},
        {"e-2", true, W_REAL, "0.01", nullptr},
        {"3E", true, W_REAL, "3", nullptr},
        {"0E", true, W_REAL, "0", nullptr},
        {"", true, W_NONE, nullptr, nullptr},
    };
    for (const PasteCase &c : cases) {
        flag_put(FLAG_DECIMAL_POINT, c.dot);
        Value *v = paste(c.text);
        SCOPED_TRACE(c.text);
        if (c.kind == W_NONE) {
            EXPECT_EQ(v, nullptr);
            continue;
        }
        ASSERT_NE(v, nullptr);
        auto number = [](const char *s) {
            if (!std::strcmp(s, "inf")) return real_mul(REAL_POS_HUGE, R(2));
            if (!std::strcmp(s, "-inf")) return real_mul(REAL_NEG_HUGE, R(2));
            if (!std::strcmp(s, "huge")) return REAL_POS_HUGE;
            return D(s);
        };
        switch (c.kind) {
            case W_REAL:
                ASSERT_EQ(v->kind, VK_REAL);
                if (!std::strcmp(c.re, "nan")) {
                    EXPECT_TRUE(real_isnan(num_of(v)));
                } else if (!VORNAK_BINARY || std::strlen(c.re) < 20) {
                    EXPECT_TRUE(real_eq(num_of(v), number(c.re)));
                }
                break;
            case W_COMPLEX: {
                ASSERT_EQ(v->kind, VK_COMPLEX);
                auto *z = val_complex(v);
                EXPECT_TRUE(real_eq(z->re, number(c.re)));
                EXPECT_TRUE(real_eq(z->im, number(c.im)));
                break;
            }
            case W_STRING: {
                ASSERT_EQ(v->kind, VK_STRING);
                auto *s = val_string(v);
                EXPECT_EQ(std::string(val_get_string_chars(s), s->length), c.re);
                break;
            }
            default: {
                ASSERT_EQ(v->kind, VK_UNIT);
                auto *u = val_unit(v);
                EXPECT_TRUE(real_eq(u->x, number(c.re)));
                EXPECT_EQ(std::string(u->text, u->length), c.im);
            }
        }
        val_free(v);
    }
}

#if !VORNAK_BINARY
// Digits past the 34 a number holds round the kept ones, half to even
// (the expected values from Python's decimal at 34 digits).
TEST_F(ClipTest, DigitsPastTheLastKeptOneRoundHalfToEven) {
    const std::string zeros32(32, '0');
    const struct {
        std::string text;
        const char *want;
    } cases[] = {
        {"0." + std::string(40, '9'), "1"},
        {"1." + zeros32 + "05", "1"},                           // a half: the even 0 stays
        {"1." + zeros32 + "15", "1.000000000000000000000000000000002"},   // a half: odd 1 goes up
        {"1." + zeros32 + "051", "1.000000000000000000000000000000001"},  // past a half
        {"-2." + zeros32 + "06", "-2.000000000000000000000000000000001"},
        {"123456789012345678901234567890123456789", "1.234567890123456789012345678901235E38"},
        {"0.000" + std::string(33, '3') + "45", "0.0003333333333333333333333333333333334"},
    };
    for (const auto &c : cases) {
        Value *v = paste(c.text.c_str());
        ASSERT_NE(v, nullptr) << c.text;
        EXPECT_TRUE(real_eq(num_of(v), real_from_string(c.want))) << c.text << " gave " << real_format_canonical(num_of(v));
        val_free(v);
    }
}
#endif

TEST_F(ClipTest, PasteInBaseModes) {
    base_set_mode(16, false);
    base_set_word_size(16);
    struct { const char *text; int base; const char *want; } cases[] = {
        {"ff", 16, "255"}, {"1E5", 16, "485"}, {"-1", 16, "65535"}, {"1.5", 16, "1.5"},
        {"102", 2, "102"}, {"101", 2, "5"}, {"1777777777777777777777", 8, "65535"},
        // 23 octal digits are more than 64 bits: read as a decimal number
        {"10000000000000000000000", 8, "1\x18" "22"},
    };
    for (auto &c : cases) {
        base_set_mode(c.base, false);
        Value *v = paste(c.text);
        ASSERT_NE(v, nullptr) << c.text;
        EXPECT_TRUE(real_eq(num_of(v), D(c.want))) << c.text;
        val_free(v);
    }
    base_set_mode(10, false);
}

TEST_F(ClipTest, PasteTables) {
    Value *v = paste("1\t2\n3");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->kind, VK_REAL_MATRIX);
    auto *m = val_real_matrix(v);
    ASSERT_EQ(m->rows, 2);
    ASSERT_EQ(m->columns, 2);
    const int want[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; i++) EXPECT_TRUE(real_eq(m->body->cells[i].number, R(want[i])));
    val_free(v);

    v = paste("x\t1\r\n2\tlonger text than fifteen");
    m = val_as_real_matrix(v);
    ASSERT_NE(m, nullptr);
    const char *t;
    int len;
    val_matrix_get_text_c(m, 0, &t, &len);
    EXPECT_EQ(std::string(t, len), "x");
    val_matrix_get_text_c(m, 3, &t, &len);
    EXPECT_EQ(std::string(t, len), "longer text than fifteen");
    val_free(v);

    v = paste("x\t1\n1+i\t");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->kind, VK_COMPLEX_MATRIX);
    auto *c = val_complex_matrix(v);
    const int cells[] = {0, 0, 1, 0, 1, 1, 0, 0};
    for (int i = 0; i < 8; i++) EXPECT_TRUE(real_eq(c->body->cells[i], R(cells[i]))) << i;
    val_free(v);
}

TEST_F(ClipTest, PasteIntoAlpha) {
    menu_state_own().levels[MENU_LEVEL_ALPHA] = MENUID_ALPHA1;
    ASSERT_TRUE(eng_alpha_menu_active());
    for (int i = 0; i < 40; i++) alpha_append_char(static_cast<char>('a' + i % 26));
    clip_paste("ABCDEFGH");
    ASSERT_EQ(alpha_register().length, 44);
    EXPECT_EQ(std::string(alpha_register().text + 36, 8), "ABCDEFGH");
    EXPECT_EQ(alpha_register().text[0], 'e');
    EXPECT_TRUE(flag_is_set(23));
}

// Copy X, clear the stack, paste the text: the value must come back equal.
class ClipRoundTrip : public ClipTest, public ::testing::WithParamInterface<int> {};

Value *build_list() {
    ListValue *inner = val_new_list(2);
    inner->body->items[0] = val_new_string("q\"\\z\n", 5);
    inner->body->items[1] = val_new_unit(D("-2.5E-7"), "kg*m", 4);
    ComplexMatrixValue *cm = val_new_complex_matrix(1, 2);
    cm->body->cells[0] = R(1);
    cm->body->cells[1] = R(-1);
    cm->body->cells[2] = D("0.125");
    cm->body->cells[3] = R(0);
    RealMatrixValue *rm = val_new_real_matrix(2, 1);
    val_matrix_set_number(rm, 0, D("1234567.875"));
    val_matrix_set_text(rm, 1, "t x", 3);
    ListValue *l = val_new_list(6);
#if VORNAK_BINARY
    l->body->items[0] = val_new_real(D("3.141592653589793"));   // the most digits a double takes
#else
    l->body->items[0] = val_new_real(D("3.14159265358979323846264338327950"));
#endif
    l->body->items[1] = val_new_complex(D("-0.5"), D("1E300"));
    l->body->items[2] = inner;
    l->body->items[3] = cm;
    l->body->items[4] = rm;
    l->body->items[5] = val_new_real(real_mul(REAL_NEG_HUGE, R(2)));
    return l;
}

bool same(const Value *a, const Value *b);
bool same_real(const CalcReal &a, const CalcReal &b) { return real_eq(a, b) || (real_isnan(a) && real_isnan(b)); }
bool same(const Value *a, const Value *b) {
    if (a->kind != b->kind) return false;
    switch (a->kind) {
        case VK_REAL: return same_real(val_real(a)->x, val_real(b)->x);
        case VK_COMPLEX: {
            auto *x = val_complex(a), *y = val_complex(b);
            return same_real(x->re, y->re) && same_real(x->im, y->im);
        }
        case VK_STRING: {
            auto *x = val_string(a), *y = val_string(b);
            return x->length == y->length &&
                   std::memcmp(val_get_string_chars(x), val_get_string_chars(y), x->length) == 0;
        }
        case VK_UNIT: {
            auto *x = val_unit(a), *y = val_unit(b);
            return same_real(x->x, y->x) && x->length == y->length && std::memcmp(x->text, y->text, x->length) == 0;
        }
        case VK_REAL_MATRIX: {
            auto *x = val_real_matrix(a), *y = val_real_matrix(b);
            if (x->rows != y->rows || x->columns != y->columns) return false;
            for (int i = 0; i < x->rows * x->columns; i++) {
                if (x->body->kinds[i] != y->body->kinds[i]) return false;
                if (x->body->kinds[i] == CK_NUMBER) {
                    if (!same_real(x->body->cells[i].number, y->body->cells[i].number)) return false;
                } else {
                    const char *s, *t;
                    int n, k;
                    val_matrix_get_text_c(x, i, &s, &n);
                    val_matrix_get_text_c(y, i, &t, &k);
                    if (n != k || std::memcmp(s, t, n) != 0) return false;
                }
            }
            return true;
        }
        case VK_COMPLEX_MATRIX: {
            auto *x = val_complex_matrix(a), *y = val_complex_matrix(b);
            if (x->rows != y->rows || x->columns != y->columns) return false;
            for (int i = 0; i < 2 * x->rows * x->columns; i++)
                if (!same_real(x->body->cells[i], y->body->cells[i])) return false;
            return true;
        }
        case VK_LIST: {
            auto *x = val_list(a), *y = val_list(b);
            if (x->count != y->count) return false;
            for (int i = 0; i < x->count; i++)
                if (!same(x->body->items[i], y->body->items[i])) return false;
            return true;
        }
        default: return false;
    }
}

TEST_P(ClipRoundTrip, ValuesComeBackEqual) {
    int mode = GetParam();
    bool dot = mode & 1;
    clip_set_localized_copy_paste((mode & 2) != 0);
    host_double_locale_format = (mode & 4) ? ",.33" : ".'33";
    Value *(*makers[])() = {
        build_list,
        [] { return (Value *)val_new_real(D("-1234567.125E-3")); },
        [] { return (Value *)val_new_complex(D("1.5"), D("-2E-9")); },
        [] { return val_new_unit(D("1234.5"), "km/h", 4); },
        [] {
            RealMatrixValue *m = val_new_real_matrix(2, 3);
            for (int i = 0; i < 6; i++) val_matrix_set_number(m, i, real_div(R(i * 1000 + 7), R(8)));
            return (Value *)m;
        },
        [] {
            ComplexMatrixValue *m = val_new_complex_matrix(2, 1);
            for (int i = 0; i < 4; i++) m->body->cells[i] = real_div(R(i - 2), R(4));
            return (Value *)m;
        },
    };
    for (auto make : makers) {
        Value *v = make();
        Value *keep = val_duplicate(v);
        flag_put(FLAG_DECIMAL_POINT, dot);
        ASSERT_EQ(stack_push(v), E_NONE);
        char *text = clip_copy();
        ASSERT_NE(text, nullptr);
        Value *back = paste(text);
        ASSERT_NE(back, nullptr) << text;
        EXPECT_TRUE(same(keep, back)) << "mode " << mode << ": " << text;
        clip_free_text(text);
        val_free(back);
        val_free(keep);
        stack_free_all();
        ASSERT_EQ(stack_init(), E_NONE);
    }
}

INSTANTIATE_TEST_SUITE_P(RadixAndLocale, ClipRoundTrip, ::testing::Range(0, 8));

TEST_F(ClipTest, ListTextsThatFail) {
    const char *texts[] = {
        "{\n  1-Elem List\n  null\n}\n",
        "{\n  2-Elem List\n  1\n}\n",
        "{\n  1-Elem List\n  1\n",
        "{ 99999999999-Elem List 1 }",
        "{ 2-Elem List 1 2 3 }",
        "{ 1-Elem List [ 99999x99999 Matrix 1 ] }",
        "{ 1-Elem List [ 1x2 Cpx Matrix \"a\" 1 ] }",
        "{ 1-Elem List [ x2 Matrix 1 2 ] }",
        "{ 1-Elem List 'unclosed }",
        "{ 1-Elem List E }",
    };
    for (const char *t : texts) {
        int pos = 0;
        ListValue *l = clip_parse_list_or_matrix(t, &pos);
        EXPECT_EQ(l, nullptr) << t;
        val_free(l);
    }
    ListValue *ref = val_new_list(1);
    ref->body->items[0] = val_new_dir_ref(2);
    ASSERT_EQ(stack_push(ref), E_NONE);
    char *text = clip_copy();
    Value *back = paste(text);
    clip_free_text(text);
    ListValue *l = val_as_list(back);
    ASSERT_NE(l, nullptr);
    StringValue *s = val_as_string(l->body->items[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(val_get_string_chars(s), s->length), "DIR_REF");
    val_free(back);
}

TEST_F(ClipTest, HostilePastesStayBounded) {
    std::string deep;
    for (int i = 0; i < 100000; i++) deep += "{ 1-Elem List ";
    int pos = 0;
    EXPECT_EQ(clip_parse_list_or_matrix(deep.c_str(), &pos), nullptr);
    Value *v = paste(deep.c_str());   // read again as one long string
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, VK_STRING);
    val_free(v);

    std::string tabs(1000000, '\t');
    v = paste(tabs.c_str());
    RealMatrixValue *m = val_as_real_matrix(v);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->columns, 1000001);
    val_free(v);

    // A few wide lines and many short ones would ask for rows x widest cells.
    std::string ragged(300000, '\t');
    ragged += std::string(300000, '\n');
    int before = stack_top_index();
    clip_paste(ragged.c_str());
    EXPECT_EQ(stack_top_index(), before);

    std::string digits(1000000, '9');
    v = paste(("1E" + digits).c_str());
    EXPECT_TRUE(real_eq(num_of(v), REAL_POS_HUGE));
    val_free(v);
    v = paste(("0." + digits).c_str());
    EXPECT_TRUE(real_eq(num_of(v), R(1))) << "a million nines round up";
    val_free(v);
}

TEST_F(ClipTest, OutOfMemoryPushesNothing) {
    const char *texts[] = {"{ 2-Elem List \"abcdefghijklmnop\" 1+2i }", "1\t2\nx\t4", "hello world"};
    for (const char *t : texts) {
        for (long n = 1;; n++) {
            mem_fail_at(n);
            int before = stack_top_index();
            clip_paste(t);
            mem_fail_at(0);
            if (stack_top_index() != before) {
                Value *v = stack_take_x();
                val_free(v);
                break;
            }
            ASSERT_LT(n, 100) << t;
        }
    }
}

TEST(ClipText, GrowsAndReportsOverflow) {
    ClipText t{};
    std::string big(3000, 'x');
    disp_append_cliptext(&t, big.data(), 3000);
    EXPECT_EQ(t.capacity, 4096);
    EXPECT_EQ(t.length, 3000);
    mem_fail_at(1);
    disp_append_cliptext(&t, big.data(), 3000);
    mem_fail_at(0);
    EXPECT_TRUE(t.overflow);
    EXPECT_EQ(t.length, 4096);
    disp_free_cliptext(&t);
}

}  // namespace

namespace {
TEST_F(ClipTest, TokenScanStopsAtTheEnd) {
    // a "<" near the end of the text must not read past its NUL
    const char text[] = "{ 2-Ele\xff\xff" "9979{<<<<< ";
    std::string copy(text);
    Value *v = paste(copy.c_str());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, VK_STRING);
    val_free(v);
    int pos = 0, start;
    EXPECT_EQ(clip_scan_quoted_token("a<Infinity> b", &pos, &start), 11);
    EXPECT_EQ(clip_scan_quoted_token("a<Infinity> b", &pos, &start), 1);
    EXPECT_EQ(start, 12);
}
}  // namespace
