// A recording stand-in for the front end's host functions.
#include "host/host_double.h"

#include <cstring>

bool host_double_battery_low = false;
int host_double_battery_queries = 0;
int host_double_blits = 0;
int host_double_last_tone = -1;
std::vector<int> host_double_tones;
int64_t host_double_clock_ms = 0;
std::vector<uint8_t> host_double_display;
int host_double_display_bytes_per_row = 0;
int host_double_annunciators[6] = {-1, -1, -1, -1, -1, -1};
int host_double_annunciator_calls = 0;
int host_double_annunciator_state[6] = {0, 0, 0, 0, 0, 0};
int host_double_slice_steps = 0;
int host_double_cpu_polls = 0;
int host_double_timeout3_ms = -1;
int64_t host_double_timeout3_due = -1;
const char *host_double_locale_format = ".";
int host_double_date_order = 0;
bool host_double_24h_clock = true;
uint32_t host_double_time = 12000000;
uint32_t host_double_date = 20240102;
int host_double_weekday = 2;
std::vector<std::string> host_double_printed;
std::vector<std::string> host_double_messages;
std::vector<int> host_double_sleeps;
int host_double_skin_mode = -1;
int host_double_resize_rows = -1, host_double_resize_cols = -1;
int host_double_resize_calls = 0;
bool host_double_quit_requested = false;

void host_double_reset() {
    host_double_battery_low = false;
    host_double_battery_queries = 0;
    host_double_blits = 0;
    host_double_last_tone = -1;
    host_double_tones.clear();
    host_double_clock_ms = 0;
    host_double_display.clear();
    host_double_display_bytes_per_row = 0;
    for (int i = 0; i < 6; i++) {
        host_double_annunciators[i] = -1;
        host_double_annunciator_state[i] = 0;
    }
    host_double_annunciator_calls = 0;
    host_double_slice_steps = 0;
    host_double_cpu_polls = 0;
    host_double_timeout3_ms = -1;
    host_double_timeout3_due = -1;
    host_double_locale_format = ".";
    host_double_date_order = 0;
    host_double_24h_clock = true;
    host_double_time = 12000000;
    host_double_date = 20240102;
    host_double_weekday = 2;
    host_double_printed.clear();
    host_double_messages.clear();
    host_double_sleeps.clear();
    host_double_skin_mode = -1;
    host_double_resize_rows = host_double_resize_cols = -1;
    host_double_resize_calls = 0;
    host_double_quit_requested = false;
}

bool host_battery_low() {
    host_double_battery_queries++;
    return host_double_battery_low;
}

void host_display_blit(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height) {
    host_double_blits++;
    if (bits == nullptr || bytes_per_row <= 0 || width <= 0 || height <= 0) return;
    if (bytes_per_row != host_double_display_bytes_per_row) {
        host_double_display.clear();
        host_double_display_bytes_per_row = bytes_per_row;
    }
    size_t need = static_cast<size_t>(y + height) * static_cast<size_t>(bytes_per_row);
    if (host_double_display.size() < need) host_double_display.resize(need, 0);
    for (int row = y; row < y + height; row++)
        for (int px = x; px < x + width; px++) {
            size_t at = static_cast<size_t>(row) * bytes_per_row + px / 8;
            uint8_t bit = static_cast<uint8_t>(1 << (px % 8));
            host_double_display[at] = static_cast<uint8_t>((host_double_display[at] & ~bit) | (bits[at] & bit));
        }
}

void host_play_tone(int n) {
    host_double_last_tone = n;
    host_double_tones.push_back(n);
}

int64_t host_time_ms() { return host_double_clock_ms; }
int64_t host_seed_time_ms() { return host_double_clock_ms; }

void host_sleep_ms(int ms) {
    host_double_sleeps.push_back(ms);
    host_double_clock_ms += ms;
}

void host_get_time_date(uint32_t *time, uint32_t *date, int *weekday) {
    if (time) *time = host_double_time;
    if (date) *date = host_double_date;
    if (weekday) *weekday = host_double_weekday;
}

void host_set_annunciators(int updown, int shift, int print, int run, int g, int rad) {
    int args[6] = {updown, shift, print, run, g, rad};
    for (int i = 0; i < 6; i++) {
        host_double_annunciators[i] = args[i];
        if (args[i] != -1) host_double_annunciator_state[i] = args[i];
    }
    host_double_annunciator_calls++;
}

void host_print(const char *text, int length, const uint8_t *, int, int, int, int, int) {
    host_double_printed.push_back(text != nullptr ? std::string(text, static_cast<size_t>(length)) : "<graphics>");
}

bool host_wants_cpu() {
    host_double_cpu_polls++;
    return host_double_slice_steps > 0 && host_double_cpu_polls % host_double_slice_steps == 0;
}

void host_request_timeout3(int ms) {
    host_double_timeout3_ms = ms;
    host_double_timeout3_due = host_double_clock_ms + ms;
}
int64_t host_double_free_memory = 0;

const char *host_locale_number_format() { return host_double_locale_format; }
int host_locale_date_order() { return host_double_date_order; }
bool host_locale_24h_clock() { return host_double_24h_clock; }
int64_t host_free_memory() { return host_double_free_memory; }
const char *host_version_string() { return "0.1.0"; }
void host_show_message(const char *text) { host_double_messages.emplace_back(text ? text : ""); }
void host_resize_display(int rows, int columns) {
    host_double_resize_rows = rows;
    host_double_resize_cols = columns;
    host_double_resize_calls++;
}
void host_set_skin_mode(int mode) { host_double_skin_mode = mode; }
void host_request_quit() { host_double_quit_requested = true; }
// The front end's mapping of calculator characters to UTF-8.
int host_chars_to_utf8(char *dest, const char *text, int length) {
    static const char *const low[32] = {
        "\xC3\xB7", "\xC3\x97", "\xE2\x88\x9A", "\xE2\x88\xAB", "\xE2\x96\x92", "\xCE\xA3",
        "\xE2\x96\xB8", "\xCF\x80", "\xC2\xBF", "\xE2\x89\xA4", "\n", "\xE2\x89\xA5",
        "\xE2\x89\xA0", "\xE2\x86\xB5", "\xE2\x86\x93", "\xE2\x86\x92", "\xE2\x86\x90",
        "\xCE\xBC", "\xC2\xA3", "\xC2\xB0", "\xC3\x85", "\xC3\x91", "\xC3\x84", "\xE2\x88\xA1",
        "\xE1\xB4\x87", "\xC3\x86", "\xE2\x80\xA6", "[ESC]", "\xC3\x96", "\xC3\x9C", "^",
        "\xE2\x80\xA2"};
    static const char *const high[12] = {
        "\xE2\x94\x9C", "\xE2\x88\xB6", "\xCA\x8F", "\xCE\xA9", "\xE1\xB4\x9B", "\xCA\x9F",
        "\xE1\xB4\x80", "\xE2\x96\xB9", "\xE2\x97\xAC", "\xC2\xAB", "\xC2\xBB", "[LF]"};
    int n = 0;
    for (int i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        const char *s = nullptr;
        if (c < 32) s = low[c];
        else if (c == 94) s = "\xE2\x86\x91";
        else if (c >= 127 && c <= 138) s = high[c - 127];
        if (s != nullptr) {
            size_t k = std::strlen(s);
            std::memcpy(dest + n, s, k);
            n += static_cast<int>(k);
        } else if (c >= 139) {
            static const char hex[] = "0123456789abcdef";
            dest[n++] = '\xE2';
            dest[n++] = '\x82';
            dest[n++] = '\xAC';
            dest[n++] = hex[c >> 4];
            dest[n++] = hex[c & 15];
        } else {
            dest[n++] = static_cast<char>(c);
        }
    }
    return n;
}

