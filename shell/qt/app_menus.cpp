// The application's menus and the actions behind them: the clipboard, the
// Skin menu, the print-out window's commands, About, and the secondary
// windows (Preferences, States, program import and export, skins).
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include "alert.h"
#include "calc_view.h"
#include "app.h"
#include "calc_engine.h"
#include "prefs_window.h"
#include "print_files.h"
#include "program_window.h"
#include "skin_window.h"
#include "states_window.h"
#include "print_window.h"
#include "shell_version.h"
#include "skin_paths.h"
#include "state_record.h"

// The items with a standard shortcut take every key sequence the platform
// gives it (Copy: Ctrl+C and Ctrl+Insert, say).
void VornakApp::build_menus() {
    // Needs `calc_view` and a loaded `shell_state`, so `launch()` calls this after both exist. It
    // also has to come before `size_window()`, which adds the menu bar's height hint to the
    // window's height.
    QMenuBar *bar = main_window->menuBar();
    QMenu *file = bar->addMenu("&File");
    file->addAction("&States...", this, [this] { show_states(); });
    file->addSeparator();
    file->addAction("&Import Programs...", this, [] { programs_import(); });
    file->addAction("&Export Programs...", this, [] { programs_export(); });
    file->addSeparator();
    file->addAction("P&references...", this, [this] { show_preferences(); })->setShortcuts(QKeySequence::Preferences);
    file->addSeparator();
    // Goes through `quit()`, so `terminate()` has saved the state before the event loop is told to
    // end.
    QAction *quit_item = file->addAction("&Quit", this, [this] { quit(); });
    quit_item->setShortcuts(QKeySequence::Quit);
    quit_item->setObjectName("quit");

    QMenu *edit = bar->addMenu("&Edit");
    edit->addAction("&Copy", this, [this] { copy(); })->setShortcuts(QKeySequence::Copy);
    edit->addAction("&Paste", this, [this] { paste(); })->setShortcuts(QKeySequence::Paste);

    skin_menu = bar->addMenu("&Skin");
    connect(skin_menu, &QMenu::aboutToShow, this, [this] { build_skin_menu(); });
    // Filled once here as well, so the menu has its items before it is first opened.
    build_skin_menu();

    QMenu *print = bar->addMenu("P&rint-Out");
    print->addAction("&Show Print-Out", this, [this] { show_print_out(); });
    print->addAction("&Paper Advance", this, [this] { advance_paper(); });
    print->addAction("Copy Print-Out as &Text", this, [this] { copy_print_out_as_text(); });
    print->addAction("Copy Print-Out as &Image", this, [this] { copy_print_out_as_image(); });
    print->addSeparator();
    print->addAction("C&lear Print-Out", this, [this] { clear_print_out(); });

    QMenu *help = bar->addMenu("&Help");
    QAction *shortcuts = help->addAction("&Keyboard Shortcuts", this, [this] { calc_view->toggle_keyboard_shortcuts(); });
    shortcuts->setCheckable(true);
    // Triggering a checkable action flips its own check mark, so the mark must start out equal to
    // what the view shows.
    shortcuts->setChecked(calc_view->keyboard_shortcuts_showing());
    calc_view->set_keyboard_shortcuts_menu_item(shortcuts);
    help->addAction("&Documentation", this, [this] { show_documentation(); })->setShortcuts(QKeySequence::HelpContents);
    help->addSeparator();
    help->addAction("&About Vornak", this, [this] { show_about(); });
}

// Rebuilt each time it opens: skins may have been added to the support
// folder since.
void VornakApp::build_skin_menu() {
    // Clearing also deletes the actions the menu owns, so no pointer to a skin's action may be
    // kept from one opening to the next.
    skin_menu->clear();
    skin_menu->addAction("&Load Skins...", this, [this] { load_skins(); });
    skin_menu->addAction("&Delete Skins...", this, [] { skins_delete(); });
    skin_menu->addSeparator();
    auto *group = new QActionGroup(skin_menu);
    for (const SkinMenuItem &item : skin_menu_items(shell_state.skin_name)) {
        if (item.separator) {
            skin_menu->addSeparator();
            continue;
        }
        QAction *action = skin_menu->addAction(QString::fromStdString(item.title));
        action->setCheckable(true);
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
        // The group is exclusive by default: checking one skin's item unchecks the one before.
        group->addAction(action);
        // The handler runs long after this loop, when `item` no longer exists, so it captures its
        // own copy of the title.
        const std::string name = item.title;
        connect(action, &QAction::triggered, this, [this, name] { select_skin(name); });
    }
}

void VornakApp::copy() {
    char *text = calc_copy();
    // With no text from the engine, the clipboard keeps what it had.
    if (text == nullptr) return;
    QApplication::clipboard()->setText(QString::fromUtf8(text));
    // The buffer is the caller's to release, and `fromUtf8` has already made its own copy.
    calc_free_text(text);
}

void VornakApp::paste() {
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText()) return;
    // The bytes need a named variable: `constData()` points into it and must stay valid for the
    // whole engine call.
    const QByteArray text = data->text().toUtf8();
    calc_paste(text.constData());
}

void VornakApp::select_skin(const std::string &name) {
    // `update_skin()` takes the skin's name from this record, so it is stored first; a name longer
    // than the array is cut to fit.
    std::snprintf(shell_state.skin_name, sizeof shell_state.skin_name, "%s", name.c_str());
    // Rows of -1 make the window take the new skin's own size. With real rows, as `load_state()`
    // passes them, the present height is scaled instead: a view 600 high going from a skin of 400
    // to one of 500 would become 750.
    update_skin(-1, -1);
}

void VornakApp::show_print_out() {
    if (!printout_window) return;
    printout_window->show();
    // `show()` does nothing for a window that is already visible, perhaps behind others, so it is
    // also raised and activated.
    printout_window->raise();
    printout_window->activateWindow();
    printout_window->scroll_to_bottom();
    // `terminate()` sets this again from the window's actual visibility before the record is
    // saved.
    shell_state.print_window_open = true;
}

void VornakApp::clear_print_out() {
    // The buffer is emptied first, because the window is then set up afresh from it.
    printout_clear();
    if (printout_window) printout_window->initial_update();
}

void VornakApp::advance_paper() {
    // The paper advances in the buffer whether or not there is a window; the returned update tells
    // the window what changed.
    PrintoutUpdate update = print_advance_paper();
    if (printout_window) printout_window->update_printout(update);
}

void VornakApp::copy_print_out_as_text() {
    QApplication::clipboard()->setText(QString::fromStdString(printout_copy_text()));
}

void VornakApp::copy_print_out_as_image() { QApplication::clipboard()->setImage(printout_as_image()); }

void VornakApp::show_about() {
    alert_show_information(VORNAK_BINARY ? "About Vornak Binary" : "About Vornak Decimal",
                           std::string("Vornak ") + shell_version_text() + "\nA programmable RPN scientific calculator.");
}

// The documentation is the README that comes with the programs, opened
// with the desktop's own viewer for it.
void VornakApp::show_documentation() {
    const std::string file = app_documentation_file();
    if (file.empty()) {
        alert_show("Error", "The documentation (README.md) was not found.");
        return;
    }
    // Success means only that the desktop accepted the request, not that a viewer has shown the
    // file.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file))))
        alert_show("Error", "The documentation \"" + file + "\" could not be opened.");
}

void VornakApp::show_preferences() {
    // The window is a local object, destroyed as soon as `run()` returns.
    PreferencesWindow window(main_window.get());
    window.run();
}

void VornakApp::show_states() {
    StatesWindow window(this, main_window.get());
    window.run();
}

void VornakApp::load_skins() {
    // Made on first use and held in a member, so it outlives this call and later calls reopen the
    // same window. `terminate()` destroys it first, which ends its downloads.
    if (!skins_window) skins_window = std::make_unique<LoadSkinsWindow>(support.folder);
    skins_window->open();
}
