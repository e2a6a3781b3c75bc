// Load Skins (a light view of a web page of skins, with an address field,
// Back, Forward, Go and Load; Load fetches the skin whose picture or layout
// is shown) and Delete Skins.
//
// The view is the toolkit's own rich-text browser: it fetches pages over
// http(s) through the network access manager, runs no scripts and starts no
// other process, so nothing a page does can end the calculator.  Every
// transfer, page or skin file, is bounded in size and in the time it may
// go without a byte.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QHash>
#include <QImage>
#include <QList>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "skin_download.h"

class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;

// One GET whose body goes to a temporary file, written as it arrives, or
// to memory; it stops past max_bytes, and when stall_ms go by without a
// byte.  finished() comes once, however it ended (a receiver that wants the
// fetch gone uses deleteLater).
class BoundedFetch : public QObject {
    Q_OBJECT
public:
    // file: where the body goes (null: to memory, see body()).
    BoundedFetch(QNetworkAccessManager *network, const QUrl &url, int64_t max_bytes, int stall_ms, SkinTempFile *file,
                 QObject *parent);
    ~BoundedFetch() override;
    // Ends the transfer as SKIN_FETCH_CANCELLED.
    void cancel();
    bool running() const { return !ended; }
    const SkinFetchResult &result() const { return outcome; }
    const QByteArray &body() const { return memory; }
    QUrl final_url() const { return address; }   // after redirects
    QString content_type() const { return type; }

signals:
    void finished();

private:
    void read_available();
    void stop(SkinFetchStatus status);
    void end();

    QNetworkReply *reply;
    SkinTempFile *file;
    int64_t limit;
    QTimer stall;
    QByteArray memory;
    QUrl address;
    QString type;
    SkinFetchResult outcome;
    bool stopped = false;   // outcome set here, before the reply ended
    bool ended = false;
};

// The page view: links are the window's to follow; pictures on a page come
// over the network too (bounded like the page), and nothing else is read:
// a page may not show the user's own files.
class SkinPageView : public QTextBrowser {
    Q_OBJECT
public:
    explicit SkinPageView(QWidget *parent = nullptr);
    // Called for each picture the page wants that is not here yet.
    std::function<void(const QUrl &)> want_picture;
    QUrl page_url;   // what relative picture addresses are resolved against
    void forget_pictures() { asked.clear(); }
    // A picture the page asked for has come.
    void add_picture(const QUrl &url, const QImage &picture);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QHash<QUrl, QList<QUrl>> asked;   // by address: the names the page gave it
};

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
    bool navigating() const { return page_fetch != nullptr; }
    // The address of the page shown (fully encoded).
    QString page_address() const { return current.toString(QUrl::FullyEncoded); }

    void go();
    void load();
    void go_back();
    void go_forward();

    QLineEdit *address;
    QPushButton *back, *forward, *go_button, *load_button;
    SkinPageView *page;
    // A transfer with no byte for this long is given up (tests shorten it).
    int stall_ms = SKIN_DOWNLOAD_STALL_MS;

    // A page (and each picture on it) is bounded more tightly than a skin
    // file: it is parsed and laid out in memory.
    static constexpr int64_t PAGE_MAX_BYTES = int64_t(4) << 20;
    static constexpr int PAGE_MAX_PICTURES = 64;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void navigate(const QUrl &url, int history_step);
    void link_clicked(const QUrl &link);
    void page_arrived(BoundedFetch *fetch, int history_step);
    void enter_history(int history_step);
    void show_page(const QUrl &url, const QString &type, const QByteArray &body);
    void fetch_picture(const QUrl &url);
    void navigation_started();
    void navigation_finished();
    void task_ended(int index);
    void finish_task();
    void stop_transfers();

    std::string folder;
    QNetworkAccessManager *network;
    // Browsing: the pages visited, the one shown, the one being fetched.
    std::vector<QUrl> history;
    size_t history_at = 0;
    QUrl current;
    BoundedFetch *page_fetch = nullptr;
    std::vector<BoundedFetch *> picture_fetches;
    int pictures_asked = 0;
    // The download of a skin: index 0 the picture, 1 the layout.
    std::array<BoundedFetch *, 2> tasks{};
    std::array<SkinFetchResult, 2> results{};
    std::array<std::unique_ptr<SkinTempFile>, 2> temp_files;
    std::string skin_name;   // still percent-encoded
    bool window_in_use = false;
};

// The Delete Skins action: the user skins with check boxes; OK removes the
// checked ones' files.
void skins_delete();
