/*
 * Shows web pages in a text browser, downloads the two files of a skin and deletes chosen skins.
 * Requests run through BoundedFetch, which limits both size and silence and emits finished at most
 * once; pages and pictures gather in memory, skin files go to temporary files. A navigation
 * replaces page_fetch and enters the history only when its page arrives. A load runs two tasks
 * side by side, and the last to end passes both results on for installing.
 */
#include "skin_window.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QVBoxLayout>
#include <algorithm>

#include "alert.h"
#include "gif_decoder.h"
#include "program_window.h"
#include "skin_paths.h"

// The page the window starts on; the user types the address of a page of
// skins.
static const char START_PAGE[] = "about:blank";

static bool is_web(const QUrl &url) { return url.scheme() == "http" || url.scheme() == "https"; }

// A picture from a page, or a null one; a few bytes may not claim a huge
// picture's memory.
static QImage decode_picture(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size comes from the picture's header, before its pixels are decoded. The product is
    // taken in 64 bits: 100000 by 100000 is 10,000,000,000, too much for an int.
    if (size.isValid() && int64_t(size.width()) * size.height() > SKIN_GIF_MAX_PIXELS) return QImage();
    return reader.read();
}

// ---- one bounded transfer ---------------------------------------------------------------

BoundedFetch::BoundedFetch(QNetworkAccessManager *network, const QUrl &url, int64_t max_bytes, int stall_ms,
                           SkinTempFile *into, QObject *parent)
    : QObject(parent), file(into), limit(max_bytes), address(url) {
    QNetworkRequest request(url);
    // Each redirect is looked at: only to the web, never to a local file.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    // get() returns at once and the reply reports through the event loop, so the connections made
    // below miss nothing.
    reply = network->get(request);
    // Owned by this fetch from here on, not by the network manager, so both go together.
    reply->setParent(this);
    // The toolkit buffers no more than this while the body is being read.
    reply->setReadBufferSize(256 * 1024);
    // The timer starts again whenever headers or bytes arrive. It measures silence, not total
    // time, so a slow transfer that keeps moving is not stopped.
    stall.setSingleShot(true);
    stall.setInterval(stall_ms);
    connect(&stall, &QTimer::timeout, this, [this] { stop(SKIN_FETCH_STALLED); });
    connect(reply, &QNetworkReply::redirected, this, [this](const QUrl &to) {
        if (is_web(to)) emit reply->redirectAllowed();
        else {
            // Set before stop(), which may run end() and emit finished before it returns.
            outcome.detail = "redirected to a non-web address";
            stop(SKIN_FETCH_NETWORK);
        }
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        stall.start();
        // A declared length past the bound is refused before any byte.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Without a declared length this test is passed over, and read_available() applies the
        // limit to the bytes as they come.
        if (length.isValid() && length.toLongLong() > limit) stop(SKIN_FETCH_TOO_LARGE);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this] { read_available(); });
    connect(reply, &QNetworkReply::finished, this, [this] { end(); });
    stall.start();
}

BoundedFetch::~BoundedFetch() {
    if (ended) return;
    // Disconnected before the abort, which would otherwise call end() and emit finished from an
    // object being destroyed. Whoever deletes a running fetch therefore hears nothing from it.
    reply->disconnect(this);
    reply->abort();
    if (file != nullptr) file->discard();
}

void BoundedFetch::cancel() { stop(SKIN_FETCH_CANCELLED); }

void BoundedFetch::read_available() {
    if (stopped || ended) return;
    stall.start();
    char buffer[64 * 1024];
    // Reading makes room in the reply's buffer, which lets the transfer go on. A full 256 KB
    // buffer takes four passes of 64 KB.
    while (reply->bytesAvailable() > 0) {
        const qint64 n = reply->read(buffer, sizeof buffer);
        if (n <= 0) break;
        if (file != nullptr) {
            SkinFetchStatus status = file->append(buffer, static_cast<size_t>(n), limit);
            if (status != SKIN_FETCH_DONE) {
                stop(status);
                return;
            }
        } else {
            // Tested before the bytes are added, so memory never grows past the limit; a body of
            // exactly limit bytes is still accepted.
            if (memory.size() + n > limit) {
                stop(SKIN_FETCH_TOO_LARGE);
                return;
            }
            memory.append(buffer, static_cast<qsizetype>(n));
        }
    }
}

// Ends the transfer early with this outcome; the reply's end follows.
void BoundedFetch::stop(SkinFetchStatus status) {
    if (stopped || ended) return;
    // The first reason wins. The abort leaves an error of its own in the reply, but end() does not
    // look at the reply once stopped is set, so the status given here stands.
    stopped = true;
    outcome.status = status;
    stall.stop();
    // Finishes the reply, which calls end(); one that has finished is
    // being ended already.
    if (!reply->isFinished()) reply->abort();
}

void BoundedFetch::end() {
    if (ended) return;
    stall.stop();
    // Bytes can still be waiting when the reply finishes. Reading them may pass the limit or fail
    // to write, which sets stopped, hence the second test below.
    if (!stopped) read_available();
    if (!stopped) {
        address = reply->url();
        type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        // Zero means that no HTTP answer came, and the reply's error decides. A 404 is also an
        // error to the toolkit, so the status is tested first to report it as refused, with its
        // number.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 0 && (status < 200 || status >= 300)) {
            // An error page is not a skin: only a 2xx answer counts.
            outcome.status = SKIN_FETCH_REFUSED;
            outcome.http_status = status;
        } else if (reply->error() != QNetworkReply::NoError) {
            // No answer (refused, reset, unknown host) or one cut short.
            outcome.status = SKIN_FETCH_NETWORK;
            outcome.detail = reply->errorString().toStdString();
        } else {
            outcome.status = SKIN_FETCH_DONE;
        }
    }
    // Set before the signal goes out: a listener that calls cancel() or deletes this fetch then
    // finds nothing left to stop.
    ended = true;
    if (file != nullptr) {
        // A transfer can succeed and its file still fail to finish; that becomes a write error,
        // and the next line then discards the file. Only SKIN_FETCH_DONE leaves a file behind.
        if (outcome.status == SKIN_FETCH_DONE && !file->finish()) outcome.status = SKIN_FETCH_WRITE;
        if (outcome.status != SKIN_FETCH_DONE) file->discard();
    }
    emit finished();
}

// ---- the page view ---------------------------------------------------------------------

SkinPageView::SkinPageView(QWidget *parent) : QTextBrowser(parent) {
    // A click only emits anchorClicked, and the window decides where it leads.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant SkinPageView::loadResource(int type, const QUrl &name) {
    const QUrl url = page_url.resolved(name);
    // Only pictures, only from the web: a page never reads local files.
    if (type != QTextDocument::ImageResource || !is_web(url)) return QVariant();
    // One address can be written in several ways: a.gif and ./a.gif resolve to the same url. Both
    // names are kept under it, for add_picture() to store the picture under each.
    QList<QUrl> &names = asked[url];
    if (!names.contains(name)) names.append(name);
    if (names.size() == 1 && want_picture) want_picture(url);
    // Empty for now: the picture is fetched in the background, and add_picture() supplies it
    // later.
    return QVariant();
}

void SkinPageView::add_picture(const QUrl &url, const QImage &picture) {
    // Under every name the page used for it, relative ones too.
    document()->addResource(QTextDocument::ImageResource, url, picture);
    for (const QUrl &name : asked.value(url)) document()->addResource(QTextDocument::ImageResource, name, picture);
    // Laid out again, the page finds the picture in its resources.
    document()->markContentsDirty(0, document()->characterCount());
}

// ---- the window ------------------------------------------------------------------------

LoadSkinsWindow::LoadSkinsWindow(const std::string &support_folder) : folder(support_folder) {
    setWindowTitle("Load Skins");
    network = new QNetworkAccessManager(this);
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
    page = new SkinPageView;
    page->setObjectName("page");
    page->want_picture = [this](const QUrl &url) { fetch_picture(url); };
    layout->addWidget(page, 1);
    resize(800, 600);
    // Nothing has been shown yet; navigation_finished() enables these as the address and the
    // history allow.
    load_button->setEnabled(false);
    back->setEnabled(false);
    forward->setEnabled(false);

    connect(back, &QPushButton::clicked, this, [this] { go_back(); });
    connect(forward, &QPushButton::clicked, this, [this] { go_forward(); });
    connect(go_button, &QPushButton::clicked, this, [this] { go(); });
    connect(address, &QLineEdit::returnPressed, this, [this] { go(); });
    connect(load_button, &QPushButton::clicked, this, [this] { load(); });
    connect(page, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) { link_clicked(link); });
}

LoadSkinsWindow::~LoadSkinsWindow() {
    window_in_use = false;
    // The page view outlives this part of the window, and may still lay
    // out (and ask for pictures) while it goes.
    page->want_picture = nullptr;
    page->disconnect(this);
    // Must happen here, while the members exist. The fetches are children of the window and would
    // be deleted after temp_files, yet an unfinished fetch uses its file in its destructor.
    stop_transfers();
}

// Every transfer ends without a word; a download's temporary files go.
void LoadSkinsWindow::stop_transfers() {
    auto drop = [](BoundedFetch *&fetch) {
        if (fetch == nullptr) return;
        // Cuts off its listeners first, so neither page_arrived() nor task_ended() runs for a
        // dropped fetch. The pointer comes by reference so that the window's own copy is cleared.
        fetch->disconnect();
        delete fetch;
        fetch = nullptr;
    };
    drop(page_fetch);
    for (BoundedFetch *&fetch : picture_fetches) drop(fetch);
    picture_fetches.clear();
    for (BoundedFetch *&task : tasks) drop(task);
    // Only after the tasks are gone, since deleting an unfinished one still calls discard() on its
    // file.
    for (std::unique_ptr<SkinTempFile> &file : temp_files) file.reset();
    skin_download_finish(folder, skin_name, SkinFetchResult(), SkinFetchResult());   // both cancelled
    skin_name.clear();
}

void LoadSkinsWindow::open() {
    // A window in use keeps its page and history and is only brought to the front; after a close
    // it begins again with an empty history.
    if (!window_in_use) {
        history.clear();
        history_at = 0;
        address->setText(START_PAGE);
        navigate(QUrl(START_PAGE), 0);
        window_in_use = true;
    }
    show();
    raise();
    activateWindow();
    address->setFocus();
}

// fromUserInput() adds a scheme to a bare host name, so the user need not type one.
void LoadSkinsWindow::go() { navigate(QUrl::fromUserInput(address->text().trimmed()), 0); }

void LoadSkinsWindow::go_back() {
    // history_at does not move yet. enter_history() moves it when the page arrives, so a step back
    // that is replaced by another navigation leaves the history as it was.
    if (history_at > 0) navigate(history[history_at - 1], -1);
}

void LoadSkinsWindow::go_forward() {
    // Written as a sum because the sizes are unsigned: size() - 1 would wrap round on an empty
    // history.
    if (history_at + 1 < history.size()) navigate(history[history_at + 1], 1);
}

void LoadSkinsWindow::link_clicked(const QUrl &link) {
    // A link of just #top resolves to the current address with another fragment, which the test
    // below takes as a link within the page.
    const QUrl target = current.resolved(link);
    // A link within the page only scrolls.
    if (target.adjusted(QUrl::RemoveFragment) == current.adjusted(QUrl::RemoveFragment) && target.hasFragment()) {
        page->scrollToAnchor(target.fragment());
        return;
    }
    navigate(target, 0);
}

// history_step: 0 a new page (the pages ahead are dropped), -1 back, 1 forward.
void LoadSkinsWindow::navigate(const QUrl &url, int history_step) {
    if (page_fetch != nullptr) {
        // Disconnected so that the old page cannot arrive on top of the new one; its destructor
        // then aborts whatever is still running.
        page_fetch->disconnect(this);
        page_fetch->deleteLater();
        page_fetch = nullptr;
    }
    navigation_started();
    if (is_web(url)) {
        page_fetch = new BoundedFetch(network, url, PAGE_MAX_BYTES, stall_ms, nullptr, this);
        // The connection keeps the fetch it was made for, which page_arrived() compares with
        // page_fetch to ignore one that has been replaced.
        BoundedFetch *fetch = page_fetch;
        connect(fetch, &BoundedFetch::finished, this, [this, fetch, history_step] { page_arrived(fetch, history_step); });
        return;
    }
    // No other scheme is fetched: the window shows the web only.
    current = url;
    // The empty body clears the old page and drops its picture fetches before any text is put in.
    show_page(url, QString(), QByteArray());
    if (url.toString() != START_PAGE)
        page->setPlainText("This address cannot be shown: only http and https addresses are shown here.");
    enter_history(history_step);
    navigation_finished();
}

void LoadSkinsWindow::enter_history(int history_step) {
    if (history_step == 0) {
        // With four pages and history_at 1, a new page cuts the list to two and is added as the
        // third, at index 2. An empty history is left out because resizing it to 1 would put a
        // blank address in front.
        if (!history.empty()) history.resize(history_at + 1);
        history.push_back(current);
        history_at = history.size() - 1;
    } else {
        history_at = static_cast<size_t>(static_cast<long>(history_at) + history_step);
        // Written again because a redirect may have led elsewhere this time. The bounds were
        // checked by go_back() or go_forward() before the fetch began.
        history[history_at] = current;
    }
}

void LoadSkinsWindow::page_arrived(BoundedFetch *fetch, int history_step) {
    if (fetch != page_fetch) return;
    page_fetch = nullptr;
    // Deleted only when control returns to the event loop, so the result and body read below stay
    // valid until then.
    fetch->deleteLater();
    const SkinFetchResult &r = fetch->result();
    if (r.status == SKIN_FETCH_CANCELLED) {   // the window was closed
        navigation_finished();
        return;
    }
    current = fetch->final_url();
    // A 404 with a body is shown as the server sent it; one without a body gets the message below,
    // with its number.
    if (r.status == SKIN_FETCH_DONE || (r.status == SKIN_FETCH_REFUSED && !fetch->body().isEmpty())) {
        show_page(current, fetch->content_type(), fetch->body());   // an error page is a page too
    } else {
        show_page(current, QString(), QByteArray());
        // Shifting by 20 turns bytes into whole megabytes: a limit of 8388608 would read as 8 MB.
        std::string why = r.status == SKIN_FETCH_TOO_LARGE ? "the page is larger than " +
                                                                 std::to_string(PAGE_MAX_BYTES >> 20) + " MB"
                          : r.status == SKIN_FETCH_STALLED ? "the server stopped sending it"
                          : r.status == SKIN_FETCH_REFUSED ? "the server answered " + std::to_string(r.http_status)
                                                           : r.detail;
        page->setPlainText(QString::fromStdString("The page could not be loaded: " + why + "."));
    }
    enter_history(history_step);
    navigation_finished();
}

// The body as the page view shows it: HTML as a page, a picture as itself,
// other text as text.
void LoadSkinsWindow::show_page(const QUrl &url, const QString &content_type, const QByteArray &body) {
    // Pictures still on their way belong to the old page; if they stayed connected, they would be
    // added to the new one.
    for (BoundedFetch *fetch : picture_fetches) {
        fetch->disconnect(this);
        fetch->deleteLater();
    }
    picture_fetches.clear();
    pictures_asked = 0;
    page->forget_pictures();
    page->document()->clear();
    // Set before any HTML goes in, because laying it out calls loadResource(), which resolves
    // picture names against this address.
    page->page_url = url;
    page->document()->setBaseUrl(url);
    // A header of Text/HTML; charset="utf-8" gives the type text/html and, on the next line, the
    // charset utf-8 without its quotes.
    const QString type = content_type.section(';', 0, 0).trimmed().toLower();
    const QString charset = content_type.section("charset=", 1, 1).section(';', 0, 0).trimmed().remove('"');
    auto decoded = [&](bool html) {
        // The charset named by the server comes first, then what an HTML body declares about
        // itself, then UTF-8. UTF-8 also steps in when the chosen decoder turns out not to be
        // valid.
        std::optional<QStringConverter::Encoding> named =
            QStringConverter::encodingForName(charset.toLatin1().constData());
        QStringDecoder decoder = named ? QStringDecoder(*named)
                                 : html ? QStringDecoder::decoderForHtml(body)
                                        : QStringDecoder(QStringConverter::Utf8);
        if (!decoder.isValid()) decoder = QStringDecoder(QStringConverter::Utf8);
        return QString(decoder(body));
    };
    if (body.isEmpty() && type.isEmpty()) {
        page->clear();
    } else if (type.startsWith("image/") || (type.isEmpty() && url.path().endsWith(".gif"))) {
        // May be null for damaged bytes or for a picture over the pixel limit; both get the same
        // message.
        QImage picture = decode_picture(body);
        if (picture.isNull()) {
            page->setPlainText("This picture cannot be shown.");
        } else {
            // Named by its own address: the page's base resolves it to itself.
            page->document()->addResource(QTextDocument::ImageResource, url, picture);
            QTextImageFormat shown;
            shown.setName(url.toString(QUrl::FullyEncoded));
            page->textCursor().insertImage(shown);
        }
    } else if (type == "text/html" || type == "application/xhtml+xml" || (type.isEmpty() && Qt::mightBeRichText(decoded(true)))) {
        page->setHtml(decoded(true));
    } else if (type.startsWith("text/") || type.isEmpty() || url.path().endsWith(".layout")) {
        page->setPlainText(decoded(false));
    } else {
        page->setPlainText(QString("A file of type %1 (%2 bytes), which this window does not show.")
                               .arg(type)
                               .arg(body.size()));
    }
}

void LoadSkinsWindow::fetch_picture(const QUrl &url) {
    // Counts the fetches started for this page, failed ones included, and show_page() sets it back
    // to zero. Pictures past the limit stay blank.
    if (pictures_asked >= PAGE_MAX_PICTURES) return;
    pictures_asked++;
    auto *fetch = new BoundedFetch(network, url, PAGE_MAX_BYTES, stall_ms, nullptr, this);
    picture_fetches.push_back(fetch);
    connect(fetch, &BoundedFetch::finished, this, [this, fetch, url] {
        // Taken off the list before it is deleted, or show_page() and stop_transfers() would later
        // use a dead pointer.
        picture_fetches.erase(std::remove(picture_fetches.begin(), picture_fetches.end(), fetch), picture_fetches.end());
        fetch->deleteLater();
        if (fetch->result().status != SKIN_FETCH_DONE) return;
        QImage picture = decode_picture(fetch->body());
        if (!picture.isNull()) page->add_picture(url, picture);
    });
}

void LoadSkinsWindow::navigation_started() {
    load_button->setEnabled(false);
    load_button->setText("...");
}

void LoadSkinsWindow::navigation_finished() {
    const QString url = page_address();
    address->setText(url);
    load_button->setText("Load");
    // Offered only for an address that skin_url_pair() accepts, and not while a download is
    // running.
    load_button->setEnabled(!downloading() && skin_url_pair(url.toStdString()).has_value());
    back->setEnabled(history_at > 0);
    forward->setEnabled(history_at + 1 < history.size());
}

void LoadSkinsWindow::load() {
    // Goes by the text in the field, which the user may have changed since the page was shown.
    std::optional<SkinUrlPair> pair = skin_url_pair(address->text().toStdString());
    if (!pair) {
        alert_show("Error", "Invalid Skin URL");
        return;
    }
    // Returns before skin_name and temp_files are touched, as they belong to the download already
    // running.
    if (downloading()) return;
    load_button->setEnabled(false);
    skin_name = pair->name;
    const std::string urls[2] = {pair->gif, pair->layout};
    bool opened = true;
    // Both files are opened before either request is sent, so a folder that cannot be written
    // costs no transfer.
    for (size_t i = 0; i < 2; i++) {
        temp_files[i] = std::make_unique<SkinTempFile>();
        results[i] = SkinFetchResult();
        if (!temp_files[i]->open(folder, static_cast<int>(i))) {
            results[i].status = SKIN_FETCH_WRITE;
            opened = false;
        }
    }
    if (!opened) {
        // No task has been started, so this goes straight on to release the files and report the
        // failure.
        finish_task();
        return;
    }
    for (size_t i = 0; i < 2; i++) {
        QUrl url(QString::fromStdString(urls[i]), QUrl::StrictMode);
        tasks[i] = new BoundedFetch(network, url, SKIN_DOWNLOAD_MAX_BYTES, stall_ms, temp_files[i].get(), this);
        connect(tasks[i], &BoundedFetch::finished, this, [this, i] { task_ended(static_cast<int>(i)); });
    }
}

void LoadSkinsWindow::task_ended(int index) {
    BoundedFetch *&task = tasks[static_cast<size_t>(index)];
    if (task == nullptr) return;
    results[static_cast<size_t>(index)] = task->result();
    task->deleteLater();
    // Emptied before finish_task(), which returns while the other task is still there. The first
    // to end thus only stores its result, and the second completes the download. A failure in one
    // does not stop the other.
    task = nullptr;
    finish_task();
}

void LoadSkinsWindow::finish_task() {
    if (downloading()) return;
    for (std::unique_ptr<SkinTempFile> &file : temp_files) file.reset();
    SkinInstallOutcome outcome = skin_download_finish(folder, skin_name, results[0], results[1]);
    skin_name.clear();
    if (window_in_use) alert_show(outcome.installed ? "Message" : "Error", outcome.message);
    // navigation_finished() left the button off if a page arrived during the download, so it is
    // judged again here.
    load_button->setEnabled(!navigating() && skin_url_pair(address->text().toStdString()).has_value());
}

void LoadSkinsWindow::closeEvent(QCloseEvent *event) {
    // Cleared before the cancels below, since a cancelled task can reach finish_task() within the
    // call, and that looks at this flag before showing a message.
    window_in_use = false;
    // The downloads end in failure, which removes the temporary files,
    // without a message now that the window is closed.
    for (BoundedFetch *task : tasks)
        if (task != nullptr) task->cancel();
    if (page_fetch != nullptr) page_fetch->cancel();
    QWidget::closeEvent(event);
}

void skins_delete() {
    std::vector<std::string> names = skin_user_names();
    CheckListWindow window("Delete Skins", "Skins to delete:");
    window.set_names(names);
    std::vector<int> chosen = window.run();
    std::vector<std::string> doomed;
    // set_names() adds the rows in the order of names, so a row number is also an index into it.
    // After Cancel there are no rows and doomed stays empty.
    for (int row : chosen) doomed.push_back(names[static_cast<size_t>(row)]);
    skin_delete_user_skins(doomed);
}
