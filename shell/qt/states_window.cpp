/*
 * Manages saved calculator states as files in one folder through two modal dialogs, one listing
 * them and one asking for a name. An action on a selected state turns its name into a path and
 * works on that file; the actions that change the folder then have the list read again, so it
 * follows the disk. shell_state.state_name tells which entry is the current state. That one is
 * duplicated and exported out of the running engine instead of from its file, and do_delete leaves
 * it alone. The name prompt has to be set up before it is asked, and hands back an empty string
 * when cancelled.
 */
#include "states_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <strings.h>

#include "alert.h"
#include "app.h"
#include "calc_engine.h"
#include "file_panel.h"
#include "program_window.h"
#include "state_files.h"
#include "state_record.h"

// Pairs of a label and a file extension for the import and export panels.
static const char STATE_TYPES[] = "Vornak State;vnx;All Files;*";

// State names match without regard to case, so "Work" and "WORK" count as one state.
static bool same_name(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

StateNameWindow::StateNameWindow(QWidget *parent, const std::string &folder_) : QDialog(parent), folder(folder_) {
    setWindowTitle("State Name");
    auto *layout = new QVBoxLayout(this);
    label = new QLabel;
    state_name = new QLineEdit;
    state_name->setObjectName("stateName");
    state_name->setMinimumWidth(240);
    layout->addWidget(label);
    layout->addWidget(state_name);
    add_ok_cancel_row(this, layout, [this] { ok(); });
}

// Must run before each ask(): it clears the confirmed flag, which would otherwise survive from an
// earlier OK and turn a later cancel into a name. The text starts out selected, so typing replaces
// it.
void StateNameWindow::setup(const QString &text, const QString &initial_name, const std::vector<std::string> &names) {
    label->setText(text);
    state_name->setText(initial_name);
    state_name->selectAll();
    existing = names;
    confirmed = false;
}

// Only a name that passes the check reaches accept(); the other cases return before it, which
// leaves the exec() in ask() running.
void StateNameWindow::ok() {
    const std::string name = state_name->text().toStdString();
    switch (states_check_name(folder, name, existing)) {
    case STATE_NAME_INVALID:
        alert_show("Error", "That name is not valid.");
        return;
    case STATE_NAME_IN_USE:
        alert_show("Error", "That name is already in use.");
        return;
    case STATE_NAME_OK:
        break;
    }
    confirmed = true;
    accept();
}

std::string StateNameWindow::ask() {
    {
        // The inner block ends the ModalScope as soon as the dialog has closed, before the result
        // is read.
        ModalScope modal;
        exec();
    }
    return confirmed ? state_name->text().toStdString() : std::string();
}

StatesWindow::StatesWindow(VornakApp *app_, QWidget *parent) : QDialog(parent), app(app_) {
    setWindowTitle("States");
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel("Current state:"));
    current = new QLabel;
    current->setObjectName("current");
    top->addWidget(current, 1);
    layout->addLayout(top);
    state_list = new QListWidget;
    state_list->setObjectName("stateList");
    state_list->setSelectionMode(QAbstractItemView::SingleSelection);
    state_list->setMinimumSize(300, 200);
    layout->addWidget(state_list);
    auto *buttons = new QHBoxLayout;
    action_button = new QPushButton("Action");
    action_button->setObjectName("actionMenu");
    action_menu = new QMenu(action_button);
    new_item = action_menu->addAction("New");
    duplicate_item = action_menu->addAction("Duplicate");
    rename_item = action_menu->addAction("Rename");
    delete_item = action_menu->addAction("Delete");
    import_item = action_menu->addAction("Import");
    export_item = action_menu->addAction("Export");
    action_button->setMenu(action_menu);
    switch_to_button = new QPushButton("Switch To");
    switch_to_button->setObjectName("switchToButton");
    auto *done = new QPushButton("Done");
    done->setObjectName("done");
    buttons->addWidget(action_button);
    buttons->addStretch();
    buttons->addWidget(switch_to_button);
    buttons->addWidget(done);
    layout->addLayout(buttons);

    connect(new_item, &QAction::triggered, this, [this] { do_new(); });
    connect(duplicate_item, &QAction::triggered, this, [this] { do_duplicate(); });
    connect(rename_item, &QAction::triggered, this, [this] { do_rename(); });
    connect(delete_item, &QAction::triggered, this, [this] { do_delete(); });
    connect(import_item, &QAction::triggered, this, [this] { do_import(); });
    connect(export_item, &QAction::triggered, this, [this] { do_export(); });
    connect(switch_to_button, &QPushButton::clicked, this, [this] { switch_to(); });
    connect(done, &QPushButton::clicked, this, [this] { accept(); });
    // A new selection only needs the buttons brought up to date; false spares a read of the
    // folder.
    connect(state_list, &QListWidget::itemSelectionChanged, this, [this] { update_ui(false); });
    connect(state_list, &QListWidget::itemDoubleClicked, this, [this] { switch_to(); });
}

std::string StatesWindow::folder() const { return app->paths().folder; }

// do_duplicate and do_import take an empty path as a failure.
std::string StatesWindow::path_of(const std::string &name) const {
    return app_state_file_path(folder(), name.c_str());
}

// The selection has to go before the window is shown, because update_ui(true) would otherwise find
// the earlier entry by name and select it again.
void StatesWindow::reset() {
    state_list->clearSelection();
    std::string path = app->state_path();
    if (!path.empty()) states_create_empty(path);   // does nothing when it exists
}

// The reset comes before exec(): showing the window raises the Show event, which reads the folder,
// so a file just created for the current state is there to be listed.
void StatesWindow::run() {
    reset();
    ModalScope modal;
    exec();
}

// Coming back to the window counts as well as showing it, so files added to or removed from the
// folder in the meantime are picked up. The event still goes on to QDialog for its own handling.
bool StatesWindow::event(QEvent *e) {
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) {
        current->setText(QString::fromUtf8(shell_state.state_name));
        update_ui(true);
    }
    return QDialog::event(e);
}

std::string StatesWindow::selected_state_name() const {
    QList<QListWidgetItem *> items = state_list->selectedItems();
    if (items.isEmpty()) return std::string();
    return items.front()->text().toStdString();
}

// Moving to another row signals a selection change, which sets the buttons through
// update_ui(false). The match is exact, and without one the selection stays as it was.
void StatesWindow::select(const std::string &name) {
    for (int row = 0; row < state_list->count(); row++)
        if (state_list->item(row)->text().toStdString() == name) state_list->setCurrentRow(row);
}

void StatesWindow::update_ui(bool reload) {
    // Taken before the list is cleared, since clear() deletes the items the name is read from.
    std::string selected = selected_state_name();
    if (reload) {
        // Clearing and refilling the list would signal selection changes and enter this method
        // again while the list is half built.
        const QSignalBlocker quiet(state_list);
        names = states_list(folder());
        state_list->clear();
        int again = -1;
        for (size_t i = 0; i < names.size(); i++) {
            state_list->addItem(QString::fromStdString(names[i]));
            // The old selection is found again by name, as its row may have moved: if a new state
            // is listed ahead of the one in row 1, that one is now in row 2. After a rename or a
            // delete nothing matches, so again stays -1 and the list ends up with no selection.
            if (!selected.empty() && same_name(names[i], selected.c_str())) again = static_cast<int>(i);
        }
        if (again >= 0) state_list->setCurrentRow(again);
        else state_list->clearSelection();
        selected = again >= 0 ? names[static_cast<size_t>(again)] : std::string();
    }
    const bool any = !selected.empty();
    const bool is_current = any && same_name(selected, shell_state.state_name);
    switch_to_button->setEnabled(any);
    switch_to_button->setText(is_current ? "Revert" : "Switch To");
    duplicate_item->setEnabled(any);
    rename_item->setEnabled(any);
    export_item->setEnabled(any);
    delete_item->setEnabled(any && !is_current);
}

void StatesWindow::switch_to() {
    std::string name = selected_state_name();
    if (name.empty()) return;
    // Loading the current state again gives up what was done since its last save, so this case
    // asks first; another state is loaded without a question.
    if (name == shell_state.state_name &&
        !alert_confirm("Revert state?",
                       "Are you sure you want to revert the state \"" + name + "\" to the last version saved?",
                       "Revert", "Cancel"))
        return;
    app->load_state(name.c_str());
    accept();
}

void StatesWindow::do_new() {
    StateNameWindow prompt(this, folder());
    prompt.setup("New State Name:", QString(), names);
    std::string name = prompt.ask();
    if (name.empty()) return;
    states_create_empty(path_of(name));
    update_ui(true);
}

void StatesWindow::do_duplicate() {
    std::string name = selected_state_name();
    if (name.empty()) return;
    std::string copy = states_duplicate_name(folder(), name);
    // No name for the copy and no path for that name end in the same message, so both are folded
    // into an empty target.
    std::string target = copy.empty() ? std::string() : path_of(copy);
    if (target.empty()) {
        alert_show("Error", "State duplication failed.");
    } else if (same_name(name, shell_state.state_name)) {
        // The running calculator may be ahead of the current state's file, so this duplicate is
        // saved from the engine.
        calc_save_state(target.c_str());
    } else if (!states_copy_file(path_of(name), target)) {
        alert_show("Error", "State duplication failed.");
    }
    update_ui(true);
}

void StatesWindow::do_rename() {
    std::string name = selected_state_name();
    if (name.empty()) return;
    StateNameWindow prompt(this, folder());
    prompt.setup(QString::fromStdString("Rename \"" + name + "\" to:"), QString::fromStdString(name), names);
    std::string new_name = prompt.ask();
    if (new_name.empty()) return;
    states_rename(folder(), name, new_name);
    // The current state's name has to follow the rename, or its entry would no longer match: the
    // button would read Switch To instead of Revert, and Delete would become available for it.
    // snprintf cuts the name to the size of the fixed buffer and ends it with a NUL.
    if (same_name(name, shell_state.state_name)) {
        std::snprintf(shell_state.state_name, sizeof shell_state.state_name, "%s", new_name.c_str());
        current->setText(QString::fromUtf8(shell_state.state_name));
    }
    update_ui(true);
}

void StatesWindow::do_delete() {
    std::string name = selected_state_name();
    // Repeats the rule update_ui sets on the menu item, since this method is public and can be
    // called without the menu.
    if (name.empty() || same_name(name, shell_state.state_name)) return;
    if (!alert_confirm("Delete state?", "Are you sure you want to delete the state \"" + name + "\"?", "Delete",
                       "Cancel"))
        return;
    states_remove(folder(), name);
    update_ui(true);
}

void StatesWindow::do_import() {
    FileOpenPanel panel("Import State", STATE_TYPES);
    if (!panel.run_modal()) return;
    // Files are handled one by one: a name already taken or a failed copy is reported, and the
    // loop goes on to the next file.
    for (const std::string &file : panel.paths()) {
        std::string name = states_import_name(file);
        if (states_exists(folder(), name)) {
            alert_show("Error", "A state named \"" + name + "\" already exists.");
            continue;
        }
        // The list of names is empty here because the test above has already dealt with a name in
        // use.
        std::string target = states_check_name(folder(), name, {}) == STATE_NAME_OK ? path_of(name) : std::string();
        if (target.empty() || !states_copy_file(file, target)) alert_show("Error", "State import failed.");
    }
    update_ui(true);
}

void StatesWindow::do_export() {
    std::string name = selected_state_name();
    if (name.empty()) return;
    FileSavePanel panel("Export State", STATE_TYPES, name);
    if (!panel.run_modal()) return;
    std::string target = panel.path();
    std::string source = path_of(name);
    // Onto its own file the copy would read what it has just emptied.
    if (!file_path_fits(target) || states_same_file(source, target)) {
        alert_show("Error", "State export failed.");
        return;
    }
    // As in do_duplicate, the current state is written from the engine, so the export holds its
    // present contents and not those of the last save.
    if (same_name(name, shell_state.state_name)) calc_save_state(target.c_str());
    else if (!states_copy_file(source, target)) alert_show("Error", "State export failed.");
}
