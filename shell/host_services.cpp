// The engine's host functions, each forwarded to the installed services.
#include "host_services.h"

#include "vornak_engine.h"

// The window layer has its own copy of this constant, and the annunciator values are forwarded
// untranslated, so the build must stop if the two ever differ.
static_assert(HOST_ANNUNCIATOR_UNCHANGED == ANNUNCIATOR_UNCHANGED);

// Null until a host is installed, and no forwarder below tests for that: installation has to come
// before the first engine call. The object is borrowed; nothing here deletes it.
static HostServices *host = nullptr;

// Only swaps the pointer; a host installed earlier is neither told nor freed.
void host_services_install(HostServices *services) { host = services; }
HostServices *host_services() { return host; }

// The bitmap pointer goes on as received, with no copy made here.
void host_display_blit(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height) {
    host->display_blit(bits, bytes_per_row, x, y, width, height);
}
void host_set_annunciators(int updown, int shift, int print, int run, int g, int rad) {
    host->set_annunciators(updown, shift, print, run, g, rad);
}
void host_print(const char *text, int length, const uint8_t *bits, int bytes_per_row, int x, int y, int width,
                int height) {
    host->print(text, length, bits, bytes_per_row, x, y, width, height);
}
// A direct call, so the engine waits for as long as the host blocks.
void host_play_tone(int n) { host->play_tone(n); }
void host_sleep_ms(int ms) { host->sleep_ms(ms); }
int64_t host_time_ms() { return host->time_ms(); }
int64_t host_seed_time_ms() { return host->seed_time_ms(); }
// Null out-pointers are passed on as they are, so the implementation has to test each one.
void host_get_time_date(uint32_t *time, uint32_t *date, int *weekday) { host->get_time_date(time, date, weekday); }
// Hands back the host's own pointer: a caller that needs the text beyond the next call must copy
// it.
const char *host_locale_number_format() { return host->locale_number_format(); }
int host_locale_date_order() { return host->locale_date_order(); }
bool host_locale_24h_clock() { return host->locale_24h_clock(); }
bool host_battery_low() { return host->battery_low(); }
int64_t host_free_memory() { return host->free_memory(); }
const char *host_version_string() { return host->version_string(); }
void host_show_message(const char *text) { host->show_message(text); }
void host_request_timeout3(int ms) { host->request_timeout3(ms); }
void host_resize_display(int rows, int columns) { host->resize_display(rows, columns); }
void host_set_skin_mode(int mode) { host->set_skin_mode(mode); }
void host_request_quit() { host->request_quit(); }
bool host_wants_cpu() { return host->wants_cpu(); }
