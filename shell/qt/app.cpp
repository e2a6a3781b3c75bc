#include "app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QIcon>
#include <QMainWindow>
#include <QMenuBar>
#include <QSessionManager>
#include <QSoundEffect>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "alert.h"
#include "calc_engine.h"
#include "calc_input.h"
#include "calc_view.h"
#include "host_services.h"
#include "keymap.h"
#include "print_files.h"
#include "print_window.h"
#include "printout.h"
#include "quit_signals.h"
#include "shell_diag.h"
#include "skin_download.h"
#include "skin_layout.h"
#include "skin_paths.h"
#include "skin_view.h"
#include "skin_window.h"
#include "support_lock.h"
#include "window_size.h"

static VornakApp *the_app = nullptr;

static bool file_exists(const std::string &path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string app_resource_folder() {
    return app_resource_folder_from(std::getenv("VORNAK_RESOURCES"),
                                    QCoreApplication::applicationDirPath().toStdString(), VORNAK_SOURCE_RESOURCES);
}

std::string app_documentation_file() {
    return app_documentation_file_from(QCoreApplication::applicationDirPath().toStdString(),
                                       VORNAK_SOURCE_DIR "/README.md");
}

void app_end_process(int code) {
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The leak check would have run among the skipped handlers.
    __lsan_do_leak_check();
#endif
    std::_Exit(code);
}

VornakApp::VornakApp() {
    the_app = this;
    // The engine reaches the desktop through this host from its first call on.
    host_services_install(qt_host_services());
    for (QTimer *t : {&runner, &key_timeout, &repeater, &timeout3, &print_off}) t->setSingleShot(true);
    connect(&runner, &QTimer::timeout, this, [this] { start_runner(); });
    connect(&key_timeout, &QTimer::timeout, this, &VornakApp::timeout_fired);
    connect(&repeater, &QTimer::timeout, this, &VornakApp::repeater_fired);
    connect(&timeout3, &QTimer::timeout, this, &VornakApp::timeout3_fired);
    connect(&print_off, &QTimer::timeout, this, &VornakApp::print_ann_off);
    connect(&battery, &QTimer::timeout, this, [] { host_services()->battery_low(); });
    modal_set_end_callback([this] { modal_ended(); });
    input_set_ops({[] { the_app->start_runner(); }, [](int kind) { the_app->set_timeout(kind); },
                   [] { the_app->cancel_timeout(); }, [](int ms) { the_app->set_repeater(ms); },
                   [] { the_app->cancel_repeater(); }, [] { the_app->cancel_timeout3(); },
                   [] { the_app->quit(); }});
}

VornakApp::~VornakApp() {
    terminate();
    delete quit_signals;
    modal_set_end_callback(nullptr);
    alert_log_only(false);
    input_set_ops({[] {}, [](int) {}, [] {}, [](int) {}, [] {}, [] {}, [] {}});
    skin_set_invalidate(nullptr);
    if (the_app == this) the_app = nullptr;
}

VornakApp *VornakApp::instance() { return the_app; }

std::string VornakApp::state_path() const {
    return app_state_file_path(support.folder, shell_state.state_name);
}

bool VornakApp::launch() {
    // A logout or a kill ends the run through the quit steps; so does the
    // session manager asking the application to save its work.
    if (quit_signals == nullptr) {
        quit_signals = new QuitSignals([this] { quit_from_outside(); });
#ifndef QT_NO_SESSIONMANAGER
        if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { quit_from_outside(); },
                    Qt::DirectConnection);
#endif
    }

    // First half: sounds, paths, keymap, print buffers.
    const std::string resources = app_resource_folder();
    static const char *const names[11] = {"tone0", "tone1", "tone2", "tone3", "tone4", "tone5",
                                          "tone6", "tone7", "tone8", "tone9", "squeak"};
    for (int i = 0; i < 11; i++) {
        std::string path = resources + "/" + names[i] + ".wav";
        if (!file_exists(path)) {
            shell_diag("error loading sound:  %s", names[i]);
            continue;
        }
        sound_files[static_cast<size_t>(i)] = QUrl::fromLocalFile(QString::fromStdString(path));
    }
    support = app_support_paths();
    if (!support.folder.empty()) {
        // Two instances on one folder would each overwrite the other's
        // state at quit.  The lock lives as long as the run, so it never
        // goes stale by age; a crashed owner's lock is taken over.
        support_lock = std::make_unique<SupportLock>();
        const SupportLock::Outcome lock = support_lock->take(support.folder + "/lock");
        if (lock != SupportLock::TAKEN) {
            support_lock.reset();
            if (lock == SupportLock::HELD) {
                alert_show("Error", "The calculator is already running.");
                return false;
            }
            // A folder where no lock can be made (read-only, say) is used
            // as it is: refusing to start would help nobody.
        }
    }
    skin_set_folders(support.folder, resources);
    // A run that ended during a download may have left its temporary files.
    skin_download_remove_leftovers(support.folder);
    const std::string shipped_keymap = resources + "/keymap.txt";
    if (!support.keymap.empty()) {
        keymap_load_file(support.keymap.c_str(), shipped_keymap.c_str());
    } else {
        // Without a support folder the keyboard still works from the
        // shipped keymap; the user hears once that nothing will be kept.
        // (Read only: a missing shipped file must not be created here.)
        if (file_exists(shipped_keymap)) keymap_load_file(shipped_keymap.c_str(), nullptr);
        const std::string folder = app_support_folder_path();
        const std::string why = folder.empty() ? "There is no support folder (HOME is not set)"
                                               : "The folder \"" + folder + "\" cannot be created";
        alert_show("Error", why + ": the calculator's state cannot be saved in this session.");
    }
    printout_file_read(support.print);
    print_files_set_message_hook([](const std::string &title, const std::string &text) { alert_show(title, text); });
    input_reset();

    // Second half: the record, the engine, the skin, the window.
    PrefsOutcome outcome = prefs_load(support.state);
    std::string path = state_path();
    int code = prefs_start_code(outcome, file_exists(path));
    int rows = 8, columns = 22;
    calc_init(&rows, &columns, code, path.empty() ? nullptr : path.c_str());

    QApplication::setWindowIcon(program_icon());
    main_window = std::make_unique<QMainWindow>();
    main_window->setWindowTitle(VORNAK_BINARY ? "Vornak Binary" : "Vornak Decimal");
    main_window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    calc_view = new CalcView(main_window.get());
    main_window->setCentralWidget(calc_view);
    build_menus();
    printout_window = std::make_unique<PrintWindow>();
    // Back at its place and height, in whole text lines (18 pixel rows); a
    // stored height is outside input and is bounded.
    int print_height = shell_state.print_geometry_known ? shell_state.print_height : 600;
    print_height = std::clamp(print_height, PRINT_LINE_PIXELS, PRINT_WINDOW_MAX_HEIGHT) / PRINT_LINE_PIXELS * PRINT_LINE_PIXELS;
    printout_window->resize(printout_window->width(), print_height);
    printout_window->setSizeIncrement(1, PRINT_LINE_PIXELS);
    if (shell_state.print_geometry_known) printout_window->move(shell_state.print_x, shell_state.print_y);
    printout_window->initial_update();
    if (shell_state.print_window_open) printout_window->show();

    std::string skin = shell_state.skin_name;
    int64_t width = 0, height = 0;
    int flags = 0;
    if (!skin_read_layout(&skin, &width, &height, &rows, &columns, &flags))
        alert_show("Error", "No skin could be loaded.");
    std::snprintf(shell_state.skin_name, sizeof shell_state.skin_name, "%s", skin.c_str());
    skin_view_reset();
    display_rows = rows;
    display_cols = columns;
    calc_view->skin_changed();

    // A stored size is outside input: bounded, and in the skin's proportions.
    WindowSize size = window_size_from_record(shell_state.main_width, shell_state.main_height,
                                              static_cast<int>(width), static_cast<int>(height));
    shell_state.main_width = size.width;
    shell_state.main_height = size.height;
    size_window(size.width, size.height);
    main_window->setMinimumSize(160, 160);
    // The stored origin is the frame's top-left corner in screen pixels,
    // the toolkit's own convention on this platform.
    if (shell_state.main_origin_known) main_window->move(shell_state.main_x, shell_state.main_y);
    main_window->show();
    main_window->activateWindow();
    calc_view->setFocus();

    calc_repaint(display_rows, display_cols, flags);
    if (calc_power_cycle()) start_runner();
    battery.start(60000);
    host_services()->battery_low();
    // The audio system starts once the window is up: it is slow to start
    // and nothing sounds before the first frame.
    QTimer::singleShot(0, this, [this] { load_sounds(); });
    return true;
}

void VornakApp::load_sounds() {
    for (size_t i = 0; i < sounds.size(); i++) {
        if (sounds[i] != nullptr || sound_files[i].isEmpty()) continue;
        sounds[i] = new QSoundEffect(this);
        sounds[i]->setSource(sound_files[i]);
    }
}

void VornakApp::size_window(int width, int height) {
    calc_view->resize(width, height);
    // The menu bar sits above the calculator, outside the skin's size.
    int menu = main_window->menuBar() != nullptr ? main_window->menuBar()->sizeHint().height() : 0;
    main_window->resize(width, height + menu);
}

// The user dragged the window's edge: the window follows in the skin's
// proportions (the view draws the skin unstretched whatever it gets).
void VornakApp::view_resized(int old_width, int old_height) {
    if (main_window == nullptr || calc_view == nullptr || old_width <= 0 || old_height <= 0) return;
    WindowSize now{calc_view->width(), calc_view->height()};
    WindowSize want = window_size_keep_proportions({old_width, old_height}, now, skin_layout.skin.width,
                                              skin_layout.skin.height);
    if (std::abs(want.width - now.width) <= 1 && std::abs(want.height - now.height) <= 1) return;
    QTimer::singleShot(0, this, [this, want] {
        if (main_window == nullptr || terminated) return;
        QSize frame = main_window->size() - calc_view->size();
        main_window->resize(want.width + frame.width(), want.height + frame.height());
    });
}

void VornakApp::quit() {
    terminate();
    QCoreApplication::quit();
}

void VornakApp::terminate() {
    if (terminated || main_window == nullptr) return;
    terminated = true;
    skins_window.reset();   // its downloads end, leaving no files
    for (QTimer *t : {&runner, &key_timeout, &repeater, &timeout3, &print_off, &battery}) t->stop();
    print_files_close();
    if (!support.print.empty()) printout_file_write(support.print);
    shell_state.print_window_open = printout_window != nullptr && printout_window->isVisible();
    QPoint origin = main_window->pos();
    shell_state.main_x = origin.x();
    shell_state.main_y = origin.y();
    shell_state.main_origin_known = true;
    if (printout_window != nullptr) {
        shell_state.print_x = printout_window->pos().x();
        shell_state.print_y = printout_window->pos().y();
        shell_state.print_height = printout_window->height();
    } else {
        shell_state.print_x = shell_state.print_y = shell_state.print_height = 0;
    }
    shell_state.print_geometry_known = true;
    prefs_save(support.state);
    std::string path = state_path();
    if (!path.empty()) calc_save_state(path.c_str());
    calc_quit();
    support_lock.reset();   // only once everything is written
}

// A timer that fires inside a nested modal loop would re-enter the engine:
// it is kept and fired again when the loop ends.
bool VornakApp::defer(QTimer &timer) {
    if (modal_depth() == 0) return false;
    for (QTimer *&slot : deferred) {
        if (slot == &timer) return true;
        if (slot == nullptr) {
            slot = &timer;
            return true;
        }
    }
    return true;
}

void VornakApp::modal_ended() {
    for (QTimer *&slot : deferred) {
        if (slot != nullptr) slot->start(0);
        slot = nullptr;
    }
    // Still inside the engine call that opened the loop: the quit steps
    // wait until it has returned.
    if (quit_pending) QTimer::singleShot(0, this, [this] { quit(); });
}

// A signal or the session manager: a modal loop open inside an engine call
// (a message) is closed first, and the quit steps run once it has returned.
void VornakApp::quit_from_outside() {
    alert_log_only(true);
    if (modal_depth() == 0) {
        quit();
        return;
    }
    quit_pending = true;
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal)) dialog->reject();
        else modal->close();
    }
}

void VornakApp::start_runner() {
    if (terminated) return;
    runner.stop();
    if (defer(runner)) return;
    run_slice();
}

void VornakApp::run_slice() {
    runner_start_slice(10);
    bool enqueued = false;
    int repeat = CALC_REPEAT_NONE;
    engine_keep_running = calc_keydown(CALC_KEY_TICK, &enqueued, &repeat);
    if (host_quit_requested) {
        quit();
        return;
    }
    if (!engine_keep_running || host_yield_requested) return;
    runner.start(0);   // back to the event loop first, never a recursion
}

void VornakApp::set_timeout(int kind) {
    key_timeout_kind = kind;
    key_timeout.start(kind == 1 ? 250 : 1750);
}

void VornakApp::cancel_timeout() { key_timeout.stop(); }

void VornakApp::timeout_fired() {
    if (defer(key_timeout)) return;
    if (input_state.current_key == 0) return;
    if (key_timeout_kind == 1) {
        calc_timeout1();
        set_timeout(2);
    } else {
        calc_timeout2();
    }
}

void VornakApp::set_repeater(int ms) { repeater.start(ms); }
void VornakApp::cancel_repeater() { repeater.stop(); }

void VornakApp::repeater_fired() {
    if (defer(repeater)) return;
    const CalcRepeat kind = calc_repeat();
    if (kind == CALC_REPEAT_MOVE) repeater.start(200);
    else if (kind == CALC_REPEAT_TYPE) repeater.start(100);
    else if (kind != CALC_REPEAT_NONE) repeater.start(500);
    else set_timeout(1);
}

void VornakApp::set_timeout3(int ms) {
    timeout3_pending = true;
    timeout3.start(ms);
}

void VornakApp::cancel_timeout3() {
    timeout3.stop();
    timeout3_pending = false;
}

void VornakApp::timeout3_fired() {
    if (defer(timeout3)) return;
    timeout3_pending = false;
    engine_keep_running = calc_timeout3(1);
    if (engine_keep_running) start_runner();
}

void VornakApp::print_ann_helper(int on) {
    print_off.stop();
    if ((on != 0) == print_annunciator_on) return;
    if (on) {
        print_annunciator_on = true;
        skin_update_annunciator(3, 1);
    } else {
        print_off.start(1000);
    }
}

void VornakApp::print_ann_off() {
    print_annunciator_on = false;
    skin_update_annunciator(3, 0);
}

void VornakApp::load_state(const char *name) {
    if (std::strcmp(name, shell_state.state_name) != 0) {
        std::string old = state_path();
        if (!old.empty()) calc_save_state(old.c_str());
    }
    calc_quit();
    std::snprintf(shell_state.state_name, sizeof shell_state.state_name, "%s", name);
    std::string path = state_path();
    int rows = display_rows, columns = display_cols;
    calc_init(&rows, &columns, 1, path.empty() ? nullptr : path.c_str());
    if (rows == display_rows && columns == display_cols) calc_repaint(rows, columns, -1);
    else update_skin(rows, columns);
    if (calc_power_cycle()) start_runner();
}

void VornakApp::update_skin(int rows, int columns) {
    const int old_height = skin_layout.skin.height;
    const bool new_size = rows != -1;
    std::string skin = shell_state.skin_name;
    int64_t width = 0, height = 0;
    int flags = 0;
    if (!skin_read_layout(&skin, &width, &height, &rows, &columns, &flags)) return;
    std::snprintf(shell_state.skin_name, sizeof shell_state.skin_name, "%s", skin.c_str());
    skin_view_reset();
    display_rows = rows;
    display_cols = columns;
    calc_view->skin_changed();
    calc_repaint(rows, columns, flags);
    int new_width, new_height;
    if (new_size && old_height > 0) {
        new_width = calc_view->width();
        new_height = static_cast<int>(static_cast<int64_t>(calc_view->height()) * height / old_height);
    } else {
        new_width = static_cast<int>(width);
        new_height = static_cast<int>(height);
    }
    QPoint top_left = main_window->pos();
    WindowSize size = window_size_from_record(new_width, new_height, static_cast<int>(width), static_cast<int>(height));
    size_window(size.width, size.height);
    main_window->move(top_left);
    calc_view->update();
}

void VornakApp::play_sound(int n) {
    if (n < 0 || n > 10) return;
    load_sounds();   // a sound asked for before the window was up
    if (sounds[static_cast<size_t>(n)] == nullptr) return;
    sounds[static_cast<size_t>(n)]->play();
}
