// The storage fixture with ALPHA, strings and lists: ALPHA is set and read
// as text, strings and lists are built from short literals, and the ALPHA
// and variable-menu state is cleared before and after every test.
#pragma once

#include <initializer_list>
#include <string>

#include "core/keys.h"
#include "core/key_state_own.h"
#include "memory/alpha.h"
#include "numbers/reg_fixture.h"

inline Value *str_v(const std::string &s) { return val_new_string(s.data(), static_cast<int>(s.size())); }

// A list that takes ownership of the values given.
inline Value *list_v(std::initializer_list<Value *> items) {
    ListValue *l = val_new_list(static_cast<int>(items.size()));
    int i = 0;
    for (Value *v : items) l->body->items[i++] = v;
    return l;
}

// The bytes of a string value; "<not a string>" for other kinds.
inline std::string text_of(Value *v) {
    StringValue *s = val_as_string(v);
    if (s == nullptr) return "<not a string>";
    return std::string(val_get_string_chars(s), static_cast<size_t>(s->length));
}

// A list of small integers.
inline Value *ints(std::initializer_list<int> values) {
    ListValue *l = val_new_list(static_cast<int>(values.size()));
    int i = 0;
    for (int v : values) l->body->items[i++] = val_new_real(real_from_int(v));
    return l;
}

// A list as text: {1 2 {3}}, integers only, strings in quotes.
inline std::string show(Value *v) {
    if (v == nullptr) return "<none>";
    if (RealValue *r = val_as_real(v)) return std::to_string(real_to_int(r->x));
    if (val_as_string(v)) return "\"" + text_of(v) + "\"";
    ListValue *l = val_as_list(v);
    if (l == nullptr) return "<other>";
    std::string s = "{";
    for (int i = 0; i < l->count; i++) s += (i ? " " : "") + show(l->body->items[i]);
    return s + "}";
}

class StringTest : public RegTest {
protected:
    void SetUp() override {
        RegTest::SetUp();
        clear_text_state();
        flag_set(FLAG_DECIMAL_POINT);   // numbers show a point
    }
    void TearDown() override {
        clear_text_state();
        RegTest::TearDown();
    }
    static void clear_text_state() {
        alpha_clear();
        key_flags_own().alpha_entry_active = false;
        keys_set_var_menu_last_key(false);
    }
    static void set_alpha(const std::string &s) {
        alpha_clear();
        alpha_append_text(s.data(), static_cast<int>(s.size()), false);
    }
    static std::string alpha() { return std::string(alpha_register().text, static_cast<size_t>(alpha_register().length)); }
    // The display format FIX n (ALL with n < 0).
    static void set_fix(int n) {
        if (n < 0) {
            flag_set(40); flag_set(41);
            n = 0;
        } else {
            flag_set(40);
            flag_clear(41);
        }
        for (int b = 0; b < 4; b++) flag_put(39 - b, (n >> b) & 1);
    }
    static bool is_real(Value *v, int n) { return val_as_real(v) && real_eq(num_of(v), R(n)); }
};
