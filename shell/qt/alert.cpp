/*
 * Shows messages and questions, each through a hook if one is set, else to the log or as a "no"
 * when log_only is on, else in a modal box. A ModalScope in both paths counts how many are open,
 * and the end callback runs when the outermost one closes.
 */
#include "alert.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "shell_diag.h"

static AlertHook alert_hook;
static ConfirmHook confirm_hook;
static bool log_only = false;
static int depth = 0;
static std::function<void()> end_callback;

void alert_set_hook(AlertHook hook) { alert_hook = std::move(hook); }

void alert_log_only(bool on) { log_only = on; }

int modal_depth() { return depth; }

ModalScope::ModalScope() { depth++; }

ModalScope::~ModalScope() {
    // Nested scopes run the callback once, with modal_depth() already 0. It is called from a
    // destructor, so an exception must not leave it.
    if (--depth == 0 && end_callback) end_callback();
}

void modal_set_end_callback(std::function<void()> callback) { end_callback = std::move(callback); }

static void show_box(QMessageBox::Icon icon, const std::string &title, const std::string &text) {
    // Declared before the box, so the box is destroyed before the end callback can run. The hook
    // and log paths count as modal too.
    ModalScope modal;
    if (alert_hook) {
        alert_hook(title, text);
        return;
    }
    if (log_only) {
        shell_diag("%s: %s", title.c_str(), text.c_str());
        return;
    }
    QMessageBox box(icon, QString::fromUtf8(title.c_str()), QString::fromUtf8(title.c_str()), QMessageBox::Ok);
    if (icon == QMessageBox::NoIcon) box.setIconPixmap(program_icon().pixmap(64, 64));
    box.setInformativeText(QString::fromUtf8(text.c_str()));
    box.exec();
}

void alert_show(const std::string &title, const std::string &text) { show_box(QMessageBox::Critical, title, text); }

void alert_show_information(const std::string &title, const std::string &text) {
    show_box(QMessageBox::NoIcon, title, text);
}

QIcon program_icon() {
    QIcon icon;
    for (const char *file : {":/icons/vornak-48.png", ":/icons/vornak-128.png"}) icon.addFile(file);
    return icon;
}

void alert_set_confirm_hook(ConfirmHook hook) { confirm_hook = std::move(hook); }

bool alert_confirm(const std::string &message, const std::string &informative, const std::string &confirm,
                   const std::string &cancel) {
    ModalScope modal;
    // The hook gets the two texts but not the button labels, and its answer is returned as it is.
    if (confirm_hook) return confirm_hook(message, informative);
    // Nobody to answer (the application is being ended): do nothing.
    if (log_only) return false;
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(message.c_str()), QString::fromUtf8(message.c_str()));
    box.setInformativeText(QString::fromUtf8(informative.c_str()));
    QPushButton *yes = box.addButton(QString::fromUtf8(confirm.c_str()), QMessageBox::AcceptRole);
    QPushButton *no = box.addButton(QString::fromUtf8(cancel.c_str()), QMessageBox::RejectRole);
    // Return on its own declines, so confirming takes a deliberate choice.
    box.setDefaultButton(no);
    box.exec();
    // Closing the box without choosing does not count as a yes.
    return box.clickedButton() == yes;
}
