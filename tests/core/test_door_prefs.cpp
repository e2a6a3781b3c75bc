// The door's preference functions: each sets the one copy the module that
// reads it keeps, and reads it back from there.
#include <gtest/gtest.h>

#include "core/clipboard.h"
#include "core/entry.h"
#include "matrix/linalg.h"
#include "vornak_engine.h"

namespace {

// One table row per preference ties its setter and getter to a view of the reading module's own
// copy. The getter alone would not do: a setter and getter sharing a stray variable would agree
// with each other while the module saw nothing.
TEST(DoorPrefs, EachSetterReachesTheModuleThatReadsIt) {
    struct Case {
        const char *name;
        void (*set)(bool);
        bool (*get)();
        bool (*module)();   // what the reading module sees
    };
    const Case cases[] = {
        {"localized copy and paste", eng_set_localized_copy_paste, eng_get_localized_copy_paste,
         [] { return clip_prefs().localized_copy_paste; }},
        {"singular matrix error", eng_set_singular_matrix_error, eng_get_singular_matrix_error,
         [] { return mat_error_prefs().singular_is_error; }},
        {"matrix out of range error", eng_set_matrix_out_of_range_error, eng_get_matrix_out_of_range_error,
         [] { return mat_error_prefs().out_of_range_is_error; }},
        {"auto-repeat", eng_set_auto_repeat, eng_get_auto_repeat, [] { return entry_prefs().auto_repeat_enabled; }},
    };
    constexpr int COUNT = sizeof cases / sizeof cases[0];
    for (int i = 0; i < COUNT; i++) {
        const Case &c = cases[i];
        bool before[COUNT];
        // The snapshot is taken afresh for each row, after the previous row was put back, and read
        // through the modules.
        for (int k = 0; k < COUNT; k++) before[k] = cases[k].module();
        // Starting from false the writes are true, false, true, so both directions are exercised
        // whatever the default is. The last write leaves the setting flipped, hence the restore
        // below.
        for (bool on : {!before[i], before[i], !before[i]}) {
            c.set(on);
            EXPECT_EQ(c.get(), on) << c.name;
            EXPECT_EQ(c.module(), on) << c.name;
            for (int k = 0; k < COUNT; k++) {   // the others keep their settings
                if (k != i) {
                    EXPECT_EQ(cases[k].module(), before[k]) << c.name << " changed " << cases[k].name;
                }
            }
        }
        c.set(before[i]);
    }
}

}  // namespace
