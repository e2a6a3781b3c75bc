/*
 * Defines the number entry and preference records; the setter writes only the preference.
 */
#include "core/entry.h"

namespace entry_detail {
NumberEntry number;
EntryPrefs prefs;
}

void entry_set_auto_repeat(bool on) { entry_detail::prefs.auto_repeat_enabled = on; }
