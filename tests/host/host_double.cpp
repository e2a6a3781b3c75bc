// A recording stand-in for the front end's host functions.
#include "host/host_double.h"

#include <cstring>

// Lets the engine run with no window, sound or real clock: the host functions store their
// arguments in these globals or answer from them. Tests set the answers before driving the engine
// and read the records afterwards. Time is a plain counter that sleeping moves forward, so runs
// repeat exactly. The state is shared by the whole process, so a test that needs clean records
// calls the reset first.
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
std::vector<HostPrintRecord> host_double_print_records;
std::vector<std::string> host_double_messages;
std::vector<int> host_double_sleeps;
int host_double_skin_mode = -1;
int host_double_resize_rows = -1, host_double_resize_cols = -1;
int host_double_resize_calls = 0;
bool host_double_quit_requested = false;

// The start values are written out again here, not shared with the definitions above, so a changed
// default has to be changed in both places.
void host_double_reset() {
    host_double_battery_low = false;
    host_double_battery_queries = 0;
    host_double_blits = 0;
    host_double_last_tone = -1;
    host_double_tones.clear();
    host_double_clock_ms = 0;
    host_double_display.clear();
    // No accepted blit has a stride of 0, so the next one starts a new mirror.
    host_double_display_bytes_per_row = 0;
    for (int i = 0; i < 6; i++) {
        host_double_annunciators[i] = -1;
        host_double_annunciator_state[i] = 0;
    }
    host_double_annunciator_calls = 0;
    host_double_slice_steps = 0;
    // Restarts the phase too: the next true answer comes after a full slice of polls.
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
    host_double_print_records.clear();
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
    // Counted before the check, so a rejected blit still shows in the total.
    host_double_blits++;
    if (bits == nullptr || bytes_per_row <= 0 || width <= 0 || height <= 0) return;
    // With another stride the old bytes would stand for other pixels, so the mirror is dropped,
    // not converted.
    if (bytes_per_row != host_double_display_bytes_per_row) {
        host_double_display.clear();
        host_double_display_bytes_per_row = bytes_per_row;
    }
    // Measured from row 0 down to the rectangle's bottom: y 8, height 8 and 17 bytes a row need
    // 272 bytes.
    size_t need = static_cast<size_t>(y + height) * static_cast<size_t>(bytes_per_row);
    if (host_double_display.size() < need) host_double_display.resize(need, 0);
    for (int row = y; row < y + height; row++)
        for (int px = x; px < x + width; px++) {
            // The same offset serves source and mirror, so bits must point to the start of the
            // whole bitmap, not to the rectangle's corner.
            size_t at = static_cast<size_t>(row) * bytes_per_row + px / 8;
            // The lowest bit is the leftmost pixel: px 10 is byte 1, mask 4.
            uint8_t bit = static_cast<uint8_t>(1 << (px % 8));
            // Only this bit is replaced, so pixels beside the rectangle that share its byte
            // survive.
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
    // No real waiting: the clock jumps by the requested time.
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

void host_print(const char *text, int length, const uint8_t *bits, int bytes_per_row, int x, int y,
                int width, int height) {
    host_double_printed.push_back(text != nullptr ? std::string(text, static_cast<size_t>(length)) : "<graphics>");
    // A null text marks a graphic, which is stored with an empty string.
    HostPrintRecord r{text == nullptr, text != nullptr ? std::string(text, static_cast<size_t>(length)) : "",
                      width, height, {}};
    // Without bits the record keeps its width and height but has no dot rows.
    for (int row = 0; row < height && bits != nullptr; row++) {
        std::string line(static_cast<size_t>(width > 0 ? width : 0), '.');
        for (int dot = 0; dot < width; dot++) {
            const int px = x + dot;
            // x and y are offsets into the bitmap, while line counts from the region's own left
            // edge: x 5 and dot 4 test px 9, mask 2 of byte 1.
            if (bits[static_cast<size_t>(y + row) * bytes_per_row + px / 8] & (1 << (px % 8))) line[dot] = '#';
        }
        r.dots.push_back(line);
    }
    host_double_print_records.push_back(r);
}

bool host_wants_cpu() {
    host_double_cpu_polls++;
    // The test for a positive count comes first, as it keeps the remainder from dividing by 0.
    // With 64 steps, polls 64 and 128 answer true.
    return host_double_slice_steps > 0 && host_double_cpu_polls % host_double_slice_steps == 0;
}

void host_request_timeout3(int ms) {
    host_double_timeout3_ms = ms;
    // Kept as an absolute time: 250 ms requested at clock 500 is due at 750, however far the clock
    // moves later.
    host_double_timeout3_due = host_double_clock_ms + ms;
}
int64_t host_double_free_memory = 0;

const char *host_locale_number_format() { return host_double_locale_format; }
int host_locale_date_order() { return host_double_date_order; }
bool host_locale_24h_clock() { return host_double_24h_clock; }
int64_t host_free_memory() { return host_double_free_memory; }
const char *host_version_string() { return "0.1.0"; }
// A null text is recorded as an empty message, so the number of calls still shows.
void host_show_message(const char *text) { host_double_messages.emplace_back(text ? text : ""); }
void host_resize_display(int rows, int columns) {
    host_double_resize_rows = rows;
    host_double_resize_cols = columns;
    host_double_resize_calls++;
}
void host_set_skin_mode(int mode) { host_double_skin_mode = mode; }
void host_request_quit() { host_double_quit_requested = true; }
