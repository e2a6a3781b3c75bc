// The Help menu in the running application: the keyboard-shortcut overlay
// drawn over the skin (checked in a screenshot by its pixels) and the
// documentation opened through the desktop.
#include <QDesktopServices>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app.h"
#include "calc_view.h"
#include "skin_layout.h"
#include "skin_shortcuts.h"
#include "skin_view.h"
#include "ui/ui_home.h"

// Takes the URLs the desktop would have opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

class ShortcutsUi : public UiHomeTest {
protected:
    static bool in_rect(const SkinRect &r, int x, int y) {
        return x >= r.x - 1 && x <= r.x + r.width && y >= r.y - 1 && y <= r.y + r.height;
    }
    // A skin pixel (bottom-up) of the view's screenshot.
    static QColor at(VornakApp &app, const QImage &shot, int x, int y) {
        return shot.pixelColor(app.view()->widget_point(x + 0.5, y + 0.5));
    }
    // What a white fill at 128/255 opacity, given `layers` times, makes of c.
    static int veiled(int c, int layers) {
        double v = c;
        for (int i = 0; i < layers; i++) v = v + (255 - v) * (128.0 / 255.0);
        return static_cast<int>(v + 0.5);
    }
    static bool near(const QColor &seen, const QColor &under, int layers) {
        return std::abs(seen.red() - veiled(under.red(), layers)) <= 2 &&
               std::abs(seen.green() - veiled(under.green(), layers)) <= 2 &&
               std::abs(seen.blue() - veiled(under.blue(), layers)) <= 2;
    }
};

}  // namespace

TEST_F(ShortcutsUi, OverlayVeilsTheSkinAndLabelsTheBoundKeys) {
    VornakApp app;
    app.launch();
    QApplication::processEvents();
    QAction *item = menu_action(app, "Help", "Keyboard Shortcuts");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(app.view()->keyboard_shortcuts_showing());
    const QImage before = app.view()->grab().toImage();

    trigger(app, "Help", "Keyboard Shortcuts");
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(app.view()->keyboard_shortcuts_showing());
    const QImage shot = app.view()->grab().toImage();
    const char *out = std::getenv("VORNAK_UI_SHORTCUTS_SCREENSHOT");
    EXPECT_TRUE(shot.save(QString::fromStdString(out != nullptr ? out : home + "/shortcuts.png")));

    const SkinLayout &l = skin_layout;
    std::vector<ShortcutLabel> items = skin_collect_shortcuts();
    ASSERT_FALSE(items.empty());

    // Away from every key, the display and the annunciators: one veil.
    int plain = 0, plain_wrong = 0;
    const SkinRect display = {l.display_x, l.display_y, static_cast<int>(l.pixel_width * l.display_xscale) + 1,
                              static_cast<int>(l.pixel_height * l.display_yscale) + 1};
    for (int y = 2; y < l.skin.height - 2; y += 7)
        for (int x = 2; x < l.skin.width - 2; x += 7) {
            bool covered = in_rect(display, x, y);
            for (const KeyArea &k : l.keys) covered = covered || in_rect(k.sensitive, x, y) || in_rect(k.display, x, y);
            for (int a = 1; a <= SKIN_ANNUNCIATORS; a++) covered = covered || in_rect(l.annunciators[a].display, x, y);
            if (covered) continue;
            plain++;
            if (!near(at(app, shot, x, y), at(app, before, x, y), 1)) plain_wrong++;
        }
    EXPECT_GT(plain, 20);
    EXPECT_EQ(plain_wrong, 0);

    // Each labelled key: its box veiled twice (seen at its corner, where no
    // text goes), and its label's black text inside it.
    for (const ShortcutLabel &label : items) {
        SCOPED_TRACE(skin_shortcut_label(label));
        const int corner_x = label.x + label.width - 3, corner_y = label.y + 2;
        EXPECT_TRUE(near(at(app, shot, corner_x, corner_y), at(app, before, corner_x, corner_y), 2));
        int dark = 0;
        for (int y = label.y + 4; y < label.y + label.height - 4; y++)
            for (int x = label.x + 4; x < label.x + label.width - 4; x++)
                if (at(app, shot, x, y).value() < 96) dark++;  // under two veils nothing else is this dark
        EXPECT_GT(dark, 0);
    }

    // Off again: the picture is as it was, pixel for pixel.
    trigger(app, "Help", "Keyboard Shortcuts");
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(app.view()->grab().toImage(), before);
    app.terminate();
}

TEST_F(ShortcutsUi, DocumentationOpensTheReadmeAsALocalFile) {
    VornakApp app;
    app.launch();
    QApplication::processEvents();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    trigger(app, "Help", "Documentation");
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1);
    const QUrl url = catcher.urls.front();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_TRUE(url.toLocalFile().endsWith("/README.md")) << url.toString().toStdString();
    EXPECT_EQ(url.toLocalFile().toStdString(), app_documentation_file());
    EXPECT_TRUE(alerts.empty()) << testing::PrintToString(alerts);
    app.terminate();
}

#include "test_shortcuts_ui.moc"
