// The services the engine asks of its host, as an interface the window
// layer implements and installs.  host_services.cpp defines the engine's
// host functions by forwarding to the installed one, so the window layer
// needs no engine header to serve the engine.
#pragma once

#include <cstdint>

// An annunciator argument that leaves the annunciator as it is.
constexpr int HOST_ANNUNCIATOR_UNCHANGED = -1;

class HostServices {
public:
    virtual ~HostServices() = default;
    virtual void display_blit(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height) = 0;
    // Each annunciator 1 on, 0 off, or HOST_ANNUNCIATOR_UNCHANGED.
    virtual void set_annunciators(int updown, int shift, int print, int run, int g, int rad) = 0;
    // text may be null (a graphic); the text and bitmap are lent for the call
    virtual void print(const char *text, int length, const uint8_t *bits, int bytes_per_row, int x, int y,
                       int width, int height) = 0;
    virtual void play_tone(int n) = 0;   // 0-9 the tones, 10 the squeak; blocks 250 (125) ms
    virtual void sleep_ms(int ms) = 0;
    virtual int64_t time_ms() = 0;       // milliseconds since 1970
    virtual int64_t seed_time_ms() = 0;
    // Each out-pointer may be null: HHMMSScc, YYYYMMDD, weekday 0 (Sunday) to 6.
    virtual void get_time_date(uint32_t *time, uint32_t *date, int *weekday) = 0;
    virtual const char *locale_number_format() = 0;   // UTF-8, valid until the next call
    virtual int locale_date_order() = 0;   // 1 day-month-year, 2 year-month-day, 0 otherwise
    virtual bool locale_24h_clock() = 0;
    virtual bool battery_low() = 0;
    virtual int64_t free_memory() = 0;         // bytes, 0 when unknown
    virtual const char *version_string() = 0;  // at most 15 characters
    virtual void show_message(const char *text) = 0;   // modal; returns when dismissed
    virtual void request_timeout3(int ms) = 0;
    virtual void resize_display(int rows, int columns) = 0;
    virtual void set_skin_mode(int mode) = 0;
    virtual void request_quit() = 0;
    virtual bool wants_cpu() = 0;
};

// The one host of the process; installed before the engine first runs and
// kept for the life of the process.
void host_services_install(HostServices *services);
HostServices *host_services();   // the installed one, for the window layer's own calls
