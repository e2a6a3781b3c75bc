// The fixture every test of the running application starts from: its own
// XDG_DATA_HOME, removed afterwards, and the alerts it raised, recorded
// instead of shown; and a way to the application's menu items.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "alert.h"
#include "app.h"
#include "calc_view.h"
#include "skin_layout.h"
#include "skin_view.h"

class UiHomeTest : public ::testing::Test {
protected:
    std::string home;
    std::vector<std::string> alerts;

    void SetUp() override {
        char name[] = "/tmp/vornak-ui-XXXXXX";
        const char *made = mkdtemp(name);
        ASSERT_NE(made, nullptr);
        home = made;
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        alert_set_hook([this](const std::string &title, const std::string &text) {
            alerts.push_back(title + ": " + text);
        });
    }
    // The item of a menu, as the menu shows it when opened (null if none).
    static QAction *menu_action(VornakApp &app, const QString &menu, const QString &item) {
        for (QAction *top : app.window()->menuBar()->actions()) {
            if (top->text().remove('&') != menu || top->menu() == nullptr) continue;
            emit top->menu()->aboutToShow();
            for (QAction *a : top->menu()->actions())
                if (a->text().remove('&') == item) return a;
        }
        return nullptr;
    }
    void TearDown() override {
        alert_set_hook(nullptr);
        (void)std::system(("rm -rf '" + home + "'").c_str());
    }

    // A click in the middle of the skin's key with this code.
    static void click_key(VornakApp &app, int code) {
        int index = skin_find_key_index(code);
        ASSERT_GE(index, 0) << "key " << code;
        const SkinRect &r = skin_layout.keys[static_cast<size_t>(index)].sensitive;
        QPoint at = app.view()->widget_point(r.x + r.width / 2.0, r.y + r.height / 2.0);
        QTest::mousePress(app.view(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(app.view(), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    }

    // Chooses a menu item, and lets what it started show.
    static void trigger(VornakApp &app, const QString &menu, const QString &item) {
        QAction *a = menu_action(app, menu, item);
        ASSERT_NE(a, nullptr) << menu.toStdString() << " / " << item.toStdString();
        a->trigger();
        QApplication::processEvents();
    }
};
