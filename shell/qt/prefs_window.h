// The Preferences window: modal, no OK or Cancel; closing it applies every
// change (prefs_apply_values).
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

class PreferencesWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesWindow(QWidget *parent = nullptr);
    // Fills the controls, runs the window and applies what it holds.
    void run();

    QCheckBox *singular, *out_of_range, *auto_repeat, *localized, *print_to_text, *print_to_gif;
    QLineEdit *text_file, *gif_file, *max_height;

private:
    void fill();
    void apply();
    void browse(QLineEdit *field, const char *title, const char *types);
};
