// The headless front end: a recording double of every host function, with
// controls tests set (what the "front end" answers) and records they read
// (what the engine asked for).  host_double_reset puts everything back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vornak_engine.h"

void host_double_reset();

extern bool host_double_battery_low;     // answer of host_battery_low
extern int host_double_battery_queries;  // times it was asked
extern int host_double_blits;           // calls of host_display_blit
extern int host_double_last_tone;        // last sound played, -1 none
extern std::vector<int> host_double_tones;  // every sound played
extern int64_t host_double_clock_ms;     // what host_time_ms answers; host_sleep_ms advances it

// host_display_blit copies each rectangle into this mirror of the engine's
// bitmap (the same layout; grown to fit what is blitted).
extern std::vector<uint8_t> host_double_display;
extern int host_double_display_bytes_per_row;

// host_set_annunciators: the arguments of the last call, the calls, and
// the state the front end shows (-1 leaves a state as it was; 0 at start).
extern int host_double_annunciators[6];
extern int host_double_annunciator_calls;
extern int host_double_annunciator_state[6];

// host_wants_cpu: true on every slice_steps-th poll (0: never), so that a
// slice runs a known number of steps; the polls are counted.
extern int host_double_slice_steps;
extern int host_double_cpu_polls;
extern int host_double_timeout3_ms;      // last host_request_timeout3, -1 none
extern int64_t host_double_timeout3_due; // fake-clock time it fires, -1 none

extern int64_t host_double_free_memory;  // what host_free_memory answers
// What host_locale_number_format answers (default ".": no grouping).
extern const char *host_double_locale_format;
extern int host_double_resize_calls;    // host_resize_display calls
extern int host_double_date_order;       // host_locale_date_order
extern bool host_double_24h_clock;       // host_locale_24h_clock
// host_get_time_date answers these (HHMMSScc, YYYYMMDD, weekday).
extern uint32_t host_double_time;
extern uint32_t host_double_date;
extern int host_double_weekday;

extern std::vector<std::string> host_double_printed;   // text lines (graphics as "<graphics>")
// Every host_print call in full: the text (none for a graphic) and the dots
// of the region sent, one string per dot row, '#' set and '.' clear.
struct HostPrintRecord {
    bool graphic;                    // no text came with it
    std::string text;
    int width, height;               // of the region, in dots
    std::vector<std::string> dots;   // height rows of width characters
};
extern std::vector<HostPrintRecord> host_double_print_records;
extern std::vector<std::string> host_double_messages;  // host_show_message texts
extern std::vector<int> host_double_sleeps;            // host_sleep_ms arguments
extern int host_double_skin_mode;                      // last host_set_skin_mode, -1 none
extern int host_double_resize_rows, host_double_resize_cols;  // last host_resize_display, -1 none
extern bool host_double_quit_requested;
