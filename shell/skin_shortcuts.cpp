/*
 * Builds the keyboard shortcut labels shown for the loaded skin's keys. skin_collect_shortcuts
 * passes the skin's own bindings and then the keymap's through collect, which finds the skin key
 * each binding presses and adds the binding's label to that key's item. Both passes share one set
 * of used labels, so a label taken by a skin binding is not given again to a keymap binding. Items
 * are identified by the key's sensitive rectangle, and skin_shortcut_label turns one into its
 * final two-line text.
 */
#include "skin_shortcuts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>

#include "calc_input.h"
#include "vornak_keys.h"

namespace {

// A 16-bit value needs at most three bytes: 0x2191 becomes E2 86 91.
void append_utf8(std::string *out, uint16_t c) {
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c >= 0xD800 && c < 0xE000) {
        // A lone surrogate has no UTF-8 form of its own.
        out->append("\xEF\xBF\xBD");
    } else {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Null means no special name; keymap_entry_label then tries the function keys and finally the
// character itself.
const char *key_name(uint16_t key) {
    switch (key) {
    case 3: return "KpEnter";
    case 13: return "Enter";
    case 27: return "Esc";
    case 32: return "Space";
    case 127: return "\u232B";
    case INPUT_KEY_UP: return "\u2191";
    case INPUT_KEY_DOWN: return "\u2193";
    case INPUT_KEY_LEFT: return "\u2190";
    case INPUT_KEY_RIGHT: return "\u2192";
    case INPUT_KEY_INSERT: return "Ins";
    case INPUT_KEY_DELETE: return "\u2326";
    case INPUT_KEY_HOME: return "Home";
    case 0xF72A: return "Begin";
    case INPUT_KEY_END: return "End";
    case INPUT_KEY_PAGE_UP: return "PgUp";
    case INPUT_KEY_PAGE_DOWN: return "PgDn";
    case 0xF73F: return "Prev";
    case 0xF740: return "Next";
    default: return nullptr;
    }
}

void drop_final_blank(std::string *text) {
    if (!text->empty() && text->back() == ' ') text->pop_back();
}

// One pass over a list of bindings, from its last entry to its first.
void collect(const KeyBinding *entries, int count, std::set<std::string> *used, std::vector<ShortcutLabel> *items) {
    const std::vector<KeyArea> &keys = skin_layout.keys;
    for (int i = count - 1; i >= 0; i--) {
        const KeyBinding &b = entries[i];
        if (b.cshift) continue;
        const size_t length = std::char_traits<char>::length(b.macro);
        // Read as unsigned, because key codes go up to 255 and a signed char would turn those
        // above 127 negative, so they would match no key.
        const auto *macro = reinterpret_cast<const uint8_t *>(b.macro);
        // Only a single key, or shift followed by one key, can be shown on a skin key; empty and
        // longer lists are skipped.
        int k;
        if (length == 1)
            k = macro[0];
        else if (length == 2 && macro[0] == KEY_SHIFT)
            k = macro[1];
        else
            continue;
        const KeyArea *key = nullptr;
        // A list that starts with the shift key is a shifted binding (so is
        // the shift key alone): the key after it counts as that key's
        // shifted function.
        bool shifted = macro[0] == KEY_SHIFT;
        // The first key in file order that matches either code wins. A match on shifted_code marks
        // the label as shifted even without a leading shift key.
        for (const KeyArea &candidate : keys) {
            if (candidate.code == k) {
                key = &candidate;
                break;
            }
            if (candidate.shifted_code == k) {
                key = &candidate;
                shifted = true;
                break;
            }
        }
        if (key == nullptr) continue;
        std::string label = keymap_entry_label(b);
        // Walking backwards, the last entry with a given label claims it, and earlier ones are
        // dropped.
        if (!used->insert(label).second) continue;
        auto item = std::find_if(items->begin(), items->end(),
                                 [key](const ShortcutLabel &it) { return skin_shortcut_matches_key(it, *key); });
        if (item == items->end()) {
            items->push_back(skin_shortcut_init(*key));
            // push_back may move the items, so the iterator is taken anew.
            item = items->end() - 1;
        }
        skin_shortcut_add_text(&*item, label, shifted);
    }
}

}  // namespace

std::string keymap_entry_label(const KeyBinding &b) {
    std::string out;
    if (b.numpad) out += "{n}";
    if (b.ctrl) out += "^";
    if (b.alt) out += "\u2325";
    // A printable character already shows the effect of shift, so "A" gets no shift arrow; Space,
    // named keys and Ctrl combinations do.
    const bool printable = !b.ctrl && b.key >= 33 && b.key < 127;
    if (b.shift && !printable) out += "\u21E7";
    if (const char *name = key_name(b.key)) {
        out += name;
    } else if (b.key >= INPUT_KEY_F1 && b.key <= 0xF726) {
        char f[8];
        // Counts from INPUT_KEY_F1 as 1, so the code after it gives "F2".
        std::snprintf(f, sizeof f, "F%d", b.key - (INPUT_KEY_F1 - 1));
        out += f;
    } else {
        append_utf8(&out, b.key);
    }
    return out;
}

bool skin_shortcut_matches_key(const ShortcutLabel &item, const KeyArea &key) {
    return item.x == key.sensitive.x && item.y == key.sensitive.y && item.width == key.sensitive.width &&
           item.height == key.sensitive.height;
}

ShortcutLabel skin_shortcut_init(const KeyArea &key) {
    return {key.sensitive.x, key.sensitive.y, key.sensitive.width, key.sensitive.height, {}, {}};
}

void skin_shortcut_add_text(ShortcutLabel *item, const std::string &label, bool shifted) {
    std::string &text = shifted ? item->shifted : item->unshifted;
    // Putting new text in front undoes collect's backward walk: adding "B" and then "A" gives "A B
    // ", in list order. The blank left at the end is removed by skin_shortcut_label.
    text = label + " " + text;
}

std::vector<ShortcutLabel> skin_collect_shortcuts() {
    std::vector<ShortcutLabel> items;
    std::set<std::string> used;
    // The skin's bindings must go first, or the keymap would claim the shared labels.
    collect(skin_layout.mackeys.data(), static_cast<int>(skin_layout.mackeys.size()), &used, &items);
    const KeyBinding *file = nullptr;
    int count = 0;
    keymap_get_entries(&file, &count);
    collect(file, count, &used, &items);
    // Each new item goes in front of those made before it.
    std::reverse(items.begin(), items.end());
    return items;
}

std::string skin_shortcut_label(const ShortcutLabel &item) {
    // Works on copies, so the item keeps its trailing blanks and can still take more text. An item
    // with only unshifted "A B " gives "n/a" above "A B".
    std::string shifted = item.shifted, unshifted = item.unshifted;
    drop_final_blank(&shifted);
    drop_final_blank(&unshifted);
    return (shifted.empty() ? std::string("n/a") : shifted) + "\n" + (unshifted.empty() ? std::string("n/a") : unshifted);
}
