// A recording stand-in for the front end's host functions.
#include "host/host_double.h"

#include <cstring>

bool host_double_battery_low = false;
int host_double_battery_queries = 0;

bool host_battery_low() {
    host_double_battery_queries++;
    return host_double_battery_low;
}

int host_double_blits = 0;
int host_double_last_tone = -1;
int64_t host_double_clock_ms = 0;

void host_display_blit(const uint8_t *, int, int, int, int, int) { host_double_blits++; }
void host_play_tone(int n) { host_double_last_tone = n; }
int64_t host_time_ms() { return host_double_clock_ms; }
int host_double_annunciators[6] = {-1, -1, -1, -1, -1, -1};
int host_double_annunciator_calls = 0;

void host_set_annunciators(int updown, int shift, int print, int run, int g, int rad) {
    int args[6] = {updown, shift, print, run, g, rad};
    for (int i = 0; i < 6; i++) host_double_annunciators[i] = args[i];
    host_double_annunciator_calls++;
}

int host_double_slice_steps = 0;
int host_double_cpu_polls = 0;
int host_double_timeout3_ms = -1;

bool host_wants_cpu() {
    host_double_cpu_polls++;
    return host_double_slice_steps > 0 && host_double_cpu_polls % host_double_slice_steps == 0;
}

void host_request_timeout3(int ms) { host_double_timeout3_ms = ms; }
int64_t host_double_free_memory = 0;
int64_t host_free_memory() { return host_double_free_memory; }
const char *host_double_locale_format = ".";

const char *host_locale_number_format() { return host_double_locale_format; }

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

std::vector<std::string> host_double_messages;

void host_show_message(const char *text) { host_double_messages.emplace_back(text ? text : ""); }

int host_double_resize_rows = -1;
int host_double_resize_cols = -1;
int host_double_resize_calls = 0;

void host_resize_display(int rows, int columns) {
    host_double_resize_rows = rows;
    host_double_resize_cols = columns;
    host_double_resize_calls++;
}
