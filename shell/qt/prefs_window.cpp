/*
 * Builds the preferences dialog and carries its values to and from the settings code. run is the
 * path through it: fill loads the stored values, exec shows the dialog, and apply hands everything
 * back once it has closed. The browse buttons change only the text of their field, which apply
 * reads later.
 */
#include "prefs_window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "alert.h"
#include "file_panel.h"
#include "prefs_apply.h"

PreferencesWindow::PreferencesWindow(QWidget *parent) : QDialog(parent) {
    setWindowTitle("Preferences");
    auto *layout = new QVBoxLayout(this);
    // The widgets are created without a parent. They become the dialog's children through its
    // layouts, the grid's once addLayout has attached it, and Qt deletes them with the dialog.
    singular = new QCheckBox("Singular matrix is an error");
    out_of_range = new QCheckBox("Matrix out of range is an error");
    auto_repeat = new QCheckBox("Auto-repeat");
    localized = new QCheckBox("Localized copy and paste");
    for (QCheckBox *box : {singular, out_of_range, auto_repeat, localized}) layout->addWidget(box);

    auto *files = new QGridLayout;
    print_to_text = new QCheckBox("Print to text file:");
    text_file = new QLineEdit;
    auto *text_browse = new QPushButton("Browse...");
    print_to_gif = new QCheckBox("Print to GIF file:");
    gif_file = new QLineEdit;
    auto *gif_browse = new QPushButton("Browse...");
    max_height = new QLineEdit;
    // The height stays text in this window; apply passes on the string as typed, without turning
    // it into a number.
    max_height->setMaxLength(50);
    files->addWidget(print_to_text, 0, 0);
    files->addWidget(text_file, 0, 1);
    files->addWidget(text_browse, 0, 2);
    files->addWidget(print_to_gif, 1, 0);
    files->addWidget(gif_file, 1, 1);
    files->addWidget(gif_browse, 1, 2);
    files->addWidget(new QLabel("Maximum GIF height (pixels):"), 2, 0);
    files->addWidget(max_height, 2, 1);
    layout->addLayout(files);
    text_file->setMinimumWidth(260);
    // Closing applies what the window holds, whichever way it is closed.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setObjectName("close");
    // A Close button has the reject role, so pressing it emits rejected and not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Object names let other code find these widgets with findChild, so a renamed one is no longer
    // found under its old name.
    singular->setObjectName("singularMatrixError");
    out_of_range->setObjectName("matrixOutOfRangeError");
    auto_repeat->setObjectName("autoRepeat");
    localized->setObjectName("localizedCopyPaste");
    print_to_text->setObjectName("printToText");
    print_to_gif->setObjectName("printToGif");
    text_file->setObjectName("textFileName");
    gif_file->setObjectName("gifFileName");
    max_height->setObjectName("gifMaxHeight");
    text_browse->setObjectName("browseTextFile");
    gif_browse->setObjectName("browseGifFile");

    // The types string holds pairs of label and extension: this one offers "Text (*.txt)" and "All
    // Files (*)".
    connect(text_browse, &QPushButton::clicked, this,
            [this] { browse(text_file, "Select Text File Name", "Text;txt;All Files;*"); });
    connect(gif_browse, &QPushButton::clicked, this,
            [this] { browse(gif_file, "Select GIF File Name", "GIF;gif;All Files;*"); });
}

void PreferencesWindow::fill() {
    // Read anew for each run, so the fields show the stored settings and not what was typed last
    // time.
    PrefsDialogValues v = prefs_dialog_values();
    singular->setChecked(v.singular_matrix_error);
    out_of_range->setChecked(v.matrix_out_of_range_error);
    auto_repeat->setChecked(v.auto_repeat);
    localized->setChecked(v.localized_copy_paste);
    print_to_text->setChecked(v.print_to_text);
    text_file->setText(QString::fromUtf8(v.text_file_name.c_str()));
    print_to_gif->setChecked(v.print_to_gif);
    gif_file->setText(QString::fromUtf8(v.gif_file_name.c_str()));
    max_height->setText(QString::fromStdString(v.gif_max_height));
}

void PreferencesWindow::apply() {
    // The settings are handed over as one complete set, changed or not, so a new field needs a
    // line here as well as in fill.
    PrefsDialogValues v;
    v.singular_matrix_error = singular->isChecked();
    v.matrix_out_of_range_error = out_of_range->isChecked();
    v.auto_repeat = auto_repeat->isChecked();
    v.localized_copy_paste = localized->isChecked();
    v.print_to_text = print_to_text->isChecked();
    v.text_file_name = text_file->text().toStdString();
    v.print_to_gif = print_to_gif->isChecked();
    v.gif_file_name = gif_file->text().toStdString();
    v.gif_max_height = max_height->text().toStdString();
    PrefsApplyResult result = prefs_apply_values(v);
    // One message covers both names, even when both are refused.
    if (result.text_name_refused || result.gif_name_refused)
        alert_show("Error", "The print file name is too long; the previous name is kept.");
}

void PreferencesWindow::run() {
    fill();
    {
        // The block ends the modal scope before apply, which may show an alert of its own. The
        // result of exec is not needed.
        ModalScope modal;
        exec();
    }
    apply();
}

void PreferencesWindow::browse(QLineEdit *field, const char *title, const char *types) {
    // The panel starts from the folder and name now in the field. Cancelling leaves the field as
    // it was; otherwise it takes the path after the chosen format's extension has been dealt with.
    FileSavePanel panel(title, types, field->text().toStdString());
    if (panel.run_modal()) field->setText(QString::fromStdString(panel.path()));
}
