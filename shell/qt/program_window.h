// Import Programs and Export Programs: raw program files read into program
// memory, or written from the programs checked in the Select Programs
// window.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QBoxLayout;
class QListWidget;

// The Cancel and OK buttons at the foot of a small modal window (named
// "cancel" and "ok"); Cancel rejects, OK calls on_ok.
void add_ok_cancel_row(QDialog *window, QBoxLayout *layout, std::function<void()> on_ok);

// A modal list of names with a check box each, and OK and Cancel: the
// Select Programs window, and the Delete Skins window.
class CheckListWindow : public QDialog {
    Q_OBJECT
public:
    CheckListWindow(const QString &title, const QString &prompt, QWidget *parent = nullptr);
    void set_names(const std::vector<std::string> &names);
    // Runs modally; the indexes of the checked rows, in list order, after
    // OK; none after Cancel.
    std::vector<int> run();

    QListWidget *list;
};

// The menu actions.
void programs_import();
void programs_export();
