// The equation list through the headless host: "EQNS" made from texts, the
// list opened with EQN, its rows, menu keys and entries read back.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "commands/program_run_fixture.h"
#include "core/command_numbers.h"
#include "display/menu_key_reader.h"
#include "equations/eqn_data.h"
#include "equations/eqn_list.h"
#include "equations/eqn_state.h"
#include "host/host_double.h"
#include "numbers/value.h"
#include "memory/variables.h"
#include "vornak_engine.h"

class EqnCatalog : public ProgramRun {
protected:
    static void size(int rows) {
        eng_repaint(rows, 22, 0);
        drv_run();
    }
    static EquationValue *equation(const std::string &text) {
        int pos = 0;
        EquationValue *e = val_new_equation(text.data(), static_cast<int>(text.size()), false, &pos);
        EXPECT_NE(e, nullptr) << text << " fails at " << pos;
        return e;
    }
    static Value *string(const std::string &text) {
        return val_new_string(text.data(), static_cast<int>(text.size()));
    }
    // "EQNS" as a list of the texts: those that parse become equations
    // unless marked with a leading '"' (kept as a string).
    static void eqns(const std::vector<std::string> &texts) {
        ListValue *l = val_new_list(static_cast<int>(texts.size()));
        for (size_t i = 0; i < texts.size(); i++) {
            const std::string &t = texts[i];
            l->body->items[i] = t.size() > 0 && t[0] == '"' ? string(t.substr(1)) : equation(t);
        }
        store("EQNS", l);
    }
    static void open() {
        drv_command(CMD_EQN);
        ASSERT_TRUE(eqn_is_active());
    }
    // The rows above the menu row, below the header when it is shown.
    static std::vector<std::string> rows() {
        std::vector<std::string> r;
        for (int i = eqn_catalog_state().header_shown; i < disp_screen().rows - 1; i++) r.push_back(screen_row_text(i));
        return r;
    }
    static std::string row(int i) { return screen_row_text(i); }
    static std::string menu() { return menu_row_labels(); }
    static std::vector<std::string> entries() {
        std::vector<std::string> out;
        ListValue *l = val_as_list(var_find("EQNS", 4, nullptr));
        for (int i = 0; l != nullptr && i < l->count; i++) {
            const char *t;
            int n;
            eqn_entry_text(l->body->items[i], &t, &n);
            out.emplace_back(t, static_cast<size_t>(n));
        }
        return out;
    }
    static int kind_of_entry(int i) {
        ListValue *l = val_as_list(var_find("EQNS", 4, nullptr));
        return l != nullptr && i < l->count ? l->body->items[i]->kind : -1;
    }
    static size_t tones() { return host_double_tones.size(); }
    static double var(const char *name) {
        RealValue *r = val_as_real(var_find(name, static_cast<int>(std::strlen(name)), nullptr));
        return r ? real_to_double(r->x) : __builtin_nan("");
    }
};
