// The print-out window and the menus of the running application, under
// Qt's offscreen platform with a fresh support folder: printing fills the
// window, Copy and Paste go through the system clipboard, the Skin menu
// switches skins, the print-out survives a restart.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QImageReader>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "alert.h"
#include "app.h"
#include "calc_view.h"
#include "display/disp_bitmap.h"
#include "display/screen_reader.h"
#include "memory/flags.h"
#include "print_window.h"
#include "printout.h"
#include "printout_gif.h"
#include "shell_version.h"
#include "skin_layout.h"
#include "state_record.h"
#include "ui/ui_home.h"
#include "vornak_engine.h"

namespace {

// Helpers that read the calculator's display as text, row by row, for checks and for failure
// messages.
class PrintoutUi : public UiHomeTest {
protected:
    static std::string screen_text() {
        // Rows are joined with a bar after each one, so a failure message shows where they end.
        std::string screen;
        for (int row = 0; row < disp_screen().rows; row++) screen += screen_row_text(row) + "|";
        return screen;
    }
    // The text must lie within a single row; a match that runs over into the next row isn't found.
    static bool shows(const std::string &text) {
        for (int row = 0; row < disp_screen().rows; row++)
            if (screen_row_text(row).find(text) != std::string::npos) return true;
        return false;
    }
};

// A text line's rendering with a diagonal stroke: dot r * 16 of row r.
std::vector<uint8_t> stroke_rendering() {
    // Nine dot rows of 18 bytes: 18 x 8 = 144 bits, enough for the 143 dots of a line.
    std::vector<uint8_t> bits(9 * 18, 0);
    // Dot d is bit d % 8 of byte d / 8, lowest bit first. Row 3 sets dot 48, which is bit 0 of
    // byte 6.
    for (int r = 0; r < 9; r++) bits[r * 18 + (r * 16) / 8] |= uint8_t(1 << ((r * 16) % 8));
    return bits;
}

TEST_F(PrintoutUi, PrintingFillsTheWindowAndItsPixelsShowTheDots) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    trigger(app, "Print-Out", "Show Print-Out");
    PrintWindow *window = app.print_window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    std::vector<uint8_t> bits = stroke_rendering();
    host_print("AB", 2, bits.data(), 18, 0, 0, 143, 9);
    trigger(app, "Print-Out", "Paper Advance");
    host_print("CD", 2, bits.data(), 18, 0, 0, 143, 9);
    QApplication::processEvents();
    // Three lines, AB, the blank advance and CD, at 9 dot rows of 2 pixels each: 3 x 18 = 54.
    EXPECT_EQ(window->view()->height(), 54);

    // The window's own pixels: black 2 x 2 squares at 36 + 2 * dot, nothing else.
    QImage shot = window->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // 143 dots of 2 pixels are 286, with a margin of 36 on either side: 358.
    ASSERT_EQ(shot.width(), 358);
    ASSERT_EQ(shot.height(), 54);
    for (int y = 0; y < 54; y++)
        for (int x = 0; x < 358; x++) {
            int line = y / 18, r = (y % 18) / 2, d = (x - 36) / 2;
            bool black = line != 1 && x >= 36 && x < 322 && d == r * 16;
            ASSERT_EQ(qGray(shot.pixel(x, y)) < 128, black) << x << "," << y;
        }

    trigger(app, "Print-Out", "Copy Print-Out as Text");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "AB\n\nCD\n");
    trigger(app, "Print-Out", "Copy Print-Out as Image");
    QImage image = QApplication::clipboard()->image();
    EXPECT_EQ(image.width(), 358);
    EXPECT_EQ(image.height(), 54);
    EXPECT_EQ(qGray(image.pixel(36, 0)), 0);
    // Dot 0 covers x = 36 and 37, so x = 38 is already dot 1, which is white.
    EXPECT_EQ(qGray(image.pixel(38, 0)), 255);

    trigger(app, "Print-Out", "Clear Print-Out");
    EXPECT_EQ(window->view()->height(), 0);
    trigger(app, "Print-Out", "Copy Print-Out as Image");
    image = QApplication::clipboard()->image();
    // An empty print-out is copied as one white row, not as an image of no height.
    EXPECT_EQ(image.size(), QSize(358, 1));
    EXPECT_EQ(qGray(image.pixel(100, 0)), 255);
    app.terminate();
    EXPECT_TRUE(alerts.empty());
}

TEST_F(PrintoutUi, ThePrintOutAndItsWindowSurviveARestart) {
    std::vector<uint8_t> bits = stroke_rendering();
    {
        // The inner scope destroys the first application before the second one is created.
        VornakApp app;
        ASSERT_TRUE(app.launch());
        trigger(app, "Print-Out", "Show Print-Out");
        host_print("KEPT", 4, bits.data(), 18, 0, 0, 143, 9);
        app.terminate();
    }
    struct stat st;
    EXPECT_EQ(stat((home + "/Vornak/print").c_str(), &st), 0);
    // No temporary file may remain beside the print file after the end.
    EXPECT_NE(stat((home + "/Vornak/print.tmp").c_str(), &st), 0);
    // The print-out is held outside the application object. Emptied here, it can come back only
    // from the file when the next launch reads it.
    printout_clear();
    VornakApp again;
    ASSERT_TRUE(again.launch());
    QApplication::processEvents();
    EXPECT_TRUE(again.print_window()->isVisible());
    EXPECT_EQ(again.print_window()->view()->height(), 18);
    EXPECT_EQ(printout_copy_text(), "KEPT\n");
    again.terminate();
}

TEST_F(PrintoutUi, EditCopyAndPasteGoThroughTheSystemClipboard) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    // 4 Enter 5 x leaves 20 in X.
    for (Qt::Key key : {Qt::Key_4, Qt::Key_Return, Qt::Key_5, Qt::Key_Asterisk}) QTest::keyClick(app.view(), key);
    QApplication::processEvents();
    QApplication::clipboard()->clear();
    trigger(app, "Edit", "Copy");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "20");

    QApplication::clipboard()->setText("1234.5");
    trigger(app, "Edit", "Paste");
    const std::string screen = screen_text();
    // Pushed as X in the display's FIX 4 with grouping; 20 rose to Y.
    EXPECT_TRUE(shows("x{128}1,234.5000")) << screen;
    EXPECT_TRUE(shows("{129}{128}20.0000")) << screen;
    app.terminate();
}

TEST_F(PrintoutUi, PasteOfAListingInProgramModeEntersItsLines) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    QApplication::processEvents();
    // Set directly, not by keys; in this mode Paste takes the text as program lines and not as a
    // number for X.
    flag_set(FLAG_PROGRAM_MODE);
    QApplication::clipboard()->setText("01 LBL \"PASTED\"\n02 4321\n03 SIN\n");
    trigger(app, "Edit", "Paste");
    const std::string screen = screen_text();
    EXPECT_TRUE(shows("PASTED")) << screen;
    EXPECT_TRUE(shows("4321")) << screen;
    EXPECT_TRUE(shows("SIN")) << screen;
    // The flag is not part of app, so it is cleared for the tests that follow.
    flag_clear(FLAG_PROGRAM_MODE);
    app.terminate();
}

TEST_F(PrintoutUi, SkinMenuListsBuiltInAndUserSkinsAndSwitchingResizes) {
    // A user skin: the compact one under another name.
    const std::string folder = home + "/Vornak";
    mkdir(folder.c_str(), 0755);
    const std::string resources = app_resource_folder();
    // A skin is a layout and a picture sharing one base name, and that name, Mine, is what the
    // menu lists.
    for (const char *suffix : {".layout", ".gif"})
        (void)std::system(("cp '" + resources + "/compact" + suffix + "' '" + folder + "/Mine" + suffix + "'").c_str());
    VornakApp app;
    ASSERT_TRUE(app.launch());
    QApplication::processEvents();
    for (const char *name : {"Standard", "Compact", "Mine"}) EXPECT_NE(menu_action(app, "Skin", name), nullptr) << name;
    EXPECT_TRUE(menu_action(app, "Skin", "Standard")->isChecked());
    const int before = app.view()->height();
    trigger(app, "Skin", "Mine");
    // Runs the event loop for about 50 ms, so that the resize after the switch has taken place
    // before sizes are read.
    for (int i = 0; i < 10; i++) QTest::qWait(5);
    EXPECT_STREQ(shell_state.skin_name, "Mine");
    // The compact skin, stretched to the display's 8 rows: still shorter.
    EXPECT_LT(skin_layout.skin.height, before);
    // The view must follow the layout now loaded, whatever height that skin has.
    EXPECT_EQ(app.view()->height(), skin_layout.skin.height);
    EXPECT_TRUE(menu_action(app, "Skin", "Mine")->isChecked());
    trigger(app, "Skin", "Standard");
    for (int i = 0; i < 10; i++) QTest::qWait(5);
    EXPECT_EQ(app.view()->height(), 544);
    app.terminate();
}

TEST_F(PrintoutUi, AboutShowsTheVersion) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    trigger(app, "Help", "About Vornak");
    // Asserted, since the next check reads the first element. About arrives here as a recorded
    // alert, not as a window.
    ASSERT_EQ(alerts.size(), 1u);
    // A prefix test: title, version and line end must open the text, and what follows is left
    // free.
    EXPECT_EQ(alerts[0].rfind(std::string("About Vornak Decimal: Vornak ") + shell_version_text() + "\n", 0), 0u)
        << alerts[0];
    app.terminate();
}

TEST_F(PrintoutUi, TheWindowsPlaceAndHeightAreKeptInWholeLines) {
    {
        VornakApp app;
        ASSERT_TRUE(app.launch());
        // A first start: 600 pixel rows, cut to whole lines.
        EXPECT_EQ(app.print_window()->height(), 594);
        app.print_window()->move(40, 50);
        app.print_window()->resize(app.print_window()->width(), 200);
        app.terminate();
        EXPECT_TRUE(shell_state.print_geometry_known);
        // The height is stored as the window had it, not rounded.
        EXPECT_EQ(shell_state.print_height, 200);
    }
    {
        VornakApp again;
        ASSERT_TRUE(again.launch());
        // The rounding comes at the next start: 200 / 18 gives 11 lines, and 11 x 18 = 198.
        EXPECT_EQ(again.print_window()->height(), 198);
        EXPECT_EQ(again.print_window()->pos(), QPoint(40, 50));
        again.terminate();
    }
    // A stored height from outside is bounded.
    for (int stored : {-5, 0, 1 << 30}) {
        // A copy of the current state with only the height replaced, so the rest of the record
        // stays as the application left it.
        ShellState record = shell_state;
        record.print_height = stored;
        uint8_t bytes[16 + SHELL_STATE_LENGTH];
        prefs_encode(record, bytes);
        // The temporary stream closes at the end of the statement, so the record is on disk before
        // launch reads it.
        std::ofstream(home + "/Vornak/state", std::ios::binary).write(reinterpret_cast<char *>(bytes), sizeof bytes);
        VornakApp app;
        ASSERT_TRUE(app.launch());
        // The bounds are one line, 18 pixels, and 500 lines, 9000 pixels.
        EXPECT_GE(app.print_window()->height(), 18) << stored;
        EXPECT_LE(app.print_window()->height(), 18 * 500) << stored;
        app.terminate();
    }
}

// The print file writer read back by Qt's own GIF reader.
TEST(PrintoutGifQt, QtReadsTheGifPixelForPixel) {
    std::vector<uint8_t> bits(252 * 18, 0);
    // An irregular pattern, so a shifted or swapped row or dot shows up. In row 0, dot 3 gives 9 %
    // 7 = 2 and is black; dot 2 gives 4 and is white.
    for (int r = 0; r < 252; r++)
        for (int d = 0; d < 143; d++)
            if ((d * d + 3 * r) % 7 < 3) bits[r * 18 + d / 8] |= uint8_t(1 << (d % 8));
    QByteArray file;
    qint64 pos = 0;
    // The sink's context: a file in memory and the position of the next write, both owned by the
    // test.
    struct Memory {
        QByteArray *file;
        qint64 *pos;
    } memory{&file, &pos};
    // The first function writes at the position and moves it on; the second moves it, so bytes
    // already written can be replaced.
    GifSink sink{&memory,
                 [](void *c, const uint8_t *b, int n) {
                     auto *m = static_cast<Memory *>(c);
                     // Grows only when the write passes the end. Two bytes written at position 6
                     // of a 100-byte file leave its size at 100.
                     if (m->file->size() < *m->pos + n) m->file->resize(*m->pos + n);
                     std::memcpy(m->file->data() + *m->pos, b, static_cast<size_t>(n));
                     *m->pos += n;
                 },
                 [](void *c, long offset) { *static_cast<Memory *>(c)->pos = offset; }};
    // Begun with a height of 256 although only 252 rows follow; the size read back must be that of
    // the rows added.
    ASSERT_TRUE(printout_gif_begin(sink, 143, 256));
    // Added in 28 pieces of 9 rows, with r as the first row of each piece in the bitmap.
    for (int r = 0; r < 252; r += 9) printout_gif_add_rows(bits.data(), 18, 0, r, 143, 9, sink);
    printout_gif_finish(sink);
    printout_gif_free();
    QBuffer buffer(&file);
    QImageReader reader(&buffer, "gif");
    QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    ASSERT_EQ(image.size(), QSize(143, 252));
    // Compares each pixel with the bit it came from, using the same lowest-bit-first order as the
    // pattern above.
    for (int y = 0; y < 252; y++)
        for (int x = 0; x < 143; x++)
            ASSERT_EQ(qGray(image.pixel(x, y)) < 128, bool((bits[y * 18 + x / 8] >> (x % 8)) & 1)) << x << "," << y;
}

}  // namespace
