// The one way the front end shows an alert: a modal box with one "OK"
// button.  Tests install an answerer so that no alert ever blocks them.
#pragma once

#include <functional>
#include <string>

class QIcon;

using AlertHook = std::function<void(const std::string &title, const std::string &text)>;

// An empty hook restores the modal box.
void alert_set_hook(AlertHook hook);
// Shows the alert and returns when it is dismissed.
void alert_show(const std::string &title, const std::string &text);
// The same with the program's icon instead of the error one (About).
void alert_show_information(const std::string &title, const std::string &text);
// While on, alerts go to the log instead of a box: when the application is
// ended from outside (a logout, a kill) nobody may be there to press OK.
void alert_log_only(bool on);

// A question with two buttons (the first confirms): true when the first
// was chosen.  Tests answer through the hook.
using ConfirmHook = std::function<bool(const std::string &message, const std::string &informative)>;
void alert_set_confirm_hook(ConfirmHook hook);
bool alert_confirm(const std::string &message, const std::string &informative, const std::string &confirm,
                   const std::string &cancel);

// Nested modal loops run Qt's timers; engine-touching timers must wait
// while one is open.  alert_show counts itself; dialogs use ModalScope.
int modal_depth();
struct ModalScope {
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope &) = delete;
    ModalScope &operator=(const ModalScope &) = delete;
};
// Called when the last modal loop ends.
void modal_set_end_callback(std::function<void()> callback);

// The programs' icon (window icons, About).
QIcon program_icon();
