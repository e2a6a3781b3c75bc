// The open and save panels: the toolkit's file dialog (its own, not the
// desktop's, so that it behaves alike everywhere and tests can drive it)
// with one format per pair of a types string "Label;ext;...".
#pragma once

#include <QFileDialog>
#include <string>
#include <vector>

#include "file_types.h"

class FilePanel {
public:
    QFileDialog &dialog() { return panel; }
    // Runs the panel; true when it ended with OK.
    bool run_modal();

protected:
    FilePanel(const QString &title, const std::string &types);
    // The format chosen in the panel's "Format:" list.
    int selected_format() const;
    QFileDialog panel;
    std::vector<FileType> formats;
};

class FileOpenPanel : public FilePanel {
public:
    FileOpenPanel(const QString &title, const std::string &types);
    std::vector<std::string> paths() const;
};

class FileSavePanel : public FilePanel {
public:
    // path: a starting folder and name ("folder/name"), or just a name.
    FileSavePanel(const QString &title, const std::string &types, const std::string &path);
    // The chosen path with the selected format's extension.
    std::string path() const;
};
