// Import Programs and Export Programs: raw program files read into program
// memory, or written from the programs checked in the Select Programs
// window.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QListWidget;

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
