// The secondary windows of the running application, driven offscreen:
// Preferences, States, program import and export, Load Skins against a
// loopback web server started here (as root and as an unprivileged user),
// and Delete Skins.  Modal windows are
// answered from timers, the file panels through the toolkit's own dialog.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFormat>
#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "alert.h"
#include "app.h"
#include "file_panel.h"
#include "memory/flags.h"
#include "shell/shell_test_support.h"
#include "prefs_window.h"
#include "program_window.h"
#include "skin_download.h"
#include "skin_window.h"
#include "state_files.h"
#include "states_window.h"
#include "state_record.h"
#include "ui/ui_home.h"
#include "vornak_engine.h"

namespace {

using Names = std::vector<std::string>;

// Acts on the modal window of type T once it is up, from the event loop
// that runs it.  Gives up after a few seconds (the test then fails on what
// did not happen, instead of hanging).
template <typename T> void when_modal(std::function<void(T *)> act) {
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        if (auto *window = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(window);
        } else if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Chooses a file in the open or save panel up next (a format too, by its
// position in the "Format:" list); replace: the file exists, and the save
// panel's question whether to replace it is answered Yes.
void choose_file(const std::string &path, int format = 0, bool replace = false) {
    when_modal<QFileDialog>([path, format, replace](QFileDialog *panel) {
        QStringList filters = panel->nameFilters();
        if (format < filters.size()) panel->selectNameFilter(filters[format]);
        panel->selectFile(QString::fromStdString(path));
        if (replace)
            when_modal<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
        static_cast<QDialog *>(panel)->accept();
    });
}

// Each control is on the window's picture: shown, inside it, and drawn (its
// area is not one flat colour).
void expect_controls_drawn(QWidget *window, std::initializer_list<QWidget *> controls) {
    QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    for (QWidget *control : controls) {
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
        QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(shot.rect().contains(area)) << control->objectName().toStdString();
        std::set<QRgb> colours;
        for (int y = area.top(); y <= area.bottom() && colours.size() < 2; y++)
            for (int x = area.left(); x <= area.right() && colours.size() < 2; x++)
                if (shot.rect().contains(x, y)) colours.insert(shot.pixel(x, y));
        EXPECT_GE(colours.size(), 2u) << control->objectName().toStdString() << " is blank";
    }
}

class WindowsUi : public UiHomeTest {
protected:
    std::vector<std::pair<std::string, std::string>> questions;
    bool answer = true;
    void SetUp() override {
        UiHomeTest::SetUp();
        alert_set_confirm_hook([this](const std::string &message, const std::string &informative) {
            questions.emplace_back(message, informative);
            return answer;
        });
    }
    void TearDown() override {
        alert_set_confirm_hook(nullptr);
        UiHomeTest::TearDown();
    }
    std::string support() const { return home + "/Vornak"; }
    static Names list_of(QListWidget *list) {
        Names names;
        for (int row = 0; row < list->count(); row++) names.push_back(list->item(row)->text().toStdString());
        return names;
    }
    // Types a name into the state-name prompt up next and presses OK (and
    // Cancel after it, for a name the prompt refuses).
    static void answer_name(const std::string &name, bool then_cancel = false) {
        when_modal<StateNameWindow>([name, then_cancel](StateNameWindow *prompt) {
            prompt->state_name->setText(QString::fromStdString(name));
            QTest::mouseClick(prompt->findChild<QPushButton *>("ok"), Qt::LeftButton);
            if (then_cancel && prompt->isVisible())
                QTest::mouseClick(prompt->findChild<QPushButton *>("cancel"), Qt::LeftButton);
        });
    }
};

// ---- Preferences ---------------------------------------------------------------------

TEST_F(WindowsUi, PreferencesApplyWhenTheWindowClosesAndSurviveARestart) {
    const std::string out = home + "/out";
    {
        VornakApp app;
        ASSERT_TRUE(app.launch());
        ASSERT_NE(menu_action(app, "File", "Preferences..."), nullptr);
        EXPECT_FALSE(eng_get_singular_matrix_error());
        EXPECT_TRUE(eng_get_auto_repeat());
        bool shown = false;
        when_modal<PreferencesWindow>([&](PreferencesWindow *w) {
            shown = true;
            EXPECT_FALSE(w->singular->isChecked());
            EXPECT_TRUE(w->auto_repeat->isChecked());
            EXPECT_EQ(w->max_height->text(), "256");
            expect_controls_drawn(w, {w->singular, w->out_of_range, w->auto_repeat, w->localized, w->print_to_text,
                                      w->text_file, w->print_to_gif, w->gif_file, w->max_height,
                                      w->findChild<QPushButton *>("browseTextFile")});
            w->singular->setChecked(true);
            w->out_of_range->setChecked(true);
            w->auto_repeat->setChecked(false);
            w->localized->setChecked(false);
            w->print_to_text->setChecked(true);
            w->print_to_gif->setChecked(true);
            w->gif_file->setText(QString::fromStdString(home + "/shots"));
            w->max_height->setText("5");
            // Browse: the panel's choice, with the format's suffix, fills the field.
            choose_file(out);
            w->findChild<QPushButton *>("browseTextFile")->click();
            EXPECT_EQ(w->text_file->text().toStdString(), out + ".txt");
            w->text_file->setText(QString::fromStdString(home + "/log"));
            w->close();
        });
        app.show_preferences();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(eng_get_singular_matrix_error());
        EXPECT_TRUE(eng_get_matrix_out_of_range_error());
        EXPECT_FALSE(eng_get_auto_repeat());
        EXPECT_FALSE(eng_get_localized_copy_paste());
        EXPECT_EQ(shell_state.print_to_text, 1);
        EXPECT_EQ(std::string(shell_state.text_file_name), home + "/log.txt");
        EXPECT_EQ(std::string(shell_state.gif_file_name), home + "/shots.gif");
        EXPECT_EQ(shell_state.gif_max_height, 16);
        EXPECT_FALSE(path_exists(out + ".txt")) << "Browse only names the file";
        app.terminate();
    }
    std::memset(&shell_state, 0, sizeof shell_state);
    eng_set_singular_matrix_error(false);
    eng_set_auto_repeat(true);
    VornakApp again;
    ASSERT_TRUE(again.launch());
    EXPECT_TRUE(eng_get_singular_matrix_error());
    EXPECT_TRUE(eng_get_matrix_out_of_range_error());
    EXPECT_FALSE(eng_get_auto_repeat());
    EXPECT_FALSE(eng_get_localized_copy_paste());
    EXPECT_EQ(std::string(shell_state.text_file_name), home + "/log.txt");
    EXPECT_EQ(shell_state.gif_max_height, 16);
    again.terminate();
    eng_set_singular_matrix_error(false);
    eng_set_matrix_out_of_range_error(false);
    eng_set_auto_repeat(true);
    eng_set_localized_copy_paste(true);
}

// ---- States ----------------------------------------------------------------------------

TEST_F(WindowsUi, StatesNewDuplicateRenameDeleteAndSwitch) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    {
        StatesWindow w(&app);
        w.reset();
        w.show();
        QApplication::processEvents();
        // The current state is listed although it was never saved.
        EXPECT_EQ(read_file(support() + "/Untitled.vnx"), "knVr");
        EXPECT_EQ(list_of(w.state_list), Names{"Untitled"});
        EXPECT_EQ(w.current->text(), "Untitled");
        EXPECT_FALSE(w.switch_to_button->isEnabled());
        EXPECT_FALSE(w.duplicate_item->isEnabled());
        w.select("Untitled");
        EXPECT_EQ(w.switch_to_button->text(), "Revert");
        EXPECT_FALSE(w.delete_item->isEnabled()) << "the current state";
        EXPECT_TRUE(w.rename_item->isEnabled());
        expect_controls_drawn(&w, {w.current, w.state_list, w.switch_to_button, w.action_button});

        answer_name("Work");
        w.new_item->trigger();
        EXPECT_EQ(read_file(support() + "/Work.vnx"), "knVr");
        // Refused names keep the prompt open.
        for (const char *bad : {"a/b", "", "WORK"}) {
            alerts.clear();
            answer_name(bad, true);
            w.new_item->trigger();
            ASSERT_EQ(alerts.size(), 1u) << bad;
            EXPECT_EQ(alerts[0], std::string(bad) == "WORK" ? "Error: That name is already in use."
                                                             : "Error: That name is not valid.");
        }
        w.select("Work");
        EXPECT_EQ(w.switch_to_button->text(), "Switch To");
        EXPECT_TRUE(w.delete_item->isEnabled());
        w.duplicate_item->trigger();
        w.select("Work");
        w.duplicate_item->trigger();
        answer_name("Work copy 7");
        w.new_item->trigger();
        w.select("Work copy 7");
        w.duplicate_item->trigger();
        EXPECT_EQ(list_of(w.state_list),
                  (Names{"Untitled", "Work", "Work copy", "Work copy 2", "Work copy 7", "Work copy 8"}));
        EXPECT_EQ(w.selected_state_name(), "Work copy 7") << "the selection survives the reload";

        // The current state is written by the engine, not copied.
        w.select("Untitled");
        w.duplicate_item->trigger();
        EXPECT_GT(read_file(support() + "/Untitled copy.vnx").size(), 4u);

        // Delete asks; the answer counts.
        w.select("Work copy 2");
        answer = false;
        w.delete_item->trigger();
        EXPECT_TRUE(path_exists(support() + "/Work copy 2.vnx"));
        answer = true;
        w.delete_item->trigger();
        EXPECT_FALSE(path_exists(support() + "/Work copy 2.vnx"));
        ASSERT_EQ(questions.size(), 2u);
        EXPECT_EQ(questions[1].first, "Delete state?");
        EXPECT_EQ(questions[1].second, "Are you sure you want to delete the state \"Work copy 2\"?");
        questions.clear();
        w.select("Untitled");
        w.do_delete();
        EXPECT_TRUE(questions.empty());
        EXPECT_TRUE(path_exists(support() + "/Untitled.vnx"));

        // Renaming the current state renames what is saved at the end.
        w.select("Untitled");
        answer_name("Main");
        w.rename_item->trigger();
        EXPECT_STREQ(shell_state.state_name, "Main");
        EXPECT_EQ(w.current->text(), "Main");
        EXPECT_FALSE(path_exists(support() + "/Untitled.vnx"));
        EXPECT_EQ(w.selected_state_name(), "");
    }
    app.terminate();
    std::memset(&shell_state, 0, sizeof shell_state);

    VornakApp again;
    ASSERT_TRUE(again.launch());
    EXPECT_STREQ(shell_state.state_name, "Main");
    // Switch To saves the current state, loads the other and closes.
    bool closed = false;
    when_modal<StatesWindow>([&](StatesWindow *w) {
        w->select("Work");
        QTest::mouseClick(w->switch_to_button, Qt::LeftButton);
        closed = !w->isVisible();
    });
    again.show_states();
    EXPECT_TRUE(closed);
    EXPECT_STREQ(shell_state.state_name, "Work");
    EXPECT_GT(read_file(support() + "/Main.vnx").size(), 4u);
    // Revert asks first.
    when_modal<StatesWindow>([&](StatesWindow *w) {
        w->select("Work");
        EXPECT_EQ(w->switch_to_button->text(), "Revert");
        w->switch_to_button->click();
    });
    again.show_states();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].first, "Revert state?");
    EXPECT_EQ(questions[0].second, "Are you sure you want to revert the state \"Work\" to the last version saved?");
    again.terminate();
}

TEST_F(WindowsUi, StatesImportExportAndNamesInAnyCase) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    const std::string outside = home + "/outside";
    mkdir(outside.c_str(), 0755);
    eng_save_state((outside + "/Old.VNX").c_str());
    const std::string old_bytes = read_file(outside + "/Old.VNX");
    ASSERT_GT(old_bytes.size(), 4u);
    StatesWindow w(&app);
    w.reset();
    w.show();
    QApplication::processEvents();

    choose_file(outside + "/Old.VNX");
    w.import_item->trigger();
    EXPECT_EQ(read_file(support() + "/Old.vnx"), old_bytes);
    EXPECT_TRUE(alerts.empty());
    choose_file(outside + "/Old.VNX");
    w.import_item->trigger();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Error: A state named \"Old\" already exists.");
    // Importing a state's own file is the same name: refused, the file kept.
    alerts.clear();
    choose_file(support() + "/Old.vnx");
    w.import_item->trigger();
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(read_file(support() + "/Old.vnx"), old_bytes);

    // A state file with its suffix in capitals, put there by hand.
    ASSERT_TRUE(states_copy_file(outside + "/Old.VNX", support() + "/Case.VNX"));
    w.update_ui(true);
    EXPECT_EQ(list_of(w.state_list), (Names{"Case", "Old", "Untitled"}));
    w.select("Case");
    w.duplicate_item->trigger();
    EXPECT_EQ(read_file(support() + "/Case copy.vnx"), old_bytes);

    // Export: a copy elsewhere, with the suffix; onto its own file refused.
    w.select("Old");
    alerts.clear();
    choose_file(outside + "/exported");
    w.export_item->trigger();
    EXPECT_EQ(read_file(outside + "/exported.vnx"), old_bytes);
    choose_file(support() + "/Old.vnx", 0, true);
    w.select("Old");
    w.export_item->trigger();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Error: State export failed.");
    EXPECT_EQ(read_file(support() + "/Old.vnx"), old_bytes);
    // "All Files" adds no suffix.
    w.select("Old");
    choose_file(outside + "/plain", 1);
    w.export_item->trigger();
    EXPECT_EQ(read_file(outside + "/plain"), old_bytes);

    // Switching to the state whose file is Case.VNX loads that file.
    alerts.clear();
    w.select("Case");
    w.switch_to();
    EXPECT_STREQ(shell_state.state_name, "Case");
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(app.state_path(), support() + "/Case.VNX");
    w.show();
    w.update_ui(true);
    w.select("Case copy");
    w.delete_item->trigger();
    EXPECT_EQ(list_of(w.state_list), (Names{"Case", "Old", "Untitled"}));
    app.terminate();
    EXPECT_FALSE(path_exists(support() + "/Case.vnx")) << "saved into the file it came from";
}

// ---- Programs --------------------------------------------------------------------------

TEST_F(WindowsUi, ExportedProgramsComeBackIdentical) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    QApplication::processEvents();
    flag_set(FLAG_PROGRAM_MODE);
    eng_paste("01 LBL \"A/B:C\"\n02 1234\n03 SIN\n04 END\n");
    eng_paste("01 LBL \"SECOND\"\n02 2\n03 +\n04 RTN\n");
    flag_clear(FLAG_PROGRAM_MODE);
    char *list = eng_program_names();
    const Names before = program_names_parse(list);
    eng_free_program_names(list);
    ASSERT_GE(before.size(), 2u);

    const std::string first = home + "/progs", second = home + "/again.raw";
    std::string proposed;
    when_modal<CheckListWindow>([&](CheckListWindow *w) {
        for (int row = 0; row < w->list->count() && row < 2; row++) w->list->item(row)->setCheckState(Qt::Checked);
        expect_controls_drawn(w, {w->list, w->findChild<QPushButton *>("ok")});
        when_modal<QFileDialog>([&](QFileDialog *panel) {
            proposed = QFileInfo(panel->selectedFiles().value(0)).fileName().toStdString();
            panel->selectFile(QString::fromStdString(first));
            static_cast<QDialog *>(panel)->accept();
        });
        w->findChild<QPushButton *>("ok")->click();
    });
    programs_export();
    EXPECT_EQ(proposed, "A_B_C");
    const std::string bytes = read_file(first + ".raw");
    ASSERT_FALSE(bytes.empty());

    // Into a cleared state, then out again: the same programs, byte for byte.
    states_create_empty(support() + "/Empty.vnx");
    app.load_state("Empty");
    list = eng_program_names();
    EXPECT_EQ(program_names_parse(list).size(), 1u) << "only the last END";
    eng_free_program_names(list);
    choose_file(first + ".raw");
    programs_import();
    list = eng_program_names();
    const Names after = program_names_parse(list);
    eng_free_program_names(list);
    EXPECT_EQ(Names(after.begin(), after.begin() + 2), Names(before.begin(), before.begin() + 2));
    when_modal<CheckListWindow>([&](CheckListWindow *w) {
        for (int row = 0; row < 2; row++) w->list->item(row)->setCheckState(Qt::Checked);
        choose_file(second);
        w->findChild<QPushButton *>("ok")->click();
    });
    programs_export();
    EXPECT_EQ(read_file(second), bytes);

    // Nothing checked: no panel, no file.
    when_modal<CheckListWindow>([](CheckListWindow *w) { w->findChild<QPushButton *>("ok")->click(); });
    programs_export();
    EXPECT_EQ(folder_files(home), (Names{"Vornak", "again.raw", "progs.raw"}));
    EXPECT_TRUE(alerts.empty());
    app.terminate();
}

// ---- Skins -----------------------------------------------------------------------------

// A web server on the loopback interface, for a bounded number of requests:
// paths map to a status and a body; a path in `held` is never answered, one
// in `stalled` gets its headers and then nothing, one in `endless` a body
// without a length that never ends (until the client closes), one in
// `declared` a Content-Length of that many bytes and then a few of them, one
// in `moved` a redirect to its address.
class SkinServer : public QObject {
public:
    std::map<std::string, std::pair<int, std::string>> pages;
    std::set<std::string> held, stalled, endless;
    std::map<std::string, qint64> declared;
    std::map<std::string, std::string> moved;
    std::vector<std::string> requests;
    std::map<std::string, qint64> sent;   // body bytes written, by path
    static constexpr size_t MAX_REQUESTS = 60;

    bool start() {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    buffers.erase(socket);
                    socket->deleteLater();
                });
            }
        });
        return server.listen(QHostAddress::LocalHost, 0);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(server.serverPort()); }

private:
    static const char *type_of(const std::string &path) {
        return path.size() > 4 && path.compare(path.size() - 4, 4, ".gif") == 0 ? "image/gif"
               : path.find(".layout") != std::string::npos                       ? "text/plain"
                                                                                  : "text/html";
    }
    void serve(QTcpSocket *socket) {
        QByteArray &buffer = buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        if (requests.size() >= MAX_REQUESTS || words.size() < 2) {
            socket->disconnectFromHost();
            return;
        }
        const std::string path = words[1].toStdString();
        requests.push_back(path);
        if (held.count(path)) return;
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(type_of(path)) + "\r\n";
        if (endless.count(path)) {
            // Filled up again whenever the client has taken most of it.
            socket->write((head + "Connection: close\r\n\r\n").c_str());
            auto more = [this, socket, path] {
                static const QByteArray chunk(256 * 1024, 'G');
                while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1024 * 1024) {
                    socket->write(chunk);
                    sent[path] += chunk.size();
                }
            };
            connect(socket, &QTcpSocket::bytesWritten, this, more);
            more();
            return;
        }
        if (moved.count(path)) {
            socket->write(("HTTP/1.1 302 Found\r\nLocation: " + moved[path] +
                           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                              .c_str());
            socket->disconnectFromHost();
            return;
        }
        if (stalled.count(path) || declared.count(path)) {
            const qint64 length = declared.count(path) ? declared[path] : 1000;
            socket->write((head + "Content-Length: " + std::to_string(length) + "\r\n\r\n").c_str());
            if (declared.count(path)) socket->write(QByteArray(1000, 'L'));
            return;   // and nothing more: the client must give up
        }
        auto page = pages.find(path);
        int status = page == pages.end() ? 404 : page->second.first;
        std::string body = page == pages.end() ? "<html>Not Found</html>" : page->second.second;
        head = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type_of(path) +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write((head + body).data(), static_cast<qint64>(head.size() + body.size()));
        sent[path] += static_cast<qint64>(body.size());
        socket->disconnectFromHost();
    }
    std::map<QTcpSocket *, QByteArray> buffers;
    QTcpServer server;   // after the buffers: its sockets end first
};

// The most a loopback TCP connection can hold in its kernel buffers: the
// receiver's largest window and the sender's largest queue.
qint64 loopback_socket_buffer_max() {
    auto largest = [](const char *file, qint64 otherwise) {
        qint64 low = 0, initial = 0, high = 0;
        std::ifstream in(file);
        return in >> low >> initial >> high ? high : otherwise;
    };
    return largest("/proc/sys/net/ipv4/tcp_rmem", 6 << 20) + largest("/proc/sys/net/ipv4/tcp_wmem", 4 << 20);
}

// Drives the Load Skins window: pages, links, downloads.
struct SkinBrowser {
    LoadSkinsWindow *w;
    // Waits until this page is shown (the start page may still be finishing).
    bool wait_for_page(const std::string &url) {
        return QTest::qWaitFor([&] { return !w->navigating() && w->page_address().toStdString() == url; }, 10000);
    }
    bool navigate(const std::string &url) {
        w->address->setText(QString::fromStdString(url));
        w->go_button->click();
        return wait_for_page(url);
    }
    // Clicks the link whose text this is, as the user would.
    bool click_link(const QString &text) {
        QTextCursor found = w->page->document()->find(text);
        if (found.isNull()) return false;
        QTextCursor middle(w->page->document());
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        w->page->ensureCursorVisible();
        const QPoint at = w->page->cursorRect(middle).center();
        QTest::mouseClick(w->page->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return true;
    }
    bool download(const std::string &url) {
        w->address->setText(QString::fromStdString(url));
        w->load();
        return QTest::qWaitFor([&] { return !w->downloading(); }, 20000);
    }
    QString text() const { return w->page->toPlainText(); }
    // The pictures on the page that are drawn, not shown as missing.
    int pictures_shown() const {
        int shown = 0;
        QTextDocument *document = w->page->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat()) continue;
                const QVariant picture =
                    document->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
                if (picture.isValid() && !picture.value<QImage>().isNull()) shown++;
            }
        return shown;
    }
};

// A download that must not install: what it says, and the support folder
// left as it was.
struct RefusedDownload {
    const char *path;
    std::string alert;
};

// Each download is refused as its case says; alerts: the test's record.
template <size_t N>
void expect_refused(SkinBrowser &browser, const std::string &base, const RefusedDownload (&cases)[N],
                    Names &alerts, const std::string &folder, const Names &files) {
    for (const RefusedDownload &c : cases) {
        alerts.clear();
        ASSERT_TRUE(browser.download(base + c.path)) << c.path;
        EXPECT_EQ(alerts, Names{c.alert}) << c.path;
        EXPECT_EQ(folder_files(folder), files) << c.path;
    }
}

TEST_F(WindowsUi, SkinsLoadFromAWebPageAndAreDeleted) {
    const std::string resources = app_resource_folder();
    const std::string gif = read_file(resources + "/compact.gif"), layout = read_file(resources + "/compact.layout");
    ASSERT_EQ(gif.compare(0, 4, "GIF8"), 0);
    SkinServer web;
    web.pages["/"] = {200, "<html><body><h1>Skins for Vornak</h1><a href='/skins/Test.gif'>Test skin</a>"
                           "</body></html>"};
    web.pages["/skins/Test.gif"] = {200, gif};
    web.pages["/skins/Test.layout"] = {200, layout};
    web.pages["/skins/Missing.layout"] = {200, layout};
    web.pages["/skins/Broken.gif"] = {500, gif};
    web.pages["/skins/Broken.layout"] = {200, layout};
    web.pages["/skins/Page.gif"] = {200, "<html>a page, not a picture</html>"};
    web.pages["/skins/Page.layout"] = {200, layout};
    for (const char *name : {"..%2F..%2Fescape", "x%00y", "%2E", "..", ""}) {
        web.pages["/skins/" + std::string(name) + ".gif"] = {200, gif};
        web.pages["/skins/" + std::string(name) + ".layout"] = {200, layout};
    }
    web.pages["/skins/Slow.layout"] = {200, layout};
    web.held.insert("/skins/Slow.gif");
    ASSERT_TRUE(web.start());

    VornakApp app;
    ASSERT_TRUE(app.launch());
    ASSERT_NE(menu_action(app, "Skin", "Load Skins..."), nullptr);
    menu_action(app, "Skin", "Load Skins...")->trigger();
    LoadSkinsWindow *w = app.load_skins_window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    SkinBrowser browser{w};
    auto navigate = [&](const std::string &url) { return browser.navigate(url); };
    auto download = [&](const std::string &url) { return browser.download(url); };
    const Names before = folder_files(support());

    ASSERT_TRUE(navigate(web.base() + "/"));
    EXPECT_FALSE(w->load_button->isEnabled()) << "the index page is not a skin";
    EXPECT_EQ(w->load_button->text(), "Load");
    EXPECT_TRUE(browser.text().contains("Test skin")) << browser.text().toStdString();
    expect_controls_drawn(w, {w->address, w->back, w->forward, w->go_button, w->load_button});

    ASSERT_TRUE(navigate(web.base() + "/skins/Test.gif"));
    EXPECT_EQ(w->address->text().toStdString(), web.base() + "/skins/Test.gif");
    EXPECT_TRUE(w->load_button->isEnabled());
    EXPECT_TRUE(w->back->isEnabled());
    ASSERT_TRUE(download(w->address->text().toStdString()));
    ASSERT_EQ(alerts, Names{"Message: Skin Loaded"});
    EXPECT_EQ(read_file(support() + "/Test.gif"), gif);
    EXPECT_EQ(read_file(support() + "/Test.layout"), layout);
    EXPECT_NE(menu_action(app, "Skin", "Test"), nullptr);
    const Names installed = folder_files(support());

    // What must not install: each leaves the folder as it was.
    const std::string failed = "Error: Loading Skin Failed: ";
    const std::string bad_picture = failed + "the picture is not a GIF picture that can be read.";
    const RefusedDownload cases[] = {
        {"/skins/Missing.gif", failed + "the server answered 404 for the picture."},
        {"/skins/Broken.layout", failed + "the server answered 500 for the picture."},
        {"/skins/Page.gif", bad_picture},
        {"/skins/..%2F..%2Fescape.gif", failed + "\"..%2F..%2Fescape\" cannot be the name of a skin's files."},
        {"/skins/x%00y.gif", failed + "\"x%00y\" cannot be the name of a skin's files."},
        {"/skins/%2E.gif", failed + "\"%2E\" cannot be the name of a skin's files."},
        {"/skins/...gif", failed + "\"..\" cannot be the name of a skin's files."},
        {"/skins/.gif", failed + "\"\" cannot be the name of a skin's files."},   // an empty name
        {"/skins/Test.png", "Error: Invalid Skin URL"},
    };
    expect_refused(browser, web.base(), cases, alerts, support(), installed);
    EXPECT_FALSE(path_exists(home + "/escape.gif"));
    EXPECT_FALSE(path_exists(home + "/escape.layout"));
    alerts.clear();
    ASSERT_TRUE(download("file://" + support() + "/Test.gif"));
    EXPECT_EQ(alerts, Names{"Error: Invalid Skin URL"});

    // Closed during a download: no files and no message.
    alerts.clear();
    w->address->setText(QString::fromStdString(web.base() + "/skins/Slow.gif"));
    w->load();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::count(web.requests.begin(), web.requests.end(), "/skins/Slow.gif") > 0; }, 10000));
    w->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->downloading(); }, 5000));
    QTest::qWait(20);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(folder_files(support()), installed);
    EXPECT_LE(web.requests.size(), SkinServer::MAX_REQUESTS);

    // Delete Skins lists the user's skins and removes the checked ones.
    Names listed;
    when_modal<CheckListWindow>([&](CheckListWindow *d) {
        listed = list_of(d->list);
        d->list->item(0)->setCheckState(Qt::Checked);
        d->findChild<QPushButton *>("ok")->click();
    });
    menu_action(app, "Skin", "Delete Skins...")->trigger();
    EXPECT_EQ(listed, Names{"Test"});
    EXPECT_EQ(folder_files(support()), before);
    app.terminate();
}

// The window as a user finds it: a page from the loopback server, a link
// to a second page (relative, with a picture of the skin on it), a link
// from there to the skin's picture, Load, and Back and Forward through the
// pages.  Run as whoever runs the tests; the next test runs it again as an
// unprivileged user when that is root.
TEST_F(WindowsUi, SkinWindowFollowsLinksAndInstallsASkin) {
    std::printf("running as uid %d\n", static_cast<int>(geteuid()));
    const std::string resources = app_resource_folder();
    const std::string gif = read_file(resources + "/compact.gif"), layout = read_file(resources + "/compact.layout");
    SkinServer web;
    web.pages["/"] = {200, "<html><body><h1>Skins</h1><p><a href='more/list.html'>More skins</a></p></body></html>"};
    web.pages["/more/list.html"] = {200, "<html><body><p><img src='../skins/Two%20Words.gif'></p>"
                                         "<p><a href='/skins/Two%20Words.gif'>Two Words</a></p>"
                                         "<p><a href='file:///etc/passwd'>Local file</a></p></body></html>"};
    web.pages["/skins/Two%20Words.gif"] = {200, gif};
    web.pages["/skins/Two%20Words.layout"] = {200, layout};
    ASSERT_TRUE(web.start());

    VornakApp app;
    ASSERT_TRUE(app.launch());
    trigger(app, "Skin", "Load Skins...");
    LoadSkinsWindow *w = app.load_skins_window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    w->stall_ms = 5000;
    SkinBrowser browser{w};
    const std::string first = web.base() + "/", second = web.base() + "/more/list.html",
                      skin = web.base() + "/skins/Two%20Words.gif";

    ASSERT_TRUE(browser.navigate(first));
    EXPECT_TRUE(browser.text().contains("Skins")) << browser.text().toStdString();
    EXPECT_FALSE(w->load_button->isEnabled());
    ASSERT_TRUE(browser.click_link("More skins"));
    ASSERT_TRUE(browser.wait_for_page(second)) << w->page_address().toStdString();
    EXPECT_EQ(w->address->text().toStdString(), second);
    EXPECT_TRUE(browser.text().contains("Two Words")) << browser.text().toStdString();
    EXPECT_TRUE(w->back->isEnabled());
    EXPECT_FALSE(w->forward->isEnabled());
    // The picture on the page comes from the server too, resolved against
    // the page's address.
    const QUrl picture(QString::fromStdString(skin));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w->page->document()->resource(QTextDocument::ImageResource, picture).isValid(); }, 10000));
    EXPECT_EQ(browser.pictures_shown(), 1);

    // A link to a local file is not followed.
    ASSERT_TRUE(browser.click_link("Local file"));
    QApplication::processEvents();
    EXPECT_TRUE(browser.wait_for_page("file:///etc/passwd"));
    EXPECT_FALSE(browser.text().contains("root:")) << browser.text().toStdString();
    w->go_back();
    ASSERT_TRUE(browser.wait_for_page(second));

    ASSERT_TRUE(browser.click_link("Two Words"));
    ASSERT_TRUE(browser.wait_for_page(skin));
    EXPECT_EQ(browser.pictures_shown(), 1) << "the skin's picture is shown";
    EXPECT_TRUE(w->load_button->isEnabled());
    EXPECT_EQ(w->load_button->text(), "Load");
    w->load_button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->downloading(); }, 10000));
    EXPECT_EQ(alerts, Names{"Message: Skin Loaded"});
    EXPECT_EQ(read_file(support() + "/Two Words.gif"), gif);
    EXPECT_EQ(read_file(support() + "/Two Words.layout"), layout);
    EXPECT_NE(menu_action(app, "Skin", "Two Words"), nullptr);
    for (const std::string &path : web.requests) EXPECT_TRUE(web.pages.count(path)) << "asked for " << path;

    w->go_back();
    ASSERT_TRUE(browser.wait_for_page(second));
    w->go_back();
    ASSERT_TRUE(browser.wait_for_page(first));
    EXPECT_TRUE(w->back->isEnabled()) << "the start page is behind it";
    w->go_forward();
    ASSERT_TRUE(browser.wait_for_page(second));
    EXPECT_TRUE(w->forward->isEnabled());
    app.terminate();
}

// The same as an unprivileged user: this program again, dropped to user
// 65534, running only that test.  CI runs as root, so both are tried there.
TEST_F(WindowsUi, SkinWindowWorksTheSameForAnUnprivilegedUser) {
    if (geteuid() != 0) GTEST_SKIP() << "not root: the test above already ran unprivileged";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
        execl("/proc/self/exe", "vornak_ui_tests", "--gtest_filter=WindowsUi.SkinWindowFollowsLinksAndInstallsASkin",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    close(out[1]);
    std::string output;
    char chunk[4096];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) output.append(chunk, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("running as uid 65534"), std::string::npos) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// What a server can do to a download or a page, and what the window says:
// a body without end, a length past the bound, a server that stops, a
// picture that does not decode.  Nothing is installed and no temporary file
// is left; leftovers of an earlier run are gone at start.
TEST_F(WindowsUi, SkinDownloadsAreBoundedAndSayWhyTheyFail) {
    const std::string resources = app_resource_folder();
    const std::string gif = read_file(resources + "/compact.gif"), layout = read_file(resources + "/compact.layout");
    std::mt19937 random(49);
    std::string noise = "GIF89a";
    for (int i = 0; i < 100000; i++) noise.push_back(static_cast<char>(random() & 0xff));
    SkinServer web;
    for (const char *name : {"Huge", "Declared", "Stall", "Noise"}) {
        web.pages["/skins/" + std::string(name) + ".gif"] = {200, gif};
        web.pages["/skins/" + std::string(name) + ".layout"] = {200, layout};
    }
    web.endless.insert("/skins/Huge.gif");
    web.declared["/skins/Declared.layout"] = 3'000'000'000;
    web.stalled.insert("/skins/Stall.gif");
    web.pages["/skins/Noise.gif"] = {200, noise};
    web.endless.insert("/endless.html");
    web.moved["/to-file.html"] = "file:///etc/passwd";
    web.moved["/moved.html"] = "/skins/Huge.layout";
    web.stalled.insert("/stalled.html");
    ASSERT_TRUE(web.start());

    ASSERT_EQ(mkdir(support().c_str(), 0755), 0);
    for (const char *leftover : {SKIN_TEMP_GIF, SKIN_TEMP_LAYOUT})
        std::ofstream(support() + "/" + leftover) << std::string(1000, 'x');
    VornakApp app;
    ASSERT_TRUE(app.launch());
    EXPECT_FALSE(path_exists(support() + "/" + SKIN_TEMP_GIF));
    EXPECT_FALSE(path_exists(support() + "/" + SKIN_TEMP_LAYOUT));
    trigger(app, "Skin", "Load Skins...");
    LoadSkinsWindow *w = app.load_skins_window();
    ASSERT_NE(w, nullptr);
    // Short, to keep the test quick, but long enough that a loaded machine
    // does not pause a flowing transfer for as long.
    w->stall_ms = 1500;
    SkinBrowser browser{w};
    const Names before = folder_files(support());

    const std::string failed = "Error: Loading Skin Failed: ";
    const RefusedDownload cases[] = {
        {"/skins/Huge.gif", failed + "the picture is larger than 16 MB."},
        {"/skins/Declared.gif", failed + "the layout is larger than 16 MB."},
        {"/skins/Stall.layout", failed + "the server stopped sending the picture."},
        {"/skins/Noise.gif", failed + "the picture is not a GIF picture that can be read."},
    };
    expect_refused(browser, web.base(), cases, alerts, support(), before);
    // The endless body was given up near the bound.  Beyond what was read,
    // the server's queue, the toolkit's read buffer and the kernel's socket
    // buffers on both ends hold bytes; the last two may grow to the
    // system's TCP maximums on loopback (32 MB on some machines).
    const qint64 in_flight = loopback_socket_buffer_max() + (4 << 20);
    EXPECT_GT(web.sent["/skins/Huge.gif"], SKIN_DOWNLOAD_MAX_BYTES);
    EXPECT_LT(web.sent["/skins/Huge.gif"], SKIN_DOWNLOAD_MAX_BYTES + in_flight) << "allowed in flight: " << in_flight;

    // Pages are bounded the same way, and say so in the view.
    struct PageCase {
        const char *path, *says;
    } pages[] = {
        {"/endless.html", "The page could not be loaded: the page is larger than 4 MB."},
        {"/stalled.html", "The page could not be loaded: the server stopped sending it."},
        // Not followed to a local file (the toolkit leaves it as the answer).
        {"/to-file.html", "The page could not be loaded: the server answered 302."},
    };
    alerts.clear();
    for (const PageCase &c : pages) {
        ASSERT_TRUE(browser.navigate(web.base() + c.path)) << c.path;
        EXPECT_EQ(browser.text().toStdString(), c.says);
    }
    EXPECT_EQ(alerts, Names{}) << "a page's failure is shown in the view";
    // A redirect within the web is followed, and the address shows where it led.
    w->address->setText(QString::fromStdString(web.base() + "/moved.html"));
    w->go();
    ASSERT_TRUE(browser.wait_for_page(web.base() + "/skins/Huge.layout"));
    EXPECT_TRUE(browser.text().startsWith("# Vornak skin")) << browser.text().toStdString();
    app.terminate();
}

}  // namespace
