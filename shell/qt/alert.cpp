#include "alert.h"

#include <QMessageBox>
#include <QString>

static AlertHook alert_hook;
static int depth = 0;
static std::function<void()> end_callback;

void alert_set_hook(AlertHook hook) { alert_hook = std::move(hook); }

int modal_depth() { return depth; }

ModalScope::ModalScope() { depth++; }

ModalScope::~ModalScope() {
    if (--depth == 0 && end_callback) end_callback();
}

void modal_set_end_callback(std::function<void()> callback) { end_callback = std::move(callback); }

void alert_show(const std::string &title, const std::string &text) {
    ModalScope modal;
    if (alert_hook) {
        alert_hook(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title.c_str()), QString::fromUtf8(title.c_str()),
                    QMessageBox::Ok);
    box.setInformativeText(QString::fromUtf8(text.c_str()));
    box.exec();
}
