// Keymap grammar, the keymap.txt file and the binding lookup.
#include "keymap.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "shell_diag.h"
#include "skin_layout.h"
#include "text_scan.h"

static std::vector<KeyBinding> keymap_entries;

// While a whole file is read, only its first rejected lines are logged: a
// damaged file of many thousand lines would otherwise flood the log and
// slow the start.  -1: no limit (a single line).
static int report_budget = -1;
static int reports_dropped = 0;

static void reject(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void reject(const char *format, ...) {
    if (report_budget == 0) {
        reports_dropped++;
        return;
    }
    if (report_budget > 0) report_budget--;
    char text[KEYMAP_LINE_MAX + 128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    shell_diag("%s", text);
}

KeymapReportLimit::KeymapReportLimit() {
    report_budget = KEYMAP_REPORT_MAX;
    reports_dropped = 0;
}

KeymapReportLimit::~KeymapReportLimit() {
    if (reports_dropped > 0) shell_diag("Keymap: %d more rejected lines not listed.", reports_dropped);
    report_budget = -1;
    reports_dropped = 0;
}

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits [begin, end) at blanks and tabs.
static std::vector<std::string> split_tokens(const char *begin, const char *end) {
    std::vector<std::string> tokens;
    const char *p = begin;
    while (p < end) {
        while (p < end && is_blank(*p)) p++;
        const char *start = p;
        while (p < end && !is_blank(*p)) p++;
        if (p > start) tokens.emplace_back(start, p);
    }
    return tokens;
}

// The "0x%hx" form: "0x", then a hexadecimal number (which may carry its own
// 0x prefix, as the scanning format allows), kept to 16 bits.  Characters
// after the digits are not looked at.
static bool scan_hex_key(const std::string &token, uint16_t *key) {
    if (token.size() < 3 || token[0] != '0' || token[1] != 'x') return false;
    size_t i = 2;
    if (token.size() > 4 && token[2] == '0' && (token[3] == 'x' || token[3] == 'X') && text_hex_digit(token[4]) >= 0)
        i = 4;
    if (i >= token.size() || text_hex_digit(token[i]) < 0) return false;
    unsigned value = 0;
    for (; i < token.size() && text_hex_digit(token[i]) >= 0; i++)
        value = ((value << 4) | static_cast<unsigned>(text_hex_digit(token[i]))) & 0xFFFFu;
    *key = static_cast<uint16_t>(value);
    return true;
}

// A whole decimal number from 1 to 255 and nothing else.
static bool scan_macro_number(const std::string &token, int *value) {
    size_t i = 0;
    if (token[0] == '+') i = 1;
    if (i >= token.size()) return false;
    int v = 0;
    for (; i < token.size(); i++) {
        if (token[i] < '0' || token[i] > '9') return false;
        v = v * 10 + (token[i] - '0');
        if (v > 255) return false;
    }
    if (v < 1) return false;
    *value = v;
    return true;
}

bool keymap_parse_line(const char *line, int line_number, KeyBinding *out) {
    // Cut at the comment, then at the line end.
    size_t length = std::strcspn(line, "#\n\r");
    const char *end = line + length;
    const char *colon = static_cast<const char *>(std::memchr(line, ':', length));
    if (colon == nullptr) return false;

    KeyBinding binding{};
    bool have_key = false;
    for (const std::string &token : split_tokens(line, colon)) {
        const char *t = token.c_str();
        bool *modifier = nullptr;
        if (strcasecmp(t, "ctrl") == 0) modifier = &binding.ctrl;
        else if (strcasecmp(t, "alt") == 0) modifier = &binding.alt;
        else if (strcasecmp(t, "numpad") == 0) modifier = &binding.numpad;
        else if (strcasecmp(t, "shift") == 0) modifier = &binding.shift;
        else if (strcasecmp(t, "cshift") == 0) modifier = &binding.cshift;
        if (have_key) {
            reject("Keymap, line %d: Excess tokens in key spec.", line_number);
            return false;
        }
        if (modifier != nullptr) {
            *modifier = true;
        } else if (token.size() == 1) {
            binding.key = static_cast<unsigned char>(token[0]);
            have_key = true;
        } else if (scan_hex_key(token, &binding.key)) {
            have_key = true;
        } else {
            reject("Keymap, line %d: Bad keycode.", line_number);
            return false;
        }
    }
    if (!have_key) {
        reject("Keymap, line %d: Unrecognized keycode.", line_number);
        return false;
    }

    int count = 0;
    for (const std::string &token : split_tokens(colon + 1, end)) {
        int value;
        if (!scan_macro_number(token, &value)) {
            reject("Keymap, line %d: Bad value (%s) in macro.", line_number, token.c_str());
            return false;
        }
        if (count == KEYMAP_MACRO_MAX) {
            reject("Keymap, line %d: Macro too long (max=%d).\n", line_number, KEYMAP_MACRO_MAX);
            return false;
        }
        binding.macro[count++] = static_cast<char>(value);
    }
    binding.macro[count] = 0;
    *out = binding;
    return true;
}

// Copies the shipped keymap into a new file at path; "x" so that a file that
// appeared meanwhile is never overwritten.  A missing default gives an empty
// copy.
static void keymap_create_from_default(const char *path, const char *default_path) {
    FILE *out = std::fopen(path, "wbx");
    if (out == nullptr) return;
    bool ok = true;
    if (FILE *in = default_path != nullptr ? std::fopen(default_path, "rb") : nullptr) {
        char chunk[1024];
        size_t n;
        while (ok && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
            ok = std::fwrite(chunk, 1, n, out) == n;
        if (std::ferror(in)) ok = false;
        std::fclose(in);
    }
    if (std::fclose(out) != 0) ok = false;
    // A half-written copy would hide the default next time; remove it so the
    // copy is tried again.
    if (!ok) std::remove(path);
}

int keymap_load_file(const char *path, const char *default_path) {
    keymap_entries.clear();
    if (path == nullptr || path[0] == 0) return 0;
    FILE *file = std::fopen(path, "rb");
    if (file == nullptr) {
        // Only a missing file is replaced: an unreadable one is the user's.
        if (errno != ENOENT) return 0;
        keymap_create_from_default(path, default_path);
        file = std::fopen(path, "rb");
        if (file == nullptr) return 0;
    }
    char line[KEYMAP_LINE_MAX + 1];
    int line_number = 0;
    KeymapReportLimit limit;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        line_number++;
        KeyBinding binding;
        if (keymap_parse_line(line, line_number, &binding)) keymap_entries.push_back(binding);
    }
    std::fclose(file);
    return static_cast<int>(keymap_entries.size());
}

void keymap_clear() { keymap_entries.clear(); }

void keymap_get_entries(const KeyBinding **array, int *count) {
    *array = keymap_entries.data();
    *count = static_cast<int>(keymap_entries.size());
}

const KeyBinding *keymap_lookup_in(const KeyBinding *entries, int count, const KeymapEvent &event,
                                   bool last_fallback, bool *exact) {
    const KeyBinding *fallback = nullptr;
    for (int i = 0; i < count; i++) {
        const KeyBinding &b = entries[i];
        // A printable character already carries its shift.
        if (b.ctrl != event.ctrl || b.alt != event.alt || b.key != event.key) continue;
        if (!event.printable && b.shift != event.shift) continue;
        if (b.numpad == event.numpad && b.cshift == event.cshift &&
            (!event.numpad || b.shift == event.shift)) {
            *exact = true;
            return &b;
        }
        bool asks_no_more = (!b.numpad || event.numpad) && (!b.cshift || event.cshift);
        if (asks_no_more && (last_fallback || fallback == nullptr)) fallback = &b;
    }
    *exact = false;
    return fallback;
}

const KeyBinding *keymap_find_binding(const KeyBinding *skin_entries, int skin_count,
                                      const KeyBinding *file_entries, int file_count,
                                      const KeymapEvent &event) {
    bool exact;
    const KeyBinding *skin = keymap_lookup_in(skin_entries, skin_count, event, true, &exact);
    if (skin != nullptr && exact) return skin;
    const KeyBinding *file = keymap_lookup_in(file_entries, file_count, event, false, &exact);
    if (file != nullptr && exact) return file;
    return skin != nullptr ? skin : file;
}

const KeyBinding *skin_keymap_lookup(const KeymapEvent &event, bool *exact) {
    return keymap_lookup_in(skin_layout.mackeys.data(), static_cast<int>(skin_layout.mackeys.size()),
                            event, true, exact);
}

const KeyBinding *keymap_find_event_binding(const KeymapEvent &event) {
    return keymap_find_binding(skin_layout.mackeys.data(), static_cast<int>(skin_layout.mackeys.size()),
                               keymap_entries.data(), static_cast<int>(keymap_entries.size()), event);
}
