// A state file written by one build and read by the other: this small program,
// built once per build, either fills a memory with known contents and saves
// it ("write"), reads a state file and saves it again ("resave"), or reads a
// state file and prints its contents as canonical text ("dump").  The
// crossread test compares the dumps of the two builds.
//
//   state_tool write FILE MIX|EXACT   the dump of what was saved goes to stdout
//   state_tool resave IN OUT
//   state_tool dump FILE
//
// Numbers are printed so that both builds print the same value alike:
// d.ddde[-]x with the trailing zeros of the mantissa removed (17 significant
// digits at most in the binary build, 34 in the decimal one), "0e0", "-0e0",
// "inf", "-inf" and "nan".
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/command_arg.h"
#include "core/command_numbers.h"
#include "core/eng.h"
#include "core/program.h"
#include "display/cliptext.h"
#include "display/menus.h"
#include "display/menus_own.h"
#include "display/program_text.h"
#include "equations/eqn_data.h"
#include "host/key_driver.h"
#include "memory/alpha.h"
#include "memory/directory.h"
#include "memory/flags.h"
#include "numbers/mem.h"
#include "numbers/real.h"
#include "memory/stack.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"
#if !VORNAK_BINARY
#include "numbers/bid_api.h"
#endif

namespace {

std::string out;

// ---- numbers ------------------------------------------------------------------------
// Sign, significant digits and the exponent of the first digit into the
// canonical text.
std::string canonical(bool negative, std::string digits, int exponent) {
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return negative ? "-0e0" : "0e0";
    exponent -= static_cast<int>(first);
    digits = digits.substr(first);
    digits.erase(digits.find_last_not_of('0') + 1);
    std::string s = negative ? "-" : "";
    s += digits[0];
    if (digits.size() > 1) s += "." + digits.substr(1);
    return s + "e" + std::to_string(exponent);
}

std::string number(const CalcReal &x) {
    if (real_isnan(x)) return "nan";
    if (int inf = real_isinf(x)) return inf > 0 ? "inf" : "-inf";
#if VORNAK_BINARY
    char text[40];
    std::snprintf(text, sizeof text, "%.16e", x.v);   // 17 significant digits
    const char *e = std::strchr(text, 'e');
    std::string digits;
    for (const char *p = text; p < e; p++)
        if (*p >= '0' && *p <= '9') digits += *p;
    return canonical(text[0] == '-', digits, std::atoi(e + 1));
#else
    // the decimal library's text: [-+]coefficient E exponent
    char text[64];
    BID_UINT128 b;
    std::memcpy(&b, x.w, sizeof b);
    bid128_to_string(text, b);
    const char *p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    std::string digits;
    while (*p >= '0' && *p <= '9') digits += *p++;
    int exponent = (*p == 'E') ? std::atoi(p + 1) : 0;
    // coefficient c times 10^exponent: the first digit's exponent
    return canonical(negative, digits, exponent + static_cast<int>(digits.size()) - 1);
#endif
}

// ---- values -----------------------------------------------------------------------------
std::string bytes_text(const char *text, int length) {
    std::string s = "\"";
    for (int i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
            s += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        }
    }
    return s + "\"";
}

std::string value_text(Value *v) {
    if (v == nullptr) return "none";
    switch (v->kind) {
    case VK_REAL: return "real " + number(val_as_real(v)->x);
    case VK_COMPLEX: {
        ComplexValue *c = val_as_complex(v);
        return "complex " + number(c->re) + " " + number(c->im);
    }
    case VK_REAL_MATRIX: {
        RealMatrixValue *m = val_as_real_matrix(v);
        std::string s = "matrix " + std::to_string(m->rows) + "x" + std::to_string(m->columns) + " [";
        for (int i = 0; i < m->rows * m->columns; i++) {
            if (m->body->kinds[i] == CK_NUMBER) {
                s += " " + number(m->body->cells[i].number);
            } else {
                const char *text;
                int length;
                val_matrix_get_text_c(m, i, &text, &length);
                s += " " + bytes_text(text, length);
            }
        }
        return s + " ]";
    }
    case VK_COMPLEX_MATRIX: {
        ComplexMatrixValue *m = val_as_complex_matrix(v);
        std::string s = "cmatrix " + std::to_string(m->rows) + "x" + std::to_string(m->columns) + " [";
        for (int i = 0; i < 2 * m->rows * m->columns; i++) s += " " + number(m->body->cells[i]);
        return s + " ]";
    }
    case VK_STRING: {
        StringValue *s = val_as_string(v);
        return "string " + bytes_text(val_get_string_chars(s), s->length);
    }
    case VK_LIST: {
        ListValue *l = val_as_list(v);
        std::string s = "list {";
        for (int i = 0; i < l->count; i++) s += " " + value_text(l->body->items[i]) + ";";
        return s + " }";
    }
    case VK_EQUATION: {
        EqnRecord *r = val_as_equation(v)->eqn;
        std::string s = "equation " + bytes_text(r->text, r->text_length);
        s += r->tree != nullptr ? " parsed" : " unparsed";
        s += r->compat_mode ? " compat" : " std";
        // its hidden program, compiled again from the text on load
        ProgramEntry *p = prog_entry(DIR_EQUATIONS_ID, r->slot);
        if (p == nullptr || p->code_length <= 0) return s + " no-program";
        static const char hex[] = "0123456789abcdef";
        s += " code=";
        for (int i = 0; i < p->code_length; i++) {
            s += hex[p->code[i] >> 4];
            s += hex[p->code[i] & 15];
        }
        return s;
    }
    case VK_UNIT: {
        UnitValue *u = val_as_unit(v);
        return "unit " + number(u->x) + " " + bytes_text(u->text, u->length);
    }
    case VK_DIR_REF: return "dirref " + std::to_string(val_dir_ref(v)->dir);
    case VK_PROGRAM_REF: {
        ProgramRefValue *p = val_program_ref(v);
        return "progref " + std::to_string(p->dir) + " " + std::to_string(p->program);
    }
    case VK_VAR_REF: {
        VarRefValue *r = val_as_var_ref(v);
        return "varref " + std::to_string(r->dir) + " " + bytes_text(r->name, r->length);
    }
    default: return "kind " + std::to_string(v->kind);
    }
}

// ---- the dump ------------------------------------------------------------------------------
void dump_directory(Directory *d, const std::string &path) {
    out += "dir " + path + "\n";
    for (int i = 0; i < d->variable_count; i++) {
        const VarEntry &e = d->variables[i];
        out += "  var " + bytes_text(e.name, e.length) + " = " + value_text(e.value) + "\n";
    }
    for (int i = 0; i < d->program_count; i++) {
        if (d->programs[i].code == nullptr) continue;
        out += "  program " + std::to_string(i) + " flags " + std::to_string(d->programs[i].flags) + "\n";
        const ProgramPosition saved = prog_state().pos;
        prog_set_position(ProgramPosition{d->id, i, -1});
        ClipText clip{};
        disp_append_program_text(&clip);
        prog_set_position(saved);
        // the numbers of the literal steps, which the listing shows as typed
        std::string literals;
        for (int offset = 0; offset < d->programs[i].code_length;) {
            int command;
            CommandArg arg;
            const char *typed = nullptr;
            prog_fetch_step_in(&d->programs[i], &offset, &command, &arg, false, &typed);
            if (command == CMD_NUMBER) literals += " " + number(arg.number);
            if (command == CMD_END) break;
        }
        out += "    literals" + literals + "\n";
        std::string text(clip.data != nullptr ? clip.data : "", static_cast<size_t>(clip.length));
        mem_free(clip.data);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            out += "    " + bytes_text(text.data() + start, static_cast<int>(end - start)) + "\n";
            start = end + 2;
        }
    }
    for (int i = 0; i < d->subdir_count; i++) {
        const SubdirEntry &s = d->subdirs[i];
        dump_directory(s.child, path + "/" + std::string(s.name, s.length));
    }
}

void dump() {
    out.clear();
    out += "stack " + std::to_string(stack_top_index() + 1) + "\n";
    for (int i = stack_top_index(); i >= 0; i--) out += "  " + value_text(stack_item(i)) + "\n";
    out += "lastx " + value_text(stack_lastx_value()) + "\n";
    out += "alpha " + bytes_text(alpha_register().text, alpha_register().length) + "\n";
    out += "flags ";
    for (int i = 0; i < 100; i++) out += static_cast<char>('0' + (flag_is_set(i) ? 1 : 0));
    out += "\nmenus";
    for (int i = 0; i < MENU_LEVELS; i++) out += " " + std::to_string(menu_state().levels[i]);
    out += "\n";
    dump_directory(dir_home_dir(), "HOME");
    std::fputs(out.c_str(), stdout);
}

// ---- the contents written -------------------------------------------------------------------------
CalcReal num(const char *text) { return real_from_string(text); }

void store(const char *name, Value *v) {
    if (var_store(name, static_cast<int>(std::strlen(name)), v, false, false) != E_NONE) std::abort();
}

void push(Value *v) {
    if (stack_push_quiet(v) != E_NONE) std::abort();
}

Value *text_cells_matrix() {
    RealMatrixValue *m = val_new_real_matrix(2, 2);
    m->body->cells[0].number = num("1.25");
    val_matrix_set_text(m, 1, "SEVEN77", 7);          // inline in both builds
    val_matrix_set_text(m, 2, "EIGHT888", 8);         // inline only in the decimal build
    val_matrix_set_text(m, 3, "FIFTEEN15151515", 15);
    return m;
}

void add_program(const char *label, const char *const *literals, int count) {
    Directory *home = dir_home_dir();
    // the last program is the empty one; END splits the new steps off it
    prog_set_position(ProgramPosition{home->id, home->program_count - 1, -1});
    CommandArg lbl;
    lbl.kind = AK_NAME;
    lbl.length = static_cast<uint16_t>(std::strlen(label));
    std::memcpy(lbl.payload.text, label, lbl.length);
    int offset = -1;
    if (!prog_insert_step_after(&offset, CMD_LBL, &lbl, nullptr)) std::abort();
    for (int i = 0; i < count; i++) {
        CommandArg n;
        n.kind = AK_LITERAL;
        std::string text = literals[i];
        for (char &c : text)
            if (c == 24) c = 'E';
        n.number = num(text.c_str());
        if (!prog_insert_step_after(&offset, CMD_NUMBER, &n, literals[i])) std::abort();
    }
    CommandArg none;
    if (!prog_insert_step_after(&offset, CMD_PLUS, &none, nullptr)) std::abort();
    if (!prog_insert_step_after(&offset, CMD_END, &none, nullptr)) std::abort();
    prog_rebuild_labels();
    prog_set_position(ProgramPosition{home->id, 0, -1});
}

// What both builds hold alike: integers up to 2^53, dyadic fractions, texts.
void fill_exact() {
    push(val_new_real(num("9007199254740992")));   // 2^53
    push(val_new_real(num("-0.375")));
    push(val_new_complex(num("0.5"), num("-1024")));
    push(val_new_real(num("1E22")));               // exact in both
    {
        CalcReal y = num("3");
        stack_set_lastx(val_new_real(y));
    }
    alpha_set_text("ALPHA\x1e" "TEXT", 10);
    for (int f : {0, 3, 7, 24, 28, 29, 42, 60, 74, 78}) flag_put(f, flag_is_set(f) ? 0 : 1);
    menu_state_own().levels[0] = 2;   // a menu left open
    store("A", val_new_real(num("123456789")));
    store("B", val_new_real(num("0.0009765625")));   // 2^-10
    store("S", val_new_string("ABCDEFGHIJKL", 12));
    store("T", val_new_string("SHORT", 5));
    store("M", text_cells_matrix());
    {
        ComplexMatrixValue *c = val_new_complex_matrix(1, 2);
        c->body->cells[0] = num("1"), c->body->cells[1] = num("-2");
        c->body->cells[2] = num("0.25"), c->body->cells[3] = num("4096");
        store("CM", c);
    }
    {
        ListValue *l = val_new_list(3);
        l->body->items[0] = val_new_real(num("7"));
        l->body->items[1] = val_new_string("XY", 2);
        ListValue *inner = val_new_list(1);
        inner->body->items[0] = val_new_real(num("-0.5"));
        l->body->items[2] = inner;
        store("L", l);
    }
    store("U", val_new_unit(num("2.5"), "km", 2));
    {
        int pos;
        Value *e = val_new_equation("A+B", 3, false, &pos);
        if (e != nullptr) store("EQ", e);
    }
    static const char *const literals[] = {"2", "0.5", "1\x18" "3"};
    add_program("EXACT", literals, 3);
}

// Every conversion between the builds: what rounds, what leaves the range.
// The binary build can hold neither 1E400 nor 1E-400: its own extremes
// take their places there.
void fill_mix() {
    fill_exact();
    push(val_new_real(real_div(num("1"), num("3"))));
    push(val_new_real(num("0.1")));
    store("P1", val_new_real(num("9007199254740993")));   // 2^53 + 1
#if VORNAK_BINARY
    store("TINY", val_new_real(num("4.9E-324")));
    store("BIG", val_new_real(REAL_POS_HUGE));
    store("NBIG", val_new_real(REAL_NEG_HUGE));
    // typed as Python's repr of the double, so the decimal build's reading
    // of the typed text is known
    static const char *const literals[] = {"0.1", "1\x18" "300", "3.141592653589793"};
#else
    store("TINY", val_new_real(num("1E-400")));
    store("BIG", val_new_real(num("1E400")));
    store("NBIG", val_new_real(num("-1E400")));
    static const char *const literals[] = {"0.1", "1\x18" "300", "3.14159265358979323846"};
#endif
    store("NAN", val_new_real(REAL_NAN));
    store("PI", val_new_real(num("3.141592653589793238462643383279503")));
    store("Z", val_new_complex(num("0.1"), num("-2E-310")));
    {
        RealMatrixValue *m = val_new_real_matrix(1, 3);
        m->body->cells[0].number = real_div(num("2"), num("3"));
#if VORNAK_BINARY
        m->body->cells[1].number = REAL_POS_HUGE;
#else
        m->body->cells[1].number = num("1E400");
#endif
        val_matrix_set_text(m, 2, "TXT", 3);
        store("MX", m);
    }
    add_program("MIX", literals, 3);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: state_tool write FILE MIX|EXACT | resave IN OUT | dump FILE\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "write" && argc == 4) {
        drv_start();
        if (std::strcmp(argv[3], "MIX") == 0) fill_mix();
        else fill_exact();
        eng_save_state(argv[2]);
        dump();
        drv_stop();
        return 0;
    }
    if (mode == "resave" && argc == 4) {
        drv_start(1, argv[2]);
        eng_save_state(argv[3]);
        drv_stop();
        return 0;
    }
    if (mode == "dump" && argc == 3) {
        drv_start(1, argv[2]);
        dump();
        drv_stop();
        return 0;
    }
    std::fprintf(stderr, "state_tool: bad arguments\n");
    return 2;
}
