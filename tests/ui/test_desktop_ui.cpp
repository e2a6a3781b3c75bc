// The running application as a desktop program: typing without the mouse,
// the platform's shortcuts, About's icon, the Preferences window's Close
// button and the clipboard's number format under the C locale.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QIcon>
#include <QKeySequence>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "alert.h"
#include "app.h"
#include "calc_view.h"
#include "prefs_window.h"
#include "skin_layout.h"
#include "skin_shortcuts.h"
#include "ui/ui_home.h"
#include "vornak_engine.h"

// Counts the files the desktop would have opened.
class OpenCounter : public QObject {
    Q_OBJECT
public:
    int opened = 0;
public slots:
    void open(const QUrl &) { opened++; }
};

namespace {

// Shared helpers for the tests below: typing goes to the calculator view as key events, and
// results are read back through the Edit menu and the clipboard, so a check covers the path a user
// takes.
class DesktopUi : public UiHomeTest {
protected:
    // X as Edit > Copy puts it on the clipboard.
    static std::string copied(VornakApp &app) {
        // Emptied first, so a Copy that does nothing yields an empty string and not the text of an
        // earlier copy.
        QApplication::clipboard()->clear();
        trigger(app, "Edit", "Copy");
        return QApplication::clipboard()->text().toStdString();
    }
    static void type(VornakApp &app, const char *text) {
        QTest::keyClicks(app.view(), text);
        // Handles what the key events queued before the caller looks at the result.
        QApplication::processEvents();
    }
};

// The environment's locale for one test.
class LocaleScope {
public:
    // Sets LC_ALL, which outranks LANG and the other LC_ variables, and remembers what was there.
    explicit LocaleScope(const char *name) {
        const char *was = std::getenv("LC_ALL");
        had = was != nullptr;
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        if (had) saved = was;
        setenv("LC_ALL", name, 1);
    }
    // A variable that was unset is removed again, not left behind as an empty one.
    ~LocaleScope() {
        if (had) setenv("LC_ALL", saved.c_str(), 1);
        else unsetenv("LC_ALL");
    }

private:
    bool had = false;
    std::string saved;
};

}  // namespace

TEST_F(DesktopUi, TheKeyboardEntersExponentsAndSignsAndReachesTheShift) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    QApplication::processEvents();
    const bool localized = eng_get_localized_copy_paste();
    // Plain format, so the strings expected below don't depend on the machine's locale.
    eng_set_localized_copy_paste(false);
    type(app, "1e3\r");
    EXPECT_EQ(copied(app), "1000");
    // During the exponent the sign is the exponent's.
    type(app, "2E2n\r");
    // The n came before Enter, so it turned the exponent to -2: 2 x 10^-2 = 0.02.
    EXPECT_EQ(copied(app), "0.02");
    // Here Enter has ended the number, so n changes the sign of X itself: 200 becomes -200.
    type(app, "2E2\rn");
    EXPECT_EQ(copied(app), "-200");
    // Space is the calculator's shift: Space then q is X^2 of -200.
    type(app, " q");
    EXPECT_EQ(copied(app), "40000");
    // Without Space the same key is the square root: 40000 gives 200.
    type(app, "q");
    EXPECT_EQ(copied(app), "200");
    eng_set_localized_copy_paste(localized);

    // The overlay names them on their keys.
    auto label_of = [](int code) {
        // The first shortcut that matches a key with this code gives the label. With no match the
        // result is empty, and the expectations below fail.
        for (const ShortcutLabel &item : skin_collect_shortcuts())
            for (const KeyArea &key : skin_layout.keys)
                if (key.code == code && skin_shortcut_matches_key(item, key)) return skin_shortcut_label(item);
        return std::string();
    };
    EXPECT_NE(label_of(16).find("e"), std::string::npos) << label_of(16);
    EXPECT_NE(label_of(16).find("E"), std::string::npos) << label_of(16);
    EXPECT_NE(label_of(15).find("n"), std::string::npos) << label_of(15);
    // rfind limited to position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(label_of(28).rfind("Space\n", 0), 0u) << label_of(28);
    EXPECT_EQ(label_of(10), "S\ns") << label_of(10);
    app.terminate();
}

TEST_F(DesktopUi, MenuItemsHaveThePlatformsStandardShortcuts) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    struct { const char *menu, *item; QKeySequence::StandardKey key; } items[] = {
        {"File", "Preferences...", QKeySequence::Preferences},
        {"File", "Quit", QKeySequence::Quit},
        {"Edit", "Copy", QKeySequence::Copy},
        {"Edit", "Paste", QKeySequence::Paste},
        {"Help", "Documentation", QKeySequence::HelpContents},
    };
    for (const auto &c : items) {
        QAction *action = menu_action(app, c.menu, c.item);
        ASSERT_NE(action, nullptr) << c.item;
        // The whole lists are compared, since a platform may bind several sequences to one
        // standard key.
        EXPECT_EQ(action->shortcuts(), QKeySequence::keyBindings(c.key)) << c.item;
    }
    app.terminate();
}

TEST_F(DesktopUi, AKeyTheKeymapBindsPressesTheCalculatorKeyNotTheMenuItem) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    QApplication::processEvents();
    // F1, Help's shortcut here, is the first menu key in the keymap: Σ+.
    const QList<QKeySequence> help = QKeySequence::keyBindings(QKeySequence::HelpContents);
    ASSERT_FALSE(help.isEmpty());
    // The test presses F1 by name, so it has to be the platform's Help key for the result to mean
    // anything.
    ASSERT_EQ(help.front(), QKeySequence(Qt::Key_F1));
    OpenCounter counter;
    // File links now go to the counter's open slot, found by name, so no real viewer starts.
    QDesktopServices::setUrlHandler("file", &counter, "open");
    eng_set_localized_copy_paste(false);
    // Leaves 5 in Y and 3 in X, so the count of 1 expected after F1 can't be mistaken for the
    // number typed.
    type(app, "5\r3");
    QTest::keyClick(app.view(), Qt::Key_F1);
    QApplication::processEvents();
    EXPECT_EQ(counter.opened, 0);
    EXPECT_EQ(copied(app), "1") << "Sigma+ counts one point into X";
    // A key the keymap leaves alone still reaches the menu item.
    QTest::keyClick(app.view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1");
    // The handler is removed while counter still exists.
    QDesktopServices::unsetUrlHandler("file");
    eng_set_localized_copy_paste(true);
    app.terminate();
}

TEST_F(DesktopUi, AboutShowsTheProgramsIconNotAnAlertIcon) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    // With no hook installed the alert appears as a real message box, which the timer below can
    // examine.
    alert_set_hook(nullptr);
    // Starts as a value the test doesn't expect, so the check for NoIcon fails if no box was seen.
    QMessageBox::Icon icon = QMessageBox::Critical;
    QImage picture;
    QString title;
    // Queued before the menu item is triggered, because the modal box blocks that call; the lambda
    // runs inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            icon = box->icon();
            picture = box->iconPixmap().toImage();
            title = box->windowTitle();
        }
        // Outside the cast, so a modal window of another kind is closed too and can't keep the
        // trigger call waiting.
        if (modal != nullptr) modal->close();
    });
    trigger(app, "Help", "About Vornak");
    EXPECT_EQ(title.toStdString(), "About Vornak Decimal");
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    ASSERT_FALSE(picture.isNull());
    // Both pictures are converted to one format, so the comparison is about pixels and not
    // storage.
    EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32),
              program_icon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32));
    app.terminate();
}

TEST_F(DesktopUi, PreferencesCloseButtonClosesAndApplies) {
    VornakApp app;
    ASSERT_TRUE(app.launch());
    const bool singular = eng_get_singular_matrix_error();
    bool clicked = false, closed = false;
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<PreferencesWindow *>(QApplication::activeModalWidget());
        if (window == nullptr) return;
        auto *close = window->findChild<QPushButton *>("close");
        if (close != nullptr && close->isVisible()) {
            // Set to the opposite of the current value, so an applied change can be told from one
            // that was ignored.
            window->singular->setChecked(!singular);
            QTest::mouseClick(close, Qt::LeftButton);
            clicked = true;
            // Read before the fallback below, so that reject can't pass for the button's work.
            closed = !window->isVisible();
        }
        if (window->isVisible()) window->reject();   // the loop ends all the same
    });
    app.show_preferences();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(closed);
    EXPECT_EQ(eng_get_singular_matrix_error(), !singular);
    eng_set_singular_matrix_error(singular);
    app.terminate();
}

TEST_F(DesktopUi, CopyUnderTheCLocaleHasNoGrouping) {
    // Declared before app, so the locale is set before launch and restored only after app is
    // destroyed.
    LocaleScope c_locale("C");
    VornakApp app;
    ASSERT_TRUE(app.launch());
    QApplication::processEvents();
    eng_set_localized_copy_paste(true);
    EXPECT_STREQ(host_locale_number_format(), ".");
    // Six digits before the point, so grouping would show, as in 123,123.5.
    type(app, "123123.5\r");
    EXPECT_EQ(copied(app), "123123.5");
    app.terminate();
}

// The support folder's lock: a file nobody holds any more (its owner
// crashed) is taken over; the toolkit's own lock reads the new one as held
// by this process.
TEST_F(DesktopUi, AStaleLockIsTakenOverAndReadsAsThisProcesss) {
    const std::string folder = home + "/Vornak";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // launch. The process id is far above Linux's limit of 4194304, so no running process there
    // can own it.
    std::ofstream(folder + "/lock") << "999999999\nvornak-decimal\nnowhere\n";
    VornakApp app;
    ASSERT_TRUE(app.launch());
    EXPECT_TRUE(alerts.empty()) << testing::PrintToString(alerts);
    QLockFile other(QString::fromStdString(folder + "/lock"));
    // A timeout of 0 tries once without waiting; it must fail while the application holds the
    // lock.
    EXPECT_FALSE(other.tryLock(0));
    qint64 pid = 0;
    QString host, name;
    ASSERT_TRUE(other.getLockInfo(&pid, &host, &name));
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
    EXPECT_EQ(name, QCoreApplication::applicationName());
    app.terminate();
    EXPECT_NE(access((folder + "/lock").c_str(), F_OK), 0) << "given back at the end";
}

#include "test_desktop_ui.moc"
