#include "skin_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineView>

#include "alert.h"
#include "program_window.h"
#include "skin_download.h"
#include "skin_paths.h"

// The page the window starts on; the user types the address of a page of
// skins.
static const char START_PAGE[] = "about:blank";

LoadSkinsWindow::LoadSkinsWindow(const std::string &support_folder) : folder(support_folder) {
    setWindowTitle("Load Skins");
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    back = new QPushButton("Back");
    forward = new QPushButton("Forward");
    address = new QLineEdit;
    go_button = new QPushButton("Go");
    load_button = new QPushButton("Load");
    back->setObjectName("back");
    forward->setObjectName("forward");
    address->setObjectName("address");
    go_button->setObjectName("go");
    load_button->setObjectName("load");
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(address, 1);
    bar->addWidget(go_button);
    bar->addWidget(load_button);
    layout->addLayout(bar);
    web = new QWebEngineView;
    web->setObjectName("webView");
    layout->addWidget(web, 1);
    resize(800, 600);
    load_button->setEnabled(false);

    connect(back, &QPushButton::clicked, web, &QWebEngineView::back);
    connect(forward, &QPushButton::clicked, web, &QWebEngineView::forward);
    connect(go_button, &QPushButton::clicked, this, [this] { go(); });
    connect(address, &QLineEdit::returnPressed, this, [this] { go(); });
    connect(load_button, &QPushButton::clicked, this, [this] { load(); });
    connect(web, &QWebEngineView::loadStarted, this, [this] { navigation_started(); });
    connect(web, &QWebEngineView::loadFinished, this, [this](bool) { navigation_finished(); });
}

LoadSkinsWindow::~LoadSkinsWindow() {
    window_in_use = false;
    for (QNetworkReply *task : tasks)
        if (task != nullptr) task->abort();
}

void LoadSkinsWindow::open() {
    if (!window_in_use) {
        address->setText(START_PAGE);
        web->load(QUrl(START_PAGE));
        window_in_use = true;
    }
    show();
    raise();
    activateWindow();
    address->setFocus();
}

void LoadSkinsWindow::go() { web->load(QUrl::fromUserInput(address->text())); }

void LoadSkinsWindow::navigation_started() {
    load_button->setEnabled(false);
    load_button->setText("...");
}

void LoadSkinsWindow::navigation_finished() {
    const QString url = web->url().toString(QUrl::FullyEncoded);
    address->setText(url);
    load_button->setText("Load");
    load_button->setEnabled(!downloading() && skin_url_pair(url.toStdString()).has_value());
    back->setEnabled(web->history()->canGoBack());
    forward->setEnabled(web->history()->canGoForward());
}

void LoadSkinsWindow::load() {
    std::optional<SkinUrlPair> pair = skin_url_pair(address->text().toStdString());
    if (!pair) {
        alert_show("Error", "Invalid Skin URL");
        return;
    }
    if (downloading()) return;
    load_button->setEnabled(false);
    skin_name = pair->name;
    if (network == nullptr) network = new QNetworkAccessManager(this);
    const std::string urls[2] = {pair->gif, pair->layout};
    for (int i = 0; i < 2; i++) {
        QNetworkRequest request(QUrl(QString::fromStdString(urls[i]), QUrl::StrictMode));
        succeeded[static_cast<size_t>(i)] = false;
        QNetworkReply *reply = network->get(request);
        tasks[static_cast<size_t>(i)] = reply;
        connect(reply, &QNetworkReply::finished, this, [this, i] { task_ended(i); });
    }
}

void LoadSkinsWindow::task_ended(int index) {
    QNetworkReply *reply = tasks[static_cast<size_t>(index)];
    if (reply == nullptr) return;
    // An error page is not a skin: only a 2xx answer counts.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    if (ok) {
        const QByteArray data = reply->readAll();
        ok = skin_download_write_temp(folder, index, data.constData(), static_cast<size_t>(data.size()));
    }
    succeeded[static_cast<size_t>(index)] = ok;
    tasks[static_cast<size_t>(index)] = nullptr;
    reply->deleteLater();
    finish_task();
}

void LoadSkinsWindow::finish_task() {
    if (downloading()) return;
    SkinInstallResult result = skin_download_finish(folder, skin_name, succeeded[0], succeeded[1]);
    if (window_in_use) {
        if (result == SKIN_INSTALLED) alert_show("Message", "Skin Loaded");
        else alert_show("Error", "Loading Skin Failed");
    }
    skin_name.clear();
    load_button->setEnabled(skin_url_pair(address->text().toStdString()).has_value());
}

void LoadSkinsWindow::closeEvent(QCloseEvent *event) {
    window_in_use = false;
    // Their handlers end in failure, which removes the temporary files.
    for (QNetworkReply *task : tasks)
        if (task != nullptr) task->abort();
    QWidget::closeEvent(event);
}

void skins_delete() {
    std::vector<std::string> names = skin_user_names();
    CheckListWindow window("Delete Skins", "Skins to delete:");
    window.set_names(names);
    std::vector<int> chosen = window.run();
    std::vector<std::string> doomed;
    for (int row : chosen) doomed.push_back(names[static_cast<size_t>(row)]);
    skin_delete_user_skins(doomed);
}
