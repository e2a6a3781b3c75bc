#include "bench_host.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

int64_t bench_cpu_polls = 0;
bool bench_slice_by_clock = false;
static int64_t slice_end_ns = 0;

// The timer: a thread that raises slice_over when the slice's time is up,
// as a front end's timer would; host_wants_cpu then only reads a flag.
// The thread never ends, so its mutex and condition are never destroyed
// (destroying a condition a thread waits on blocks the exit).
static std::atomic<bool> slice_over{false};
struct Timer {
    std::mutex mutex;
    std::condition_variable wake;
    int64_t deadline_ns = -1;   // -1: no slice running
};
static Timer &timer = *new Timer;

static void timer_thread() {
    std::unique_lock<std::mutex> lock(timer.mutex);
    for (;;) {
        timer.wake.wait(lock, [] { return timer.deadline_ns >= 0; });
        int64_t deadline = timer.deadline_ns;
        auto at = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline));
        if (timer.wake.wait_until(lock, at, [deadline] { return timer.deadline_ns != deadline; })) continue;
        slice_over.store(true, std::memory_order_relaxed);
        timer.deadline_ns = -1;
    }
}

static int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void bench_slice_begin() {
    static bool started = [] {
        std::thread(timer_thread).detach();
        return true;
    }();
    (void)started;
    slice_end_ns = now_ns() + BENCH_SLICE_NS;
    std::lock_guard<std::mutex> lock(timer.mutex);
    slice_over.store(false, std::memory_order_relaxed);
    // A thread already waiting on an earlier deadline finds it moved when it
    // wakes and waits again; only an idle thread needs the wake-up, so a
    // tick costs no system call, as re-arming a front end's timer does not.
    const bool idle = timer.deadline_ns < 0;
    timer.deadline_ns = slice_end_ns;
    if (idle) timer.wake.notify_one();
}

bool host_wants_cpu() {
    bench_cpu_polls++;
    if (bench_slice_by_clock) return now_ns() >= slice_end_ns;
    return slice_over.load(std::memory_order_relaxed);
}

// The blit copies the changed rectangle, as a front end copies it into its
// own image.
static uint8_t screen[256 * 64];
void host_display_blit(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height) {
    if (bits == nullptr || bytes_per_row <= 0 || width <= 0 || height <= 0) return;
    for (int row = y; row < y + height; row++) {
        size_t at = static_cast<size_t>(row) * bytes_per_row;
        if (at + bytes_per_row > sizeof screen) break;
        std::memcpy(screen + at, bits + at, static_cast<size_t>(bytes_per_row));
    }
}

void host_set_annunciators(int, int, int, int, int, int) {}
void host_print(const char *, int, const uint8_t *, int, int, int, int, int) {}
void host_play_tone(int) {}
void host_sleep_ms(int) {}
int64_t host_time_ms() { return now_ns() / 1'000'000; }
int64_t host_seed_time_ms() { return 0; }
void host_get_time_date(uint32_t *time, uint32_t *date, int *weekday) {
    if (time) *time = 12000000;
    if (date) *date = 20240102;
    if (weekday) *weekday = 2;
}
const char *host_locale_number_format() { return "."; }
int host_locale_date_order() { return 0; }
bool host_locale_24h_clock() { return true; }
bool host_battery_low() { return false; }
int64_t host_free_memory() { return 0; }
const char *host_version_string() { return "bench"; }
void host_show_message(const char *) {}
void host_request_timeout3(int) {}
void host_resize_display(int, int) {}
void host_set_skin_mode(int) {}
void host_request_quit() {}
int host_chars_to_utf8(char *dest, const char *text, int length) {
    std::memcpy(dest, text, static_cast<size_t>(length));
    return length;
}

void bench_engine_start() {
    int rows = 0, cols = 0;
    eng_init(&rows, &cols, 0, nullptr);
    eng_repaint(rows, cols, 0);
    if (eng_power_cycle())
        while (bench_tick()) {}
}

bool bench_tick() {
    bool enqueued;
    int repeat;
    bench_slice_begin();
    return eng_keydown(0, &enqueued, &repeat);
}

void bench_tap(int key) {
    bool enqueued;
    int repeat;
    bench_slice_begin();
    if (eng_keydown(key, &enqueued, &repeat))
        while (bench_tick()) {}
    if (eng_keyup())
        while (bench_tick()) {}
}
