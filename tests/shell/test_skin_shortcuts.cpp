// The keyboard-shortcut overlay: which labels land on which key's line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keymap.h"
#include "shell_test_support.h"
#include "skin_layout.h"
#include "skin_shortcuts.h"

namespace {

KeyBinding binding(const char *line) {
    KeyBinding b{};
    EXPECT_TRUE(keymap_parse_line(line, 1, &b)) << line;
    return b;
}

// A skin of three keys and a keymap.txt written to a scratch folder; the
// loaded skin and keymap are given back at the end.
class SkinShortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        saved = skin_layout;
        skin_layout = SkinLayout{};
        // key 13 (ENTER), key 18 (up) whose shifted code is 40, key 28 (shift)
        skin_layout.keys = {{13, 13, {10, 100, 40, 20}, {10, 100, 40, 20}, {0, 0}},
                            {18, 40, {60, 100, 20, 20}, {60, 100, 20, 20}, {0, 0}},
                            {28, 28, {10, 60, 20, 20}, {10, 60, 20, 20}, {0, 0}}};
    }
    void TearDown() override {
        keymap_clear();
        skin_layout = saved;
    }
    void skin_lines(const std::vector<const char *> &lines) {
        for (const char *line : lines) skin_layout.mackeys.push_back(binding(line));
    }
    void keymap_lines(const std::string &text) {
        folder.write("keymap.txt", text);
        keymap_load_file(folder.file("keymap.txt").c_str(), nullptr);
    }
    // The label drawn on the item of the key at (x, y), or "" when none.
    static std::string label_at(const std::vector<ShortcutLabel> &items, int x, int y) {
        for (const ShortcutLabel &item : items)
            if (item.x == x && item.y == y) return skin_shortcut_label(item);
        return "";
    }

    SkinLayout saved;
    ScratchFolder folder;
};

}  // namespace

TEST(SkinShortcutLabel, BindingNames) {
    struct Case {
        const char *line;
        const char *label;
    } cases[] = {
        {"q : 1", "q"},
        {"shift Q : 1", "Q"},               // a printable key carries its Shift
        {"shift 0xF700 : 1", "\u21E7\u2191"},
        {"ctrl shift 0x1 : 1", "^\u21E7\x01"},  // Shift is named once Control is held
        {"alt numpad 0x3 : 1", "{n}\u2325KpEnter"},
        {"0xD : 1", "Enter"},
        {"0x1B : 1", "Esc"},
        {"0x7F : 1", "\u232B"},
        {"0xF701 : 1", "\u2193"},
        {"0xF702 : 1", "\u2190"},
        {"0xF703 : 1", "\u2192"},
        {"0xF727 : 1", "Ins"},
        {"0xF728 : 1", "\u2326"},
        {"0xF729 : 1", "Home"},
        {"0xF72A : 1", "Begin"},
        {"0xF72B : 1", "End"},
        {"0xF72C : 1", "PgUp"},
        {"0xF72D : 1", "PgDn"},
        {"0xF73F : 1", "Prev"},
        {"0xF740 : 1", "Next"},
        {"0xF704 : 1", "F1"},
        {"0xF726 : 1", "F35"},
        {"0xE9 : 1", "\u00E9"},
        {"0x20AC : 1", "\u20AC"},
        {"0x20 : 1", "Space"},
        {"shift 0x20 : 1", "\u21E7Space"},  // 32 is below the printable range
    };
    for (const Case &c : cases) EXPECT_EQ(keymap_entry_label(binding(c.line)), c.label) << c.line;
}

TEST(SkinShortcutLabel, EmptyLinesShowNotAvailable) {
    EXPECT_EQ(skin_shortcut_label({0, 0, 1, 1, "", ""}), "n/a\nn/a");
    EXPECT_EQ(skin_shortcut_label({0, 0, 1, 1, "a b ", ""}), "a b\nn/a");
    EXPECT_EQ(skin_shortcut_label({0, 0, 1, 1, "", "q "}), "n/a\nq");
}

TEST_F(SkinShortcuts, KeymapBindingsComeBeforeSkinBindingsOnOneLine) {
    skin_lines({"shift 0xF700 : 18"});
    keymap_lines("q : 18\n");
    std::vector<ShortcutLabel> items = skin_collect_shortcuts();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(skin_shortcut_label(items[0]), "n/a\nq \u21E7\u2191");
    EXPECT_EQ(items[0].x, 60);
    EXPECT_EQ(items[0].y, 100);
    EXPECT_EQ(items[0].width, 20);
    EXPECT_EQ(items[0].height, 20);
}

TEST_F(SkinShortcuts, FileOrderWithinEachSource) {
    skin_lines({"0xF700 : 18", "ctrl u : 18"});
    keymap_lines("u : 18\nk : 18\n");
    EXPECT_EQ(label_at(skin_collect_shortcuts(), 60, 100), "n/a\nu k \u2191 ^u");
}

TEST_F(SkinShortcuts, WhatCountsAsShiftedAndWhatIsLeftOut) {
    keymap_lines("a : 28 18\n"        // shift then the key: the shifted line
                 "b : 40\n"           // the key's shifted code: the shifted line
                 "c : 18 13\n"        // two keys, not shift and a key: left out
                 "d : 28 18 13\n"     // three keys: left out
                 "cshift e : 18\n"    // needs the calculator's shift: left out
                 "f : 37\n"           // no skin key has code 37: left out
                 "g : 13\n"
                 "h : 28\n");         // starts with shift: the shifted line
    std::vector<ShortcutLabel> items = skin_collect_shortcuts();
    EXPECT_EQ(label_at(items, 60, 100), "a b\nn/a");
    EXPECT_EQ(label_at(items, 10, 100), "n/a\ng");
    EXPECT_EQ(label_at(items, 10, 60), "h\nn/a");
    EXPECT_EQ(items.size(), 3u);
}

TEST_F(SkinShortcuts, ALabelIsShownOnceTheLastBindingOfItWins) {
    // Each source is read from its end, so of two skin bindings of one key
    // label the later one is kept, and a skin label hides the same label of
    // keymap.txt.
    skin_lines({"x : 13", "x : 18"});
    keymap_lines("x : 28\ny : 13\ny : 18\n");
    std::vector<ShortcutLabel> items = skin_collect_shortcuts();
    EXPECT_EQ(label_at(items, 60, 100), "n/a\ny x");
    EXPECT_EQ(label_at(items, 10, 100), "");
    EXPECT_EQ(label_at(items, 10, 60), "");
}

TEST_F(SkinShortcuts, KeysWithTheSameRectangleShareAnItem) {
    // Two skin keys over one rectangle (one per skin mode, say).
    skin_layout.keys.push_back({33, 33, {10, 100, 40, 20}, {10, 100, 40, 20}, {0, 0}});
    keymap_lines("0xD : 13\n0x1B : 33\n");
    std::vector<ShortcutLabel> items = skin_collect_shortcuts();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(skin_shortcut_label(items[0]), "n/a\nEnter Esc");
}

TEST_F(SkinShortcuts, NewestItemFirst) {
    keymap_lines("a : 13\nb : 18\n");
    std::vector<ShortcutLabel> items = skin_collect_shortcuts();
    ASSERT_EQ(items.size(), 2u);
    // read from the end: b made its item first, a's came later, in front
    EXPECT_EQ(items[0].x, 10);
    EXPECT_EQ(items[1].x, 60);
}

TEST_F(SkinShortcuts, ShippedKeymapNamesBothEnterKeysOnTheEnterKey) {
    CapturedLog log;
    std::string shipped = shell_resource("keymap.txt");
    ASSERT_GT(keymap_load_file(shipped.c_str(), nullptr), 0);
    std::vector<ShortcutLabel> items = skin_collect_shortcuts();
    const std::string enter = label_at(items, 10, 100);
    EXPECT_NE(enter.find("{n}KpEnter Enter"), std::string::npos) << enter;
    for (const ShortcutLabel &item : items) {
        const std::string text = skin_shortcut_label(item);
        EXPECT_EQ(text.find("  "), std::string::npos) << text;
        EXPECT_NE(text.find('\n'), std::string::npos);
    }
}
