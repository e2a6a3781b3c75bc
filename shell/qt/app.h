// The application's life cycle: start-up in two halves, the program runner
// in 10 ms slices, the key-hold, repeat, timeout3 and print-annunciator
// timers, switching states, reloading the skin, and termination.
#pragma once

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <array>
#include <memory>
#include <string>

#include "state_record.h"

class CalcView;
class QMainWindow;
class QMenu;
class LoadSkinsWindow;
class PrintWindow;
class QuitSignals;
class QSoundEffect;
class SupportLock;

// Ends the process once the application object is gone and everything is
// written.  The sound library's sample cache deadlocks in its exit handler
// when a sound is still loading (a quit right after start), so the exit
// handlers are skipped; open streams are flushed first.
[[noreturn]] void app_end_process(int code);

class VornakApp : public QObject {
    Q_OBJECT
public:
    VornakApp();
    ~VornakApp() override;
    static VornakApp *instance();

    // Both halves of launching: resources, paths, keymap and buffers, then
    // the record, the engine, the skin and the window.  False, after telling
    // the user, when another instance holds the support folder: nothing was
    // started and nothing will be written.
    bool launch();
    // The termination steps; later calls do nothing.
    void terminate();
    // Asks the event loop to end (termination follows).
    void quit();
    // The same, asked from outside (SIGTERM, SIGHUP, the session manager),
    // which may come while a modal loop runs inside an engine call.
    void quit_from_outside();

    QMainWindow *window() const { return main_window.get(); }
    CalcView *view() const { return calc_view; }
    const AppSupportPaths &paths() const { return support; }
    std::string state_path() const;

    void start_runner();
    void set_timeout(int kind);
    void cancel_timeout();
    void set_repeater(int ms);
    void cancel_repeater();
    void set_timeout3(int ms);
    void cancel_timeout3();
    void print_ann_helper(int on);
    void load_state(const char *name);
    void update_skin(int rows, int columns);
    void play_sound(int n);
    // The view's size changed from the one given (the window follows the
    // skin's proportions).
    void view_resized(int old_width, int old_height);

    int display_rows = 8, display_cols = 22;

    // The menu actions.
    void copy();
    void paste();
    void select_skin(const std::string &name);
    void show_print_out();
    void clear_print_out();
    void advance_paper();
    void copy_print_out_as_text();
    void copy_print_out_as_image();
    void show_about();
    void show_documentation();
    void show_preferences();
    void show_states();
    void load_skins();
    PrintWindow *print_window() const { return printout_window.get(); }
    LoadSkinsWindow *load_skins_window() const { return skins_window.get(); }

private:
    void build_menus();
    void build_skin_menu();
    void size_window(int width, int height);
    void run_slice();
    void timeout_fired();
    void repeater_fired();
    void timeout3_fired();
    void print_ann_off();
    void modal_ended();
    bool defer(QTimer &timer);
    void load_sounds();

    AppSupportPaths support;
    std::unique_ptr<SupportLock> support_lock;
    QuitSignals *quit_signals = nullptr;
    std::unique_ptr<QMainWindow> main_window;
    CalcView *calc_view = nullptr;
    std::unique_ptr<PrintWindow> printout_window;
    std::unique_ptr<LoadSkinsWindow> skins_window;
    QMenu *skin_menu = nullptr;
    QTimer runner, key_timeout, repeater, timeout3, print_off, battery;
    int key_timeout_kind = 0;
    bool print_annunciator_on = false;
    bool terminated = false;
    bool quit_pending = false;   // quit_from_outside waits for a modal loop
    std::array<QUrl, 11> sound_files;   // empty: the file is missing
    std::array<QSoundEffect *, 11> sounds{};
    QTimer *deferred[5] = {};
};

// The folder of the shipped resources: $VORNAK_RESOURCES, else "resources"
// beside the executable, else the installed one, else the source tree's.
std::string app_resource_folder();
// The README the Help menu opens; empty when it cannot be found.
std::string app_documentation_file();
// The engine's host on this desktop (host_qt.cpp); the application installs it.
class HostServices;
HostServices *qt_host_services();
