// Load Skins (a web view of a page of skins; Load fetches the skin whose
// picture or layout is shown) and Delete Skins.
#pragma once

#include <QWidget>
#include <array>
#include <string>

class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QWebEngineView;

class LoadSkinsWindow : public QWidget {
    Q_OBJECT
public:
    // support_folder: where the skins go.
    explicit LoadSkinsWindow(const std::string &support_folder);
    ~LoadSkinsWindow() override;
    // Shows the window; the first time (or after it was closed) with the
    // start page, else as it was.
    void open();
    bool in_use() const { return window_in_use; }
    bool downloading() const { return tasks[0] != nullptr || tasks[1] != nullptr; }

    void go();
    void load();

    QLineEdit *address;
    QPushButton *back, *forward, *go_button, *load_button;
    QWebEngineView *web;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void navigation_started();
    void navigation_finished();
    void task_ended(int index);
    void finish_task();

    std::string folder;
    QNetworkAccessManager *network = nullptr;
    std::array<QNetworkReply *, 2> tasks{};
    std::array<bool, 2> succeeded{};
    std::string skin_name;   // still percent-encoded
    bool window_in_use = false;
};

// The Delete Skins action: the user skins with check boxes; OK removes the
// checked ones' files.
void skins_delete();
