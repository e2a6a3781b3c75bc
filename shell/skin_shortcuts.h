// The keyboard-shortcut overlay: for each calculator key, the computer keys
// that press it, gathered from the skin's "mackey:" lines and keymap.txt.
#pragma once

#include <string>
#include <vector>

#include "keymap.h"
#include "skin_layout.h"

// One labelled key of the overlay.  The rectangle is the key's sensitive
// rectangle (bottom-up skin pixels); each text is its labels, each followed
// by one blank.
struct ShortcutLabel {
    int x, y, width, height;
    std::string shifted;
    std::string unshifted;
};

// The overlay's items, the most recently made first.  A key's line lists
// its keymap.txt bindings in file order, then its skin bindings.
std::vector<ShortcutLabel> skin_collect_shortcuts();
// The text drawn on an item: the shifted line, a line break, the unshifted
// line; "n/a" for an empty line.  UTF-8.
std::string skin_shortcut_label(const ShortcutLabel &item);
// The computer key of a binding as the overlay names it ("^", "⌥", "⇧"
// prefixes, then "Enter", "F5", "q" and so on).  UTF-8.
std::string keymap_entry_label(const KeyBinding &binding);

bool skin_shortcut_matches_key(const ShortcutLabel &item, const KeyArea &key);
ShortcutLabel skin_shortcut_init(const KeyArea &key);
// Puts label and one blank in front of the chosen line's text.
void skin_shortcut_add_text(ShortcutLabel *item, const std::string &label, bool shifted);
