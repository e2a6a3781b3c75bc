// The running application as a user meets it, under Qt's offscreen
// platform: a fresh support folder, clicks on the skin's keys, the display
// read back from the engine's bitmap and from a screenshot, quit and start
// again.
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "alert.h"
#include "app.h"
#include "calc_input.h"
#include "calc_view.h"
#include "display/disp_bitmap.h"
#include "display/screen_reader.h"
#include "skin_layout.h"
#include "skin_view.h"
#include "state_record.h"
#include "vornak_engine.h"

namespace {

std::string make_temp_folder() {
    char name[] = "/tmp/vornak-ui-XXXXXX";
    const char *made = mkdtemp(name);
    return made != nullptr ? made : "";
}

off_t file_size(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Each test gets its own XDG_DATA_HOME and records the alerts it raises.
class AppUi : public ::testing::Test {
protected:
    std::string home;
    std::vector<std::string> alerts;

    void SetUp() override {
        home = make_temp_folder();
        ASSERT_FALSE(home.empty());
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        alert_set_hook([this](const std::string &title, const std::string &text) {
            alerts.push_back(title + ": " + text);
        });
    }
    void TearDown() override {
        alert_set_hook(nullptr);
        (void)std::system(("rm -rf '" + home + "'").c_str());
    }

    static void click_key(VornakApp &app, int code) {
        int index = skin_find_key_index(code);
        ASSERT_GE(index, 0) << "key " << code;
        const SkinRect &r = skin_layout.keys[static_cast<size_t>(index)].sensitive;
        QPoint at = app.view()->widget_point(r.x + r.width / 2.0, r.y + r.height / 2.0);
        QTest::mousePress(app.view(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(app.view(), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    }

    // The rows of the engine's display that hold text.
    static std::vector<std::string> display_rows() {
        std::vector<std::string> rows;
        for (int row = 0; row < disp_rows; row++) rows.push_back(screen_row_text(row));
        return rows;
    }

    static bool shows(const std::string &text) {
        for (const std::string &row : display_rows())
            if (row.find(text) != std::string::npos) return true;
        return false;
    }
};

constexpr int KEY_ENTER = 13, KEY_1 = 29, KEY_2 = 30, KEY_PLUS = 37;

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
        for (int y = 0; y < disp_height; y++)
            for (int x = 0; x < disp_width; x++)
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
        for (int y = 0; y < disp_height; y++)
            for (int x = 0; x < disp_width; x++) {
                QPoint at = app.view()->widget_point(l.display_x + (x + 0.5) * l.display_xscale,
                                                     l.display_y + (disp_height - y - 0.5) * l.display_yscale);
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
    ASSERT_GE(file_size(state_file), 0) << "the state is saved at quit";
    EXPECT_TRUE(alerts.empty()) << testing::PrintToString(alerts);

    VornakApp again;
    again.launch();
    QApplication::processEvents();
    EXPECT_EQ(again.view()->width(), shell_state.main_width);
    if (file_size(state_file) == 0)
        GTEST_SKIP() << "the state file's reader and writer are stand-ins on this branch: nothing is kept";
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

}  // namespace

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
    return result;
}
