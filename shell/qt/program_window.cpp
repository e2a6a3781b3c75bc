/*
 * Moves raw programs between files and the engine through modal windows. An export goes from the
 * engine's name list to the checked rows, then to a path; the row numbers are handed to the engine
 * as program indexes, so the list must stay in the engine's order. Import and export both check a
 * path's length before the engine sees it.
 */
#include "program_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "alert.h"
#include "calc_engine.h"
#include "file_panel.h"

static const char PROGRAM_TYPES[] = "Program Files;raw;All Files;*";

void add_ok_cancel_row(QDialog *window, QBoxLayout *layout, std::function<void()> on_ok) {
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton("Cancel");
    auto *ok = new QPushButton("OK");
    cancel->setObjectName("cancel");
    ok->setObjectName("ok");
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // The window is the context of both connections, so neither can run after it is gone.
    QObject::connect(ok, &QPushButton::clicked, window, std::move(on_ok));
    QObject::connect(cancel, &QPushButton::clicked, window, &QDialog::reject);
}

CheckListWindow::CheckListWindow(const QString &title, const QString &prompt, QWidget *parent) : QDialog(parent) {
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(prompt));
    list = new QListWidget;
    list->setObjectName("checkList");
    list->setMinimumSize(280, 220);
    layout->addWidget(list);
    add_ok_cancel_row(this, layout, [this] { accept(); });
}

void CheckListWindow::set_names(const std::vector<std::string> &names) {
    list->clear();
    for (const std::string &name : names) {
        auto *item = new QListWidgetItem(QString::fromUtf8(name.c_str()), list);
        // Without the selectable flag a row can be checked but not highlighted, so the check marks
        // are the only choice shown.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

std::vector<int> CheckListWindow::run() {
    int result;
    {
        ModalScope modal;
        result = exec();
    }
    // Stays empty after Cancel and also after OK with no row checked; programs_export() stops in
    // both cases.
    std::vector<int> chosen;
    if (result != QDialog::Accepted) return chosen;
    for (int row = 0; row < list->count(); row++)
        if (list->item(row)->checkState() == Qt::Checked) chosen.push_back(row);
    return chosen;
}

// A path the engine would cut short names another file: it is refused.
static bool path_usable(const std::string &path) {
    if (file_path_fits(path)) return true;
    alert_show("Error", "The file name is too long.");
    return false;
}

void programs_import() {
    FileOpenPanel panel("Import Programs", PROGRAM_TYPES);
    if (!panel.run_modal()) return;
    for (const std::string &path : panel.paths()) {
        // Skips this file only; the other chosen files are still imported.
        if (!path_usable(path)) continue;
        calc_import_programs(0, path.c_str());
        calc_redisplay(0);
    }
}

void programs_export() {
    char *list = calc_program_names();
    std::vector<std::string> names = program_names_parse(list);
    // The names are held in strings of their own by now, so the engine's list can go before the
    // window runs.
    calc_free_program_names(list);
    CheckListWindow window("Select Programs", "Programs to export:");
    window.set_names(names);
    std::vector<int> chosen = window.run();
    window.hide();
    if (chosen.empty()) return;
    // The first checked program names the file: with rows 2 and 5 checked, names[2] is used.
    std::string name = program_export_default_name(names[static_cast<size_t>(chosen.front())]);
    FileSavePanel panel("Export Programs", PROGRAM_TYPES, name);
    if (!panel.run_modal()) return;
    std::string path = panel.path();
    if (!path_usable(path)) return;
    calc_export_programs(static_cast<int>(chosen.size()), chosen.data(), path.c_str());
}
