#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vornak_keys.h"
#include "keymap.h"
#include "shell_test_support.h"
#include "skin_layout.h"

namespace {

std::string macro_of(const KeyBinding &b) {
    std::string out;
    for (const char *p = b.macro; *p != 0; p++) {
        if (!out.empty()) out += ' ';
        out += std::to_string(static_cast<unsigned char>(*p));
    }
    return out;
}

struct GrammarCase {
    const char *line;
    bool accepted;
    const char *expect;  // accepted: "flags key macro"; rejected: the message, or "" for none
};

// Modifier letters in the expectation: c ctrl, a alt, n numpad, s shift, h cshift.
std::string describe(const KeyBinding &b) {
    std::string flags;
    if (b.ctrl) flags += 'c';
    if (b.alt) flags += 'a';
    if (b.numpad) flags += 'n';
    if (b.shift) flags += 's';
    if (b.cshift) flags += 'h';
    char key[16];
    std::snprintf(key, sizeof key, "%#x", b.key);
    return (flags.empty() ? "-" : flags) + " " + key + " " + macro_of(b);
}

} // namespace

TEST(KeymapGrammar, LinesAndMessages) {
    std::string n31, n32;
    for (int i = 1; i <= 32; i++) {
        const std::string number = std::to_string(i);
        if (i <= 31) n31.append(" ").append(number);
        n32.append(" ").append(number);
    }
    const std::string line31 = "x :" + n31, line32 = "x :" + n32;
    const GrammarCase cases[] = {
        {"ctrl shift 0x41 : 28 13", true, "cs 0x41 28 13"},
        {"CTRL Alt numpad SHIFT cshift q: 1", true, "cansh 0x71 1"},
        {"shift shift a : 5", true, "s 0x61 5"},
        {"0xF700 : 18", true, "- 0xf700 18"},
        {"0x0x23 : 7", true, "- 0x23 7"},          // the scan takes a second 0x
        {"0x1F7001 : 1", true, "- 0x7001 1"},      // kept to 16 bits
        {"\t7\t:\t19\t\r\n", true, "- 0x37 19"},
        {"a :", true, "- 0x61 "},                  // an empty list is allowed
        {"a : 1 # comment : 99x", true, "- 0x61 1"},
        {line31.c_str(), true, nullptr},
        {"a shift : 1", false, "Keymap, line 7: Excess tokens in key spec."},
        {"a b : 1", false, "Keymap, line 7: Excess tokens in key spec."},
        {"numpad : 1", false, "Keymap, line 7: Unrecognized keycode."},
        {": 1", false, "Keymap, line 7: Unrecognized keycode."},
        {"ab : 1", false, "Keymap, line 7: Bad keycode."},
        {"0xZZ : 1", false, "Keymap, line 7: Bad keycode."},
        {"0X41 : 1", false, "Keymap, line 7: Bad keycode."},
        {"a : 0", false, "Keymap, line 7: Bad value (0) in macro."},
        {"a : 256", false, "Keymap, line 7: Bad value (256) in macro."},
        {"a : 12x", false, "Keymap, line 7: Bad value (12x) in macro."},
        {"a : 99999999999999999999", false, "Keymap, line 7: Bad value (99999999999999999999) in macro."},
        {line32.c_str(), false, "Keymap, line 7: Macro too long (max=31).\n"},
        {"no colon here", false, ""},
        {"# a : 1", false, ""},
        {"", false, ""},
    };
    for (const GrammarCase &c : cases) {
        SCOPED_TRACE(c.line);
        CapturedLog log;
        KeyBinding b;
        bool ok = keymap_parse_line(c.line, 7, &b);
        ASSERT_EQ(ok, c.accepted);
        if (ok) {
            EXPECT_TRUE(log.messages.empty());
            if (c.expect != nullptr) EXPECT_EQ(describe(b), c.expect);
            else EXPECT_EQ(std::strlen(b.macro), 31u);
        } else if (c.expect[0] == 0) {
            EXPECT_TRUE(log.messages.empty());
        } else {
            ASSERT_EQ(log.messages.size(), 1u);
            EXPECT_EQ(log.messages[0], c.expect);
        }
    }
}

namespace {

KeyBinding bind(const char *line) {
    KeyBinding b{};
    EXPECT_TRUE(keymap_parse_line(line, 1, &b)) << line;
    return b;
}

KeymapEvent typed(uint16_t key, bool shift = false) {
    KeymapEvent e{};
    e.key = key;
    e.shift = shift;
    e.printable = key >= 33 && key <= 126;
    return e;
}

} // namespace

TEST(KeymapLookup, ShiftIsIgnoredForPrintableCharactersOnly) {
    std::vector<KeyBinding> entries = {bind("shift q : 5"), bind("shift 0xF700 : 18")};
    bool exact;
    // A typed Q carries its shift: the q binding matches whatever the event says.
    EXPECT_EQ(keymap_lookup_in(entries.data(), 2, typed('q', false), false, &exact), &entries[0]);
    EXPECT_TRUE(exact);
    EXPECT_EQ(keymap_lookup_in(entries.data(), 2, typed(0xF700, false), false, &exact), nullptr);
    EXPECT_EQ(keymap_lookup_in(entries.data(), 2, typed(0xF700, true), false, &exact), &entries[1]);
}

TEST(KeymapLookup, ExactAndFallbackPrecedence) {
    KeymapEvent keypad = typed('7');
    keypad.numpad = true;
    keypad.cshift = true;
    KeyBinding plain = bind("7 : 19"), plain2 = bind("7 : 20"), pad = bind("numpad cshift 7 : 21");
    KeyBinding asks_more = bind("numpad cshift 7 : 22");
    bool exact;

    // Both fallbacks: the skin uses its last, keymap.txt its first.
    std::vector<KeyBinding> two = {plain, plain2};
    EXPECT_EQ(keymap_lookup_in(two.data(), 2, keypad, true, &exact), &two[1]);
    EXPECT_FALSE(exact);
    EXPECT_EQ(keymap_lookup_in(two.data(), 2, keypad, false, &exact), &two[0]);

    // A keymap.txt exact match beats a skin fallback; a skin exact beats all.
    std::vector<KeyBinding> skin = {plain}, file = {pad};
    EXPECT_EQ(keymap_find_binding(skin.data(), 1, file.data(), 1, keypad), &file[0]);
    std::vector<KeyBinding> skin_exact = {pad};
    EXPECT_EQ(keymap_find_binding(skin_exact.data(), 1, file.data(), 1, keypad), &skin_exact[0]);
    // Without an exact one: the skin's fallback, else the file's.
    std::vector<KeyBinding> file_plain = {plain2};
    EXPECT_EQ(keymap_find_binding(skin.data(), 1, file_plain.data(), 1, keypad), &skin[0]);
    EXPECT_EQ(keymap_find_binding(nullptr, 0, file_plain.data(), 1, keypad), &file_plain[0]);

    // A binding that asks for more than the event has is no candidate.
    std::vector<KeyBinding> more = {asks_more};
    EXPECT_EQ(keymap_lookup_in(more.data(), 1, typed('7'), false, &exact), nullptr);
    // ctrl and alt must be equal, in both directions.
    std::vector<KeyBinding> ctrl = {bind("ctrl 7 : 1")};
    EXPECT_EQ(keymap_lookup_in(ctrl.data(), 1, typed('7'), false, &exact), nullptr);
    // A keypad event compares shift even for a printable key.
    KeymapEvent shifted_pad = keypad;
    shifted_pad.shift = true;
    EXPECT_EQ(keymap_lookup_in(skin_exact.data(), 1, shifted_pad, false, &exact), &skin_exact[0]);
    EXPECT_FALSE(exact);
}

TEST(KeymapFile, ShippedKeymapParsesCleanAndNamesOnlyCalculatorKeys) {
    CapturedLog log;
    ScratchFolder folder;
    std::string user = folder.file("keymap.txt");
    int count = keymap_load_file(user.c_str(), shell_resource("keymap.txt").c_str());
    EXPECT_TRUE(log.messages.empty()) << log.messages.front();
    EXPECT_GT(count, 40);
    // The first start copies the shipped file byte for byte.
    EXPECT_EQ(read_file(user), read_file(shell_resource("keymap.txt")));
    const KeyBinding *entries;
    int n;
    keymap_get_entries(&entries, &n);
    ASSERT_EQ(n, count);
    for (int i = 0; i < n; i++)
        for (const char *p = entries[i].macro; *p != 0; p++) EXPECT_LE(static_cast<unsigned char>(*p), 37);
    keymap_clear();
}

// Without the mouse: the exponent, the sign, the calculator's shift on a key
// pressed alone, and the functions used most, each on a key with no
// modifier (a capital carries its own Shift).
TEST(KeymapFile, ShippedKeymapReachesTheMainKeysWithoutModifiers) {
    CapturedLog log;
    ASSERT_GT(keymap_load_file(shell_resource("keymap.txt").c_str(), nullptr), 0);
    const std::string shifted = std::to_string(KEY_SHIFT) + " ";
    struct { uint16_t key; std::string keys; } cases[] = {
        {'e', std::to_string(KEY_EXPONENT)},
        {'E', std::to_string(KEY_EXPONENT)},
        {'n', std::to_string(KEY_SIGN)},
        {'N', std::to_string(KEY_SIGN)},
        {'_', std::to_string(KEY_SIGN)},
        {'~', std::to_string(KEY_SIGN)},
        {' ', std::to_string(KEY_SHIFT)},
        {'s', "10"}, {'S', shifted + "10"},    // SIN, ASIN
        {'c', "11"}, {'C', shifted + "11"},    // COS, ACOS
        {'t', "12"}, {'T', shifted + "12"},    // TAN, ATAN
        {'l', "5"}, {'L', shifted + "5"},      // LN, E^X
        {'g', "4"}, {'G', shifted + "4"},      // LOG, 10^X
        {'q', "3"}, {'Q', shifted + "3"},      // SQRT, X^2
        {'i', "2"}, {'^', shifted + "2"},      // 1/X, Y^X
        {'x', "14"}, {'X', shifted + "14"},    // X<>Y, LASTX
        {'%', shifted + "8"}, {'p', shifted + "9"}, {'d', "9"},
        {'m', "7"}, {'r', "8"},                // STO, RCL
        {'a', shifted + std::to_string(KEY_ENTER)},   // ALPHA
        {'*', std::to_string(KEY_MUL)},
        {0x7F, std::to_string(KEY_BACKSPACE)},
        {0x1B, std::to_string(KEY_EXIT)},
    };
    for (const auto &c : cases) {
        KeymapEvent event = typed(c.key);
        const KeyBinding *b = keymap_find_event_binding(event);
        ASSERT_NE(b, nullptr) << static_cast<char>(c.key);
        EXPECT_EQ(macro_of(*b), c.keys) << static_cast<char>(c.key);
        EXPECT_FALSE(b->ctrl || b->alt || b->numpad || b->cshift) << static_cast<char>(c.key);
    }
    // Shift and Space is no binding; Shift and Backspace the CLEAR menu.
    KeymapEvent shifted_space = typed(' ', true);
    EXPECT_EQ(keymap_find_event_binding(shifted_space), nullptr);
    KeymapEvent shifted_backspace = typed(0x7F, true);
    ASSERT_NE(keymap_find_event_binding(shifted_backspace), nullptr);
    EXPECT_EQ(macro_of(*keymap_find_event_binding(shifted_backspace)), shifted + std::to_string(KEY_BACKSPACE));
    keymap_clear();
}

TEST(KeymapFile, ExistingFileIsReadAndRejectedLinesAreNumbered) {
    CapturedLog log;
    ScratchFolder folder;
    folder.write("keymap.txt", "a : 1\r\n\nb : 0\n" + std::string(1500, ' ') + "c : 2\n");
    std::string user = folder.file("keymap.txt");
    // The default is not used when the file exists.
    EXPECT_EQ(keymap_load_file(user.c_str(), "/nonexistent/keymap.txt"), 2);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Keymap, line 3: Bad value (0) in macro.");
    keymap_clear();
}

TEST(KeymapFile, MissingDefaultGivesAnEmptyCopy) {
    ScratchFolder folder;
    std::string user = folder.file("keymap.txt");
    EXPECT_EQ(keymap_load_file(user.c_str(), "/nonexistent/keymap.txt"), 0);
    struct stat info;
    ASSERT_EQ(stat(user.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
}

// The body runs in a child process, which leaves root for an unprivileged
// user first (root reads any file, and CI runs as root).
TEST(KeymapFile, UnreadableFileIsNotReplaced) {
    ScratchFolder folder;
    folder.write("keymap.txt", "a : 1\n");
    std::string user = folder.file("keymap.txt");
    ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
    ASSERT_EQ(chmod(user.c_str(), 0), 0);
    const std::string shipped = shell_resource("keymap.txt");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        if (access(user.c_str(), R_OK) == 0) _exit(4);   // the file must be unreadable here
        _exit(keymap_load_file(user.c_str(), shipped.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not leave root, 4: the file was readable, 1: bindings loaded";
    chmod(user.c_str(), 0644);
    EXPECT_EQ(read_file(user), "a : 1\n");
}

TEST(KeymapFile, ManyBadLinesAreCountedNotAllListed) {
    ScratchFolder folder;
    std::string text;
    text.reserve(100000 * 8);
    for (int i = 0; i < 100000; i++) text += i == 50000 ? "a : 1\n" : "ab : 1\n";
    folder.write("keymap.txt", text);
    CapturedLog log;
    EXPECT_EQ(keymap_load_file(folder.file("keymap.txt").c_str(), nullptr), 1);
    ASSERT_EQ(log.messages.size(), static_cast<size_t>(KEYMAP_REPORT_MAX) + 1);
    EXPECT_EQ(log.messages.front(), "Keymap, line 1: Bad keycode.");
    EXPECT_EQ(log.messages[KEYMAP_REPORT_MAX - 1], "Keymap, line 10: Bad keycode.");
    EXPECT_EQ(log.messages.back(), "Keymap: 99989 more rejected lines not listed.");
    keymap_clear();

    // The limit belongs to one file: the next file and single lines report again.
    log.messages.clear();
    folder.write("keymap.txt", "ab : 1\n");
    keymap_load_file(folder.file("keymap.txt").c_str(), nullptr);
    KeyBinding binding;
    EXPECT_FALSE(keymap_parse_line("cd : 1", 4, &binding));
    EXPECT_EQ(log.messages, (std::vector<std::string>{"Keymap, line 1: Bad keycode.", "Keymap, line 4: Bad keycode."}));
    keymap_clear();
}
