// The running application as a user meets it, under Qt's offscreen
// platform: a fresh support folder, clicks on the skin's keys, the display
// read back from the engine's bitmap and from a screenshot, quit and start
// again.
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QImage>
#include <QLockFile>
#include <QMainWindow>
#include <QTest>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "alert.h"
#include "app.h"
#include "calc_input.h"
#include "calc_view.h"
#include "display/disp_bitmap.h"
#include "display/menu_keys.h"
#include "display/screen_reader.h"
#include "printout.h"
#include "skin_layout.h"
#include "skin_view.h"
#include "state_record.h"
#include "ui/ui_home.h"
#include "vornak_engine.h"
#include "window_size.h"

namespace {

off_t file_size(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Each test gets its own XDG_DATA_HOME and records the alerts it raises.
class AppUi : public UiHomeTest {
protected:
    // The rows of the engine's display that hold text.
    static std::vector<std::string> display_rows() {
        std::vector<std::string> rows;
        for (int row = 0; row < disp_screen().rows; row++) rows.push_back(screen_row_text(row));
        return rows;
    }

    static bool shows(const std::string &text) {
        for (const std::string &row : display_rows())
            if (row.find(text) != std::string::npos) return true;
        return false;
    }
};

constexpr int KEY_PLUS = KEY_ADD;

std::string read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A settings record in the support folder under home.
void write_record(const std::string &home, const ShellState &state) {
    mkdir((home + "/Vornak").c_str(), 0755);
    uint8_t bytes[16 + SHELL_STATE_LENGTH];
    prefs_encode(state, bytes);
    std::ofstream(home + "/Vornak/state", std::ios::binary).write(reinterpret_cast<char *>(bytes), sizeof bytes);
}

ShellState plain_record() {
    ShellState s{};
    s.gif_max_height = 256;
    std::snprintf(s.state_name, sizeof s.state_name, "%s", "Untitled");
    s.auto_repeat = true;
    s.localized_copy_paste = true;
    return s;
}

void type_keys(VornakApp &app, std::initializer_list<Qt::Key> keys) {
    for (Qt::Key key : keys) QTest::keyClick(app.view(), key);
    QApplication::processEvents();
}

TEST_F(AppUi, StartClickComputeQuitAndStartAgain) {
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    std::string state_file;
    {
        VornakApp app;
        app.launch();
        QApplication::processEvents();
        ASSERT_NE(app.view(), nullptr);
        EXPECT_EQ(app.window()->windowTitle().toStdString(), "Vornak Decimal");
        // A first start takes the skin's size and remembers it.
        EXPECT_EQ(app.view()->width(), skin_layout.skin.width);
        EXPECT_EQ(app.view()->height(), skin_layout.skin.height);
        EXPECT_EQ(shell_state.main_width, skin_layout.skin.width);
        EXPECT_STREQ(shell_state.state_name, "Untitled");
        struct stat st;
        EXPECT_EQ(stat((home + "/Vornak/keymap.txt").c_str(), &st), 0) << "the keymap is copied on first start";

        click_key(app, KEY_1);
        click_key(app, KEY_ENTER);
        click_key(app, KEY_2);
        click_key(app, KEY_PLUS);
        EXPECT_TRUE(shows("3")) << testing::PrintToString(display_rows());

        // What the view holds is what the engine drew.
        int differences = 0;
        for (int y = 0; y < disp_screen().height; y++)
            for (int x = 0; x < disp_screen().width; x++)
                if (skin_display_pixel(x, y) != disp_get_pixel(x, y)) differences++;
        EXPECT_EQ(differences, 0);

        // The screenshot shows the display's dark pixels in the foreground colour.
        QImage shot = app.view()->grab().toImage();
        const char *out = std::getenv("VORNAK_UI_SCREENSHOT");
        std::string png = out != nullptr ? out : home + "/screenshot.png";
        EXPECT_TRUE(shot.save(QString::fromStdString(png)));
        const SkinLayout &l = skin_layout;
        QColor fg((l.display_fg >> 16) & 255, (l.display_fg >> 8) & 255, l.display_fg & 255);
        QColor bg((l.display_bg >> 16) & 255, (l.display_bg >> 8) & 255, l.display_bg & 255);
        int checked = 0, wrong = 0;
        for (int y = 0; y < disp_screen().height; y++)
            for (int x = 0; x < disp_screen().width; x++) {
                QPoint at = app.view()->widget_point(l.display_x + (x + 0.5) * l.display_xscale,
                                                     l.display_y + (disp_screen().height - y - 0.5) * l.display_yscale);
                QColor seen = shot.pixelColor(at);
                QColor want = disp_get_pixel(x, y) ? fg : bg;
                checked++;
                if (seen.rgb() != want.rgb()) wrong++;
            }
        EXPECT_GT(checked, 0);
        EXPECT_EQ(wrong, 0);

        state_file = app.state_path();
        app.terminate();
    }
    EXPECT_GE(file_size(home + "/Vornak/state"), 16 + SHELL_STATE_LENGTH);
    ASSERT_GT(file_size(state_file), 0) << "the state is saved at quit";
    EXPECT_TRUE(alerts.empty()) << testing::PrintToString(alerts);

    VornakApp again;
    again.launch();
    QApplication::processEvents();
    EXPECT_EQ(again.view()->width(), shell_state.main_width);
    EXPECT_TRUE(shows("3")) << testing::PrintToString(display_rows());
    again.terminate();
}

TEST_F(AppUi, TypedKeysGoThroughTheKeymap) {
    VornakApp app;
    app.launch();
    QApplication::processEvents();
    QTest::keyClick(app.view(), Qt::Key_4);
    QTest::keyClick(app.view(), Qt::Key_Return);
    QTest::keyClick(app.view(), Qt::Key_5);
    QTest::keyClick(app.view(), Qt::Key_Asterisk);
    QApplication::processEvents();
    EXPECT_TRUE(shows("20")) << testing::PrintToString(display_rows());
    app.terminate();
}

TEST_F(AppUi, ClickedKeyIsHighlightedWhileHeld) {
    VornakApp app;
    app.launch();
    int index = skin_find_key_index(KEY_1);
    const SkinRect &r = skin_layout.keys[static_cast<size_t>(index)].sensitive;
    QPoint at = app.view()->widget_point(r.x + r.width / 2.0, r.y + r.height / 2.0);
    QTest::mousePress(app.view(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(skin_active_key, index);
    EXPECT_EQ(input_state.current_key, KEY_1);
    QTest::mouseRelease(app.view(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(skin_active_key, -1);
    EXPECT_EQ(input_state.current_key, 0);
    app.terminate();
}

TEST_F(AppUi, EngineMessagesGoThroughTheOneAlert) {
    VornakApp app;
    app.launch();
    host_show_message("Hello");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Core: Hello");
    app.terminate();
}

TEST_F(AppUi, TimersWaitWhileAModalLoopRuns) {
    VornakApp app;
    app.launch();
    int fired = 0;
    alert_set_hook([&](const std::string &, const std::string &) {
        // Inside the alert: a timeout3 due now must not reach the engine.
        app.set_timeout3(0);
        QTest::qWait(30);
        fired = timeout3_pending ? 0 : 1;
    });
    host_show_message("modal");
    EXPECT_EQ(fired, 0) << "timeout3 ran inside the modal loop";
    QTest::qWait(30);
    EXPECT_FALSE(timeout3_pending) << "timeout3 runs once the loop has ended";
    app.terminate();
}

TEST_F(AppUi, TermSignalRunsTheQuitStepsAndTheStackIsThereAgain) {
    {
        VornakApp app;
        ASSERT_TRUE(app.launch());
        QApplication::processEvents();
        type_keys(app, {Qt::Key_7, Qt::Key_Return, Qt::Key_8});
        // What a logout or `kill` sends; the handler only wakes the loop.
        raise(SIGTERM);
        EXPECT_FALSE(shows("Memory")) << "nothing happens inside the handler";
        for (int i = 0; i < 20 && file_size(home + "/Vornak/state") < 0; i++) QTest::qWait(5);
        EXPECT_GE(file_size(home + "/Vornak/state"), 16 + SHELL_STATE_LENGTH);
        EXPECT_GT(file_size(app.state_path()), 0);
    }
    VornakApp again;
    ASSERT_TRUE(again.launch());
    QApplication::processEvents();
    std::vector<std::string> rows = display_rows();
    ASSERT_GE(rows.size(), 2u);
    // Y holds 7, X the 8 still being typed.
    EXPECT_NE(rows[rows.size() - 2].find("7.0000"), std::string::npos) << testing::PrintToString(rows);
    EXPECT_NE(rows[rows.size() - 1].find('8'), std::string::npos) << testing::PrintToString(rows);
    again.terminate();
    EXPECT_TRUE(alerts.empty()) << testing::PrintToString(alerts);
}

TEST_F(AppUi, TermSignalDuringAMessageWaitsForTheEngineCall) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    bool written_inside = true;
    alert_set_hook([&](const std::string &, const std::string &) {
        // The message is shown from inside an engine call.
        raise(SIGTERM);
        QTest::qWait(30);
        written_inside = file_size(home + "/Vornak/state") >= 0;
    });
    host_show_message("modal");
    EXPECT_FALSE(written_inside) << "the quit steps ran inside the engine call";
    for (int i = 0; i < 20 && file_size(home + "/Vornak/state") < 0; i++) QTest::qWait(5);
    EXPECT_GE(file_size(home + "/Vornak/state"), 16 + SHELL_STATE_LENGTH);
}

TEST_F(AppUi, TermSignalClosesAnOpenMessageBox) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    alert_set_hook(nullptr);   // the real box this time
    std::thread later([] {
        usleep(300000);
        kill(getpid(), SIGTERM);
    });
    host_show_message("waiting for OK");   // returns once the signal closed it
    later.join();
    for (int i = 0; i < 20 && file_size(home + "/Vornak/state") < 0; i++) QTest::qWait(5);
    EXPECT_GE(file_size(home + "/Vornak/state"), 16 + SHELL_STATE_LENGTH);
}

TEST_F(AppUi, HangupToo) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    raise(SIGHUP);
    for (int i = 0; i < 20 && file_size(home + "/Vornak/state") < 0; i++) QTest::qWait(5);
    EXPECT_GE(file_size(home + "/Vornak/state"), 16 + SHELL_STATE_LENGTH);
}

// Whether process pid has a handler for SIGTERM (its "SigCgt" mask).
bool catches_term(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// The program itself, offscreen, with the test's support folder; as the
// unprivileged user 65534 when asked and run as root.  Returns once it has
// its SIGTERM handler.
pid_t start_program(bool unprivileged, const char *program = VORNAK_APP_PROGRAM) {
    pid_t child = fork();
    if (child == 0) {
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    for (int i = 0; child > 0 && i < 3000 && !catches_term(child); i++) usleep(10000);
    return child;
}

// Sends SIGTERM and waits up to 30 s: the wait status, or -1 when the
// program had to be killed.
int end_with_term(pid_t child) {
    kill(child, SIGTERM);
    int status = -1;
    for (int i = 0; i < 3000 && waitpid(child, &status, WNOHANG) == 0; i++) usleep(10000);
    if (status == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return status;
}

// The program itself, ended with kill -TERM once it runs: it exits normally
// and has written its record and its state.  The signal may come before the
// event loop runs and must still end the run the same way.
TEST_F(AppUi, TheProgramEndedWithTermSavesItsState) {
    pid_t child = start_program(false);
    ASSERT_GT(child, 0);
    int status = end_with_term(child);
    ASSERT_NE(status, -1) << "the program did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GE(file_size(home + "/Vornak/state"), 16 + SHELL_STATE_LENGTH);
    EXPECT_GT(file_size(home + "/Vornak/Untitled.vnx"), 0);
    EXPECT_LT(file_size(home + "/Vornak/lock"), 0) << "the lock is given back at the end";
}

// The two programs, one after the other on one support folder: each takes
// over the other's settings record, print-out, keymap and skin, and reads
// the other's state file.
TEST_F(AppUi, DecimalAndBinaryProgramsShareTheSupportFolder) {
    ShellState record = plain_record();
    std::snprintf(record.skin_name, sizeof record.skin_name, "%s", "compact");
    std::snprintf(record.gif_file_name, sizeof record.gif_file_name, "%s", "/tmp/shared-print");
    record.gif_max_height = 512;
    record.singular_matrix_error = true;
    record.auto_repeat = false;
    write_record(home, record);
    const std::string folder = home + "/Vornak";
    std::ofstream(folder + "/keymap.txt") << "# the user's own\nCtrl+Q: 36\n";
    const std::string keymap = read_bytes(folder + "/keymap.txt");
    {
        // two dot rows of print-out and no text history
        std::ofstream out(folder + "/print", std::ios::binary);
        const int32_t head[1] = {2}, tail[2] = {0, 0};
        out.write(reinterpret_cast<const char *>(head), sizeof head);
        out << std::string(2 * PRINTOUT_ROW_BYTES, '\x55');
        out.write(reinterpret_cast<const char *>(tail), sizeof tail);
    }
    const std::string print = read_bytes(folder + "/print");
    for (const char *program : {VORNAK_APP_PROGRAM, VORNAK_BINARY_PROGRAM, VORNAK_APP_PROGRAM}) {
        SCOPED_TRACE(program);
        pid_t child = start_program(false, program);
        ASSERT_GT(child, 0);
        int status = end_with_term(child);
        ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::FILE *f = std::fopen((folder + "/state").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        shell_state = ShellState{};
        EXPECT_TRUE(prefs_read_state_file(f));
        std::fclose(f);
        EXPECT_STREQ(shell_state.skin_name, "compact");
        EXPECT_STREQ(shell_state.gif_file_name, "/tmp/shared-print");
        EXPECT_EQ(shell_state.gif_max_height, 512);
        EXPECT_TRUE(shell_state.singular_matrix_error);
        EXPECT_FALSE(shell_state.auto_repeat);
        EXPECT_EQ(read_bytes(folder + "/keymap.txt"), keymap);
        EXPECT_EQ(read_bytes(folder + "/print"), print);
        EXPECT_GT(file_size(folder + "/Untitled.vnx"), 0);
        EXPECT_LT(file_size(folder + "/Untitled.vnx.corrupt"), 0) << "the other program's state was refused";
    }
}

// A support folder where no lock can be made is no second instance: the
// program starts (run as an unprivileged user, since root writes anywhere).
TEST_F(AppUi, ReadOnlySupportFolderIsNotTakenForASecondInstance) {
    const std::string folder = home + "/Vornak";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(home.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    pid_t child = start_program(true);
    ASSERT_GT(child, 0);
    // Its state cannot be saved there: the message about that must not wait
    // for an OK that nobody will press after a kill.
    int status = end_with_term(child);
    chmod(folder.c_str(), 0755);
    ASSERT_NE(status, -1) << "the program did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it said it was already running";
    EXPECT_LT(file_size(folder + "/lock"), 0);
}

// A quit while a sound is still loading: the sound library's exit handler
// would wait for the loader for ever.  The sounds here are pipes that
// nobody writes, so the loader stays busy for the whole run.
TEST_F(AppUi, TermSignalWhileTheSoundsLoadEndsTheProgram) {
    const std::string program = VORNAK_APP_PROGRAM;
    const std::string shipped = program.substr(0, program.rfind('/')) + "/resources";
    const std::string resources = home + "/resources";
    ASSERT_EQ(mkdir(resources.c_str(), 0755), 0);
    for (const QString &name : QDir(QString::fromStdString(shipped)).entryList(QDir::Files)) {
        const std::string file = name.toStdString(), made = resources + "/" + file;
        if (name.endsWith(".wav")) ASSERT_EQ(mkfifo(made.c_str(), 0644), 0);
        else ASSERT_EQ(symlink((shipped + "/" + file).c_str(), made.c_str()), 0);
    }
    setenv("VORNAK_RESOURCES", resources.c_str(), 1);
    pid_t child = start_program(false);
    unsetenv("VORNAK_RESOURCES");
    ASSERT_GT(child, 0);
    // A writer opens only once the loader is reading; it then keeps it waiting.
    int writer = -1;
    for (int i = 0; i < 3000 && writer < 0; i++) {
        writer = open((resources + "/tone0.wav").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) usleep(10000);
    }
    EXPECT_GE(writer, 0) << "the sounds were never loaded";
    int status = end_with_term(child);
    if (writer >= 0) close(writer);
    ASSERT_NE(status, -1) << "the program did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GE(file_size(home + "/Vornak/state"), 16 + SHELL_STATE_LENGTH);
}

TEST_F(AppUi, SecondInstanceSaysSoAndWritesNothing) {
    ShellState record = plain_record();
    std::snprintf(record.skin_name, sizeof record.skin_name, "%s", "Other");
    write_record(home, record);
    const std::string before = read_bytes(home + "/Vornak/state");
    // The first instance holds the folder.
    QLockFile first(QString::fromStdString(home + "/Vornak/lock"));
    ASSERT_TRUE(first.tryLock(0));
    {
        VornakApp app;
        EXPECT_FALSE(app.launch());
        app.terminate();
    }
    EXPECT_EQ(alerts, (std::vector<std::string>{"Error: The calculator is already running."}));
    EXPECT_EQ(read_bytes(home + "/Vornak/state"), before);
    EXPECT_LT(file_size(home + "/Vornak/Untitled.vnx"), 0);
    first.unlock();

    // Once it is gone, the next one starts.
    alerts.clear();
    VornakApp app;
    EXPECT_TRUE(app.launch());
    app.terminate();
    EXPECT_TRUE(alerts.empty()) << testing::PrintToString(alerts);
}

TEST_F(AppUi, WithoutASupportFolderTheKeysWorkAndTheUserIsToldOnce) {
    // The folder's parent is a file: the folder cannot be made.
    std::ofstream(home + "/file") << "x";
    setenv("XDG_DATA_HOME", (home + "/file").c_str(), 1);
    VornakApp app;
    ASSERT_TRUE(app.launch());
    QApplication::processEvents();
    type_keys(app, {Qt::Key_4, Qt::Key_Return, Qt::Key_5, Qt::Key_Asterisk});
    EXPECT_TRUE(shows("20")) << testing::PrintToString(display_rows());
    ASSERT_EQ(alerts.size(), 1u) << testing::PrintToString(alerts);
    EXPECT_EQ(alerts[0], "Error: The folder \"" + home +
                             "/file/Vornak\" cannot be created: the calculator's state cannot be saved in this session.");
    app.terminate();
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(AppUi, AHeldKeyIsReleasedWhenTheKeyboardGoesElsewhere) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    QApplication::processEvents();
    const QEvent::Type kinds[] = {QEvent::FocusOut, QEvent::ActivationChange};
    for (QEvent::Type kind : kinds) {
        SCOPED_TRACE(kind);
        QTest::keyPress(app.view(), Qt::Key_4);
        ASSERT_NE(input_state.current_key, 0);
        if (kind == QEvent::FocusOut) {
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(app.view(), &out);
        } else {
            QEvent change(QEvent::ActivationChange);
            QApplication::sendEvent(app.view(), &change);
        }
        EXPECT_EQ(input_state.current_key, 0) << "the key stays down";
        EXPECT_EQ(skin_active_key, -1);
        // The late key-up finds nothing to release.
        QTest::keyRelease(app.view(), Qt::Key_4);
        EXPECT_EQ(input_state.current_key, 0);
    }
    app.terminate();
}

TEST_F(AppUi, ArrowsAndDeletePressTheMenuKeyWithTheirLabel) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    QApplication::processEvents();
    menu_reset_key_kinds();
    const char left[] = {16}, del[] = "DEL", right[] = {15, '>'};
    menu_draw_key(2, false, false, left, 1, false);
    menu_draw_key(4, false, false, right, 2, false);
    menu_draw_key(5, false, false, del, 3, false);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int menu_key;
    } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, 3},
        {Qt::Key_Right, Qt::ShiftModifier, 5},
        {Qt::Key_Delete, Qt::NoModifier, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.menu_key);
        QTest::keyPress(app.view(), c.key, c.modifiers);
        EXPECT_EQ(input_state.current_key, c.menu_key);
        input_release_held();
        menu_reset_key_kinds();
        menu_draw_key(2, false, false, left, 1, false);
        menu_draw_key(4, false, false, right, 2, false);
        menu_draw_key(5, false, false, del, 3, false);
    }
    app.terminate();
}

TEST_F(AppUi, RecordSettingsReachTheEngine) {
    ShellState record = plain_record();
    record.singular_matrix_error = true;
    record.matrix_out_of_range_error = true;
    record.auto_repeat = false;
    write_record(home, record);
    {
        VornakApp app;
        ASSERT_TRUE(app.launch());
        EXPECT_TRUE(eng_get_singular_matrix_error());
        EXPECT_TRUE(eng_get_matrix_out_of_range_error());
        EXPECT_FALSE(eng_get_auto_repeat());
        // Changed while running, they are what the record keeps.
        eng_set_matrix_out_of_range_error(false);
        app.terminate();
    }
    std::string bytes = read_bytes(home + "/Vornak/state");
    ASSERT_EQ(bytes.size(), 16u + SHELL_STATE_LENGTH);
    EXPECT_EQ(bytes[16 + 1060], 1);
    EXPECT_EQ(bytes[16 + 1061], 0);
    EXPECT_EQ(bytes[16 + 1062], 0);
    eng_set_singular_matrix_error(false);
    eng_set_matrix_out_of_range_error(false);
    eng_set_auto_repeat(true);
}

TEST_F(AppUi, StoredWindowSizeIsBounded) {
    ShellState record = plain_record();
    record.main_width = 2147483647;
    record.main_height = 2147483647;
    write_record(home, record);
    VornakApp app;
    ASSERT_TRUE(app.launch());
    QApplication::processEvents();
    EXPECT_LE(app.view()->width(), WINDOW_SIZE_MAX);
    EXPECT_LE(app.view()->height(), WINDOW_SIZE_MAX);
    EXPECT_EQ(shell_state.main_height, WINDOW_SIZE_MAX);
    EXPECT_EQ(shell_state.main_width, WINDOW_SIZE_MAX * skin_layout.skin.width / skin_layout.skin.height);
    app.terminate();
}

TEST_F(AppUi, ResizingKeepsTheSkinsProportions) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    QApplication::processEvents();
    const double skin_ratio = static_cast<double>(skin_layout.skin.width) / skin_layout.skin.height;
    const QSize frame = app.window()->size() - app.view()->size();
    app.window()->resize(2 * skin_layout.skin.width + frame.width(), skin_layout.skin.height + frame.height());
    for (int i = 0; i < 10; i++) QTest::qWait(5);
    // The window follows in proportion...
    EXPECT_NEAR(static_cast<double>(app.view()->width()) / app.view()->height(), skin_ratio, 0.01)
        << app.view()->width() << " x " << app.view()->height();
    // ...and whatever size the view has, the skin is drawn unstretched.
    app.view()->resize(3 * skin_layout.skin.width, skin_layout.skin.height);
    QPoint top_left = app.view()->widget_point(0, skin_layout.skin.height);
    QPoint bottom_right = app.view()->widget_point(skin_layout.skin.width, 0);
    const double drawn_ratio = static_cast<double>(bottom_right.x() - top_left.x()) / (bottom_right.y() - top_left.y());
    EXPECT_NEAR(drawn_ratio, skin_ratio, 0.01);
    // A click still finds the key under it.
    int index = skin_find_key_index(KEY_1);
    const SkinRect &r = skin_layout.keys[static_cast<size_t>(index)].sensitive;
    QPoint at = app.view()->widget_point(r.x + r.width / 2.0, r.y + r.height / 2.0);
    QTest::mousePress(app.view(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(input_state.current_key, KEY_1);
    QTest::mouseRelease(app.view(), Qt::LeftButton, Qt::NoModifier, at);
    app.terminate();
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// What the test's environment may not pass on: Qt's own libraries are not
// instrumented (their leaks at exit are not ours).
extern "C" const char *__asan_default_options() {
    return "detect_leaks=0:abort_on_error=1";
}
#endif

int main(int argc, char **argv) {
    // No display is needed or wanted: CI has none.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // A hung event loop fails the test instead of blocking the run.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(90), [&] { return finished; })) {
            std::fprintf(stderr, "watchdog: the UI test hung\n");
            std::_Exit(1);
        }
    });
    int result = RUN_ALL_TESTS();
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    done.notify_all();
    watchdog.join();
    // The sound library's exit handler may hang on a sound still loading.
    app_end_process(result);
}
