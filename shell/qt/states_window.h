// The States window: the named states of the support folder, with Switch To
// (Revert for the current one), New, Duplicate, Rename, Delete, Import and
// Export.  Modal; the list is read again after every action.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class VornakApp;

// The prompt for a state name: refuses invalid names and names in use
// (without regard to case), staying open until one is good or it is
// cancelled.
class StateNameWindow : public QDialog {
    Q_OBJECT
public:
    StateNameWindow(QWidget *parent, const std::string &folder);
    void setup(const QString &label, const QString &initial_name, const std::vector<std::string> &existing);
    // Runs the prompt; the name when it was confirmed, else empty.
    std::string ask();

    QLabel *label;
    QLineEdit *state_name;

private:
    void ok();
    std::string folder;
    std::vector<std::string> existing;
    bool confirmed = false;
};

class StatesWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatesWindow(VornakApp *app, QWidget *parent = nullptr);
    // Before each showing: nothing selected, and the current state's file
    // exists (holding only the magic when it was not saved yet).
    void reset();
    // reset, then run modally (the States menu item).
    void run();
    void update_ui(bool reload);
    std::string selected_state_name() const;
    void select(const std::string &name);

    void switch_to();
    void do_new();
    void do_duplicate();
    void do_rename();
    void do_delete();
    void do_import();
    void do_export();

    QLabel *current;
    QListWidget *state_list;
    QPushButton *switch_to_button;
    QPushButton *action_button;
    QMenu *action_menu;
    QAction *new_item, *duplicate_item, *rename_item, *delete_item, *import_item, *export_item;

protected:
    bool event(QEvent *e) override;

private:
    std::string folder() const;
    std::string path_of(const std::string &name) const;
    VornakApp *app;
    std::vector<std::string> names;
};
