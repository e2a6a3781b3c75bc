// A recording stand-in for the front end's host functions.
#include "host/host_double.h"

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

std::vector<std::string> host_double_messages;

void host_show_message(const char *text) { host_double_messages.emplace_back(text ? text : ""); }

// ASCII as itself; any other code as "\xNN" in ASCII, so that tests can
// read the result (the front end's real table draws the glyphs).
int host_chars_to_utf8(char *dest, const char *text, int length) {
    int n = 0;
    for (int i = 0; i < length; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127) {
            dest[n++] = static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            dest[n++] = '\\';
            dest[n++] = 'x';
            dest[n++] = hex[c >> 4];
            dest[n++] = hex[c & 15];
        }
    }
    return n;
}
