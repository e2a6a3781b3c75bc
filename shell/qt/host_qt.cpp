// The engine's host services on Linux with Qt, installed for the process.
#include <QLocale>
#include <QString>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/time.h>

#include "alert.h"
#include "app.h"
#include "calc_input.h"
#include "calc_view.h"
#include "host_services.h"
#include "number_locale.h"
#include "print_files.h"
#include "print_window.h"
#include "shell_version.h"
#include "skin_view.h"

static int64_t wall_ms() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    // The cast comes first so that the multiplication is done in 64 bits.
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// Low when a battery is discharging at 10 % or less.
static bool battery_is_low() {
    const char *root = "/sys/class/power_supply";
    DIR *dir = opendir(root);
    if (dir == nullptr) return false;
    bool low = false;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::string base = std::string(root) + "/" + entry->d_name + "/";
        std::string type, status;
        // Stays at 100 when the capacity file cannot be opened, so such a battery does not count
        // as low.
        int capacity = 100;
        std::ifstream(base + "type") >> type;
        if (type != "Battery") continue;
        std::ifstream(base + "status") >> status;
        std::ifstream(base + "capacity") >> capacity;
        // One battery that meets both conditions is enough.
        if (status == "Discharging" && capacity <= 10) low = true;
    }
    closedir(dir);
    return low;
}

namespace {

class QtHost final : public HostServices {
public:
    bool wants_cpu() override { return host_yield_requested || runner_slice_over(); }

    void request_quit() override {
        // Setting the yield flag as well makes wants_cpu answer true at once, without waiting for
        // the slice to end.
        host_quit_requested = true;
        host_yield_requested = true;
    }

    void show_message(const char *text) override { alert_show("Core", text != nullptr ? text : ""); }

    const char *version_string() override {
        // Static, so the pointer stays valid after the return; the next call writes over it. Of
        // the 15 characters that fit, " Linux" takes 6, which leaves 9 for the version.
        static char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%s Linux", shell_version_text());
        return buffer;
    }

    int64_t seed_time_ms() override { return wall_ms(); }
    int64_t time_ms() override { return wall_ms(); }

    void sleep_ms(int ms) override {
        if (ms <= 0) return;
        // 1250 ms becomes 1 s and 250000000 ns; nanosleep wants the second part below one thousand
        // million.
        timespec ts = {ms / 1000, static_cast<long>(ms % 1000) * 1000000};
        // A signal can end the sleep early; the time left is then in ts, and the loop sleeps on
        // for just that.
        while (nanosleep(&ts, &ts) != 0) {
        }
    }

    void play_tone(int n) override {
        if (VornakApp *app = VornakApp::instance()) app->play_sound(n);
        // The wait takes place even without an app to play the sound.
        sleep_ms(n == 10 ? 125 : 250);
    }

    void get_time_date(uint32_t *time, uint32_t *date, int *weekday) override {
        timeval tv;
        gettimeofday(&tv, nullptr);
        time_t seconds = tv.tv_sec;
        tm local;
        localtime_r(&seconds, &local);
        // Two digits each for hour, minute, second and hundredths: 14:05:09 and 250000
        // microseconds give 14050925.
        if (time != nullptr)
            *time = static_cast<uint32_t>(((local.tm_hour * 100 + local.tm_min) * 100 + local.tm_sec) * 100 +
                                          tv.tv_usec / 10000);
        // tm_year counts from 1900 and tm_mon from 0, so 121, 3 and 7 give 20210407.
        if (date != nullptr)
            *date = static_cast<uint32_t>(((local.tm_year + 1900) * 100 + local.tm_mon + 1) * 100 + local.tm_mday);
        if (weekday != nullptr) *weekday = local.tm_wday;
    }

    // The C library's own conventions of the environment's locale: Qt's give
    // the C locale a group separator it does not have.
    const char *locale_number_format() override {
        // Static, so the returned pointer stays valid until the next call replaces the text.
        static std::string format;
        format = number_format_of_locale("");
        return format.c_str();
    }

    int locale_date_order() override {
        QString pattern = QLocale().dateFormat(QLocale::ShortFormat);
        auto at = [&](QChar c) {
            qsizetype i = pattern.indexOf(c);
            // A letter that is absent gets the largest size_t and so sorts last.
            return i < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(i);
        };
        size_t y = at('y'), m = at('M'), d = at('d');
        // "dd/MM/yyyy" gives 1 and "yyyy-MM-dd" gives 2; month first, or another order, gives 0.
        if (d < m && m < y) return 1;
        if (y < m && m < d) return 2;
        return 0;
    }

    bool locale_24h_clock() override {
        QString pattern = QLocale().timeFormat(QLocale::ShortFormat);
        // Qt writes the AM/PM marker with a or A, so "h:mm AP" means a 12-hour clock and "HH:mm" a
        // 24-hour one.
        return !pattern.contains('a') && !pattern.contains('A');
    }

    bool battery_low() override {
        static bool last = false;
        bool low = battery_is_low();
        // The annunciator is touched only when the state changes. Number 5 is set here, which is
        // why set_annunciators passes over it.
        if (low != last) {
            last = low;
            skin_update_annunciator(5, low ? 1 : 0);
        }
        return low;
    }

    int64_t free_memory() override {
        std::ifstream meminfo("/proc/meminfo");
        std::string name, unit;
        int64_t kb = 0;
        // Each entry is read as name, number and unit; 2048 kB gives 2097152 bytes. If a read
        // fails before the entry is found, the result is 0.
        while (meminfo >> name >> kb >> unit)
            if (name == "MemAvailable:") return kb * 1024;
        return 0;
    }

    void display_blit(const uint8_t *bits, int bytes_per_row, int x, int y, int width, int height) override {
        skin_display_blit(bits, bytes_per_row, x, y, width, height);
    }

    void set_annunciators(int updown, int shift, int print, int run, int g, int rad) override {
        // The last value passed on for each number, so that repeated values cause no redraw. It
        // starts at zero, so a first value of 0 counts as no change.
        static int kept[SKIN_ANNUNCIATORS + 1];
        // Entry 0 belongs to annunciator 1. Places 3 and 5 are fillers that keep the numbering:
        // print goes to print_ann_helper below.
        const int values[] = {updown, shift, HOST_ANNUNCIATOR_UNCHANGED, run, HOST_ANNUNCIATOR_UNCHANGED, g, rad};
        for (int number = 1; number <= SKIN_ANNUNCIATORS; number++) {
            int value = values[number - 1];
            if (number == 3 || number == 5 || value == HOST_ANNUNCIATOR_UNCHANGED || value == kept[number]) continue;
            kept[number] = value;
            if (number == 2) host_shift_state = value;
            skin_update_annunciator(number, value);
        }
        if (print != HOST_ANNUNCIATOR_UNCHANGED)
            if (VornakApp *app = VornakApp::instance()) app->print_ann_helper(print);
    }

    void print(const char *text, int length, const uint8_t *bits, int bytes_per_row, int x, int y, int width,
               int height) override {
        // The printout takes the data whether or not a print window exists; the window is only
        // told what changed.
        PrintoutUpdate update = printout_host_print(text, length, bits, bytes_per_row, x, y, width, height);
        if (PrintWindow *window = PrintWindow::instance()) window->update_printout(update);
    }

    void request_timeout3(int ms) override {
        if (VornakApp *app = VornakApp::instance()) app->set_timeout3(ms);
    }

    void resize_display(int rows, int columns) override {
        if (VornakApp *app = VornakApp::instance()) app->update_skin(rows, columns);
    }

    void set_skin_mode(int mode) override {
        if (mode == skin_current_mode) return;
        skin_current_mode = mode;
        // The whole view is repainted, since alternate backgrounds and key images can lie anywhere
        // in the skin.
        if (VornakApp *app = VornakApp::instance())
            if (app->view() != nullptr) app->view()->update();
    }
};

QtHost qt_host;

}  // namespace

HostServices *qt_host_services() { return &qt_host; }
