// Controls of the host double: tests set what the "front end" answers.
#pragma once

#include "vornak_engine.h"

extern bool host_double_battery_low;     // answer of host_battery_low
extern int host_double_battery_queries;  // times it was asked
extern int host_double_blits;           // calls of host_display_blit
extern int host_double_last_tone;        // last sound played, -1 none
extern int64_t host_double_clock_ms;     // what host_time_ms answers

// host_set_annunciators: the arguments of the last call, and the calls.
extern int host_double_annunciators[6];
extern int host_double_annunciator_calls;

// host_wants_cpu: true on every slice_steps-th poll (0: never), so that a
// slice runs a known number of steps; the polls are counted.
extern int host_double_slice_steps;
extern int host_double_cpu_polls;
extern int host_double_timeout3_ms;      // last host_request_timeout3, -1 none
extern int64_t host_double_free_memory;  // what host_free_memory answers
// What host_locale_number_format answers (default ".": no grouping).
extern const char *host_double_locale_format;
// host_show_message: the texts shown, oldest first (cleared by the tests).
#include <string>
#include <vector>
extern std::vector<std::string> host_double_messages;
// host_resize_display: the last size asked for, and the calls.
extern int host_double_resize_rows;
extern int host_double_resize_cols;
extern int host_double_resize_calls;
