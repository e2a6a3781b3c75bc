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

int host_double_slice_steps = 0;
int host_double_cpu_polls = 0;
int host_double_timeout3_ms = -1;

bool host_wants_cpu() {
    host_double_cpu_polls++;
    return host_double_slice_steps > 0 && host_double_cpu_polls % host_double_slice_steps == 0;
}

void host_request_timeout3(int ms) { host_double_timeout3_ms = ms; }
