/*
 * Wraps the toolkit's file dialog so that a types string becomes its filter list and the chosen
 * filter becomes a format again. A panel is constructed, shown with run_modal, and asked for its
 * paths once that returns true. The order of formats fixes both the filters' order and the index
 * selected_format returns.
 */
#include "file_panel.h"

#include "alert.h"

static QString filter_of(const FileType &type) {
    // "*" is any file: as a filter that is "*", not "*.*", which would
    // hide names without a dot.
    QString pattern = type.extension == "*" ? QStringLiteral("*") : "*." + QString::fromStdString(type.extension);
    // Label "Text" with extension "txt" gives "Text (*.txt)".
    return QString::fromStdString(type.label) + " (" + pattern + ")";
}

FilePanel::FilePanel(const QString &title, const std::string &types) : formats(file_types_parse(types)) {
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    panel.setWindowTitle(title);
    panel.setLabelText(QFileDialog::FileType, "Format:");
    QStringList filters;
    for (const FileType &type : formats) filters << filter_of(type);
    if (!filters.isEmpty()) panel.setNameFilters(filters);
}

int FilePanel::selected_format() const {
    // The dialog reports only the filter's text, so each format's filter is built again and
    // compared. Without a match the result is 0, even with no formats, which is why path tests for
    // an empty list before indexing.
    const QString chosen = panel.selectedNameFilter();
    for (size_t i = 0; i < formats.size(); i++)
        if (filter_of(formats[i]) == chosen) return static_cast<int>(i);
    return 0;
}

bool FilePanel::run_modal() {
    ModalScope modal;
    return panel.exec() == QDialog::Accepted;
}

FileOpenPanel::FileOpenPanel(const QString &title, const std::string &types) : FilePanel(title, types) {
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFiles);
}

std::vector<std::string> FileOpenPanel::paths() const {
    std::vector<std::string> out;
    for (const QString &file : panel.selectedFiles()) out.push_back(file.toStdString());
    return out;
}

FileSavePanel::FileSavePanel(const QString &title, const std::string &types, const std::string &path)
    : FilePanel(title, types) {
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        // For "/name" the part before the slash is empty, so the root is given explicitly.
        panel.setDirectory(QString::fromStdString(slash == 0 ? "/" : path.substr(0, slash)));
        panel.selectFile(QString::fromStdString(path.substr(slash + 1)));
    } else {
        panel.selectFile(QString::fromStdString(path));
    }
}

std::string FileSavePanel::path() const {
    QStringList files = panel.selectedFiles();
    if (files.isEmpty()) return std::string();
    std::string chosen = files.front().toStdString();
    if (formats.empty()) return chosen;
    return file_types_append_suffix(chosen, formats[static_cast<size_t>(selected_format())].extension);
}
