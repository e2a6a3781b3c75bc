// One user's session through the running application, under Qt's offscreen
// platform with a fresh support folder: keys clicked on the skin and typed
// on the keyboard, the answers read from the display, the clipboard and the
// print-out, then quit and start again with everything kept.
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "app.h"
#include "display/disp_bitmap.h"
#include "display/screen_reader.h"
#include "print_window.h"
#include "printout.h"
#include "ui/ui_home.h"
#include "vornak_engine.h"

namespace {

// The top row is also the six menu keys.
constexpr int KEY_F1 = KEY_MENU1, KEY_F2 = KEY_MENU2, KEY_F3 = KEY_MENU3, KEY_F6 = KEY_MENU6, KEY_XEQ = KEY_MENU6,
              KEY_LN = KEY_MENU5, KEY_RUN = KEY_RUN_STOP;

class SessionUi : public UiHomeTest {
protected:
    static void shifted(VornakApp &app, int code) {
        click_key(app, KEY_SHIFT);
        click_key(app, code);
    }
    // Typed on the keyboard: digits through the keymap, letters into ALPHA.
    static void type(VornakApp &app, const char *text) {
        QTest::keyClicks(app.view(), text);
        QApplication::processEvents();
    }
    static std::string screen() {
        std::string s;
        for (int row = 0; row < disp_screen().rows; row++) s += screen_row_text(row) + "|";
        return s;
    }
    static bool shows(const std::string &text) { return screen().find(text) != std::string::npos; }
    // Lets the runner's slices go on until the program has stopped (a
    // loaded machine may take seconds).
    static void run_until_stopped() {
        for (int i = 0; i < 3000 && eng_program_running(); i++) QTest::qWait(10);
        QApplication::processEvents();
        ASSERT_FALSE(eng_program_running()) << screen();
    }
    static std::string copied(VornakApp &app) {
        QApplication::clipboard()->clear();
        trigger(app, "Edit", "Copy");
        return QApplication::clipboard()->text().toStdString();
    }
    static void paste(VornakApp &app, const char *text) {
        QApplication::clipboard()->setText(text);
        trigger(app, "Edit", "Paste");
    }
};

// The parabola x^2 over the default plot of -1..1 both ways, 131 x 64 dots:
// column c is x = (c - 65) / 65, row r is y = (32 - r) / 32.
bool shows_the_parabola(std::string *why) {
    if (disp_screen().width != 131 || disp_screen().height != 64) {
        *why = "display " + std::to_string(disp_screen().width) + "x" + std::to_string(disp_screen().height);
        return false;
    }
    for (int y = 0; y < 64; y++)
        if (!disp_get_pixel(65, y)) return *why = "y axis at row " + std::to_string(y), false;
    for (int x = 0; x < 131; x++)
        if (!disp_get_pixel(x, 32)) return *why = "x axis at column " + std::to_string(x), false;
    for (int c : {0, 10, 33, 50, 80, 97, 120, 130}) {
        double x = (c - 65) / 65.0;
        int row = static_cast<int>(std::lround(32 - 32 * x * x));
        bool near = false;
        for (int r = std::max(0, row - 1); r <= std::min(63, row + 1); r++) near = near || disp_get_pixel(c, r);
        if (!near) return *why = "no curve near column " + std::to_string(c) + " row " + std::to_string(row), false;
    }
    return true;
}

TEST_F(SessionUi, CalculateProgramSolvePlotPrintCopyPasteQuitAndStartAgain) {
    std::string printed;
    {
        VornakApp app;
        ASSERT_TRUE(app.launch());
        QApplication::processEvents();

        // An equation solved from its variable menu: the equation list (EQN)
        // takes A+B=C pasted from the clipboard, CALC opens the variables'
        // menu, A and B are stored from the keys and C is solved.
        click_key(app, KEY_XEQ);
        click_key(app, KEY_ENTER);
        type(app, "eqn");
        click_key(app, KEY_ENTER);
        paste(app, "A+B=C");
        EXPECT_TRUE(shows("A+B=C")) << screen();
        click_key(app, KEY_F1);    // CALC
        type(app, "3");
        click_key(app, KEY_F1);    // A
        type(app, "4");
        click_key(app, KEY_F2);    // B
        click_key(app, KEY_F3);    // C, solved
        run_until_stopped();
        EXPECT_TRUE(shows("C=7.0000")) << screen();
        click_key(app, KEY_EXIT);  // the variables' menu: back to the list
        click_key(app, KEY_EXIT);  // the list

        // A scientific calculation, clicked and typed: ln 2 + sin 30 (degrees).
        type(app, "2");
        click_key(app, KEY_LN);
        type(app, "30");
        click_key(app, KEY_SIN);
        click_key(app, KEY_ADD);
        EXPECT_TRUE(shows("x{128}1.1931")) << screen();
        // Copy gives every digit: Python's decimal at 34 digits.
        EXPECT_EQ(copied(app), "1.193147180559945309417232121458177");

        // A matrix solve: B and A pasted as tab-separated text, then B / A;
        // the answer is stored as "SOL" through the ALPHA prompt.
        paste(app, "3\n5");
        paste(app, "2\t1\n1\t3");
        EXPECT_TRUE(shows("[[ 2.0000 1.0000 ]")) << screen();
        EXPECT_TRUE(shows("[ 2x1 Matrix ]")) << screen();
        click_key(app, KEY_DIV);
        run_until_stopped();
        EXPECT_TRUE(shows("x{128}[[ 0.8000 ]")) << screen();
        EXPECT_EQ(copied(app), "0.8\n1.4");
        click_key(app, KEY_STO);
        click_key(app, KEY_ENTER);
        type(app, "sol");
        EXPECT_TRUE(shows("STO \"SOL_")) << screen();
        click_key(app, KEY_ENTER);

        // A keystroke program: LBL "SQ", ENTER, x; run by XEQ from its menu.
        shifted(app, KEY_RUN);
        shifted(app, KEY_3);   // PGM.FCN
        click_key(app, KEY_F1);    // LBL
        click_key(app, KEY_ENTER);
        type(app, "sq");
        click_key(app, KEY_ENTER);
        click_key(app, KEY_ENTER);
        click_key(app, KEY_MUL);
        EXPECT_EQ(screen_row_text(2), "01 LBL \"SQ\"") << screen();
        EXPECT_EQ(screen_row_text(3), "02 ENTER") << screen();
        shifted(app, KEY_RUN);
        type(app, "3");
        click_key(app, KEY_XEQ);
        click_key(app, KEY_F1);    // the program's label, first in the menu
        run_until_stopped();
        EXPECT_TRUE(shows("x{128}9.0000")) << screen();

        // The printer on (PRINT, its third page, PRON), then the program
        // plotted over the default ranges, and the plot printed.
        shifted(app, KEY_SUB);
        click_key(app, KEY_UP);
        click_key(app, KEY_F1);
        click_key(app, KEY_EXIT);
        click_key(app, KEY_XEQ);
        click_key(app, KEY_ENTER);
        type(app, "plot.m");
        click_key(app, KEY_ENTER);
        click_key(app, KEY_F1);    // PGMPLOT
        click_key(app, KEY_F1);    // SQ
        click_key(app, KEY_F6);    // PLOT
        run_until_stopped();
        std::string why;
        EXPECT_TRUE(shows_the_parabola(&why)) << why;
        shifted(app, KEY_SUB);
        run_until_stopped();
        printed = printout_copy_text();
        EXPECT_NE(printed.find("\"SQ\""), std::string::npos) << printed;
        EXPECT_NE(printed.find("X AXIS: <STK>"), std::string::npos) << printed;
        trigger(app, "Print-Out", "Show Print-Out");
        EXPECT_GT(app.print_window()->view()->height(), 64) << "the plot's dots are in the window";
        click_key(app, KEY_EXIT);
        EXPECT_TRUE(shows("x{128}9.0000")) << screen();

        app.terminate();
    }
    EXPECT_TRUE(alerts.empty()) << testing::PrintToString(alerts);

    // Started again: the stack, the program, the matrix and the print-out.
    printout_clear();
    VornakApp again;
    ASSERT_TRUE(again.launch());
    QApplication::processEvents();
    EXPECT_TRUE(shows("x{128}9.0000")) << screen();
    EXPECT_TRUE(shows("[ 2x1 Matrix ]")) << screen();
    EXPECT_EQ(printout_copy_text(), printed);
    // The plot menu is still up, with its function: PLOT draws it again.
    click_key(again, KEY_F6);
    run_until_stopped();
    std::string why;
    EXPECT_TRUE(shows_the_parabola(&why)) << why;
    click_key(again, KEY_EXIT);   // the plot
    click_key(again, KEY_EXIT);   // its menu
    click_key(again, KEY_XEQ);
    click_key(again, KEY_F1);
    run_until_stopped();
    EXPECT_TRUE(shows("x{128}81.0000")) << screen();
    click_key(again, KEY_RCL);
    click_key(again, KEY_ENTER);
    type(again, "sol");
    click_key(again, KEY_ENTER);
    EXPECT_EQ(copied(again), "0.8\n1.4");
    // The equation and its solved variable are kept too.
    click_key(again, KEY_RCL);
    click_key(again, KEY_ENTER);
    type(again, "c");
    click_key(again, KEY_ENTER);
    EXPECT_TRUE(shows("x{128}7.0000")) << screen();
    click_key(again, KEY_XEQ);
    click_key(again, KEY_ENTER);
    type(again, "eqn");
    click_key(again, KEY_ENTER);
    EXPECT_TRUE(shows("A+B=C")) << screen();
    click_key(again, KEY_EXIT);
    again.terminate();
    EXPECT_TRUE(alerts.empty()) << testing::PrintToString(alerts);
}

}  // namespace
