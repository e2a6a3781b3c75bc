// The equation catalogue's section of the state file: sections of the older
// versions read with the defaults of the fields they lack, whole files round
// trip, and a field out of range makes the file corrupt.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "core/command_numbers.h"
#include "core/state_fixture.h"
#include "equations/eqn_list.h"
#include "memory/variables.h"
#include "equations/eqn_own.h"

namespace {

// The tests check how the equation catalogue's state is read back, at two levels. For single
// sections, write_section writes the fields by hand as a given version stored them, and read_back
// passes them to eqn_read_state through a temporary file. The other tests save and load whole
// files through the base fixture, with the catalogue in a known state or with one field spoiled.
// The fields carry no names in the stream, so the order of the writes in write_section is the
// format itself and must match the reader.
class EqnStateSection : public StateTest {
protected:
    // ASSERT_TRUE needs a function returning void and leaves only that function. A failed write
    // therefore marks the test as failed while write_section carries on.
    static void ints(std::initializer_list<int32_t> values) {
        for (int32_t v : values) ASSERT_TRUE(state_write_int(v));
    }
    static void bools(std::initializer_list<bool> values) {
        for (bool v : values) ASSERT_TRUE(state_write_bool(v));
    }
    // The section as a file of that version holds it: an editor open on
    // "A+B" at position 2, prompt 1 open.
    static void write_section(int version) {
        bools({true});
        ints({15});                                  // context
        // Older sections go straight from the context to the list flag. A reader that expected
        // this field there would take every later value from the wrong place.
        if (version >= 47) ints({CMD_EQNINT_MENU});        // selection_command
        bools({false});                              // no list
        ints({0, 2, 0});                             // selected, cursor, scroll
        if (version >= 13) ints({3, 1});             // display_row, header_shown
        ints({EQN_PROMPT_SAVE, 0, 11, 7, 1, CMD_FIX, -1});   // prompt, the entry, menu
        ints({0, 0, 0});
        // Version 22 added two flags, this one and the one behind the next four numbers. They
        // become units_entered and previous_units_entered, so the test expects the same value in
        // both.
        if (version >= 22) bools({true});            // units_entered
        ints({-1, 0, 0, 0});
        if (version >= 22) bools({true});
        bools({false});                              // sticky
        ints({1, 2, 3, 4, 5, 6});
        bools({false});                              // is_new
        // The length goes first and the text follows without a terminator, so the reader has to
        // rely on the count.
        ints({3});
        ASSERT_TRUE(state_write_bytes("A+B", 3));
        bools({true});
        ints({0});                                   // message
        if (version >= 20) {
            Value *v = val_new_real(real_from_int(7));
            ASSERT_TRUE(state_write_value(v));
            // Writing does not take over the value, so it is freed here.
            val_free(v);
        }
        if (version >= 25) ints({-1, 4});
    }
    static bool read_back(int version) {
        // The stream serves for writing and then for reading, and the file disappears when it is
        // closed.
        std::FILE *f = std::tmpfile();
        state_set_stream(f);
        write_section(version);
        const long written = std::ftell(f);
        // C requires a repositioning between writing to and reading from the same stream; this
        // also returns to the start of the section.
        std::rewind(f);
        const bool decimal = state_session().file_decimal;
        // The section has no file header to set this flag, so it is set from the build that has
        // just written the number. The old value goes back afterwards because the flag belongs to
        // the whole session.
        state_set_file_decimal(!VORNAK_BINARY);
        // Success alone is not enough: the reader must also stop exactly where the writer did.
        // That catches a version check that skips a field or reads one too many.
        bool ok = eqn_read_state(version) && std::ftell(f) == written;
        state_set_file_decimal(decimal);
        std::fclose(f);
        // Detaches the state module from a stream that has just been closed.
        state_set_stream(nullptr);
        return ok;
    }
};

// The versions sit on the edges of the conditions in write_section: 12 is just below the first,
// and 13, 20, 22, 25 and 47 each bring a new field. Version 20, for example, has a result but no
// units flags, so has_result is true and units_entered is false.
TEST_F(EqnStateSection, OlderVersionsReadWithTheirDefaults) {
    struct Case {
        int version;
        int32_t selection_command, display_row, header_shown;
        bool units_entered, has_result;
    } cases[] = {
        {12, CMD_EQNSLV_MENU, 0, 0, false, false}, {13, CMD_EQNSLV_MENU, 3, 1, false, false},
        {20, CMD_EQNSLV_MENU, 3, 1, false, true},  {22, CMD_EQNSLV_MENU, 3, 1, true, true},
        {25, CMD_EQNSLV_MENU, 3, 1, true, true},   {47, CMD_EQNINT_MENU, 3, 1, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_TRUE(read_back(c.version));
        const EqnCatalogState &e = eqn_catalog_state();
        EXPECT_TRUE(e.active);
        EXPECT_EQ(e.context, 15);
        EXPECT_EQ(e.selection_command, c.selection_command);
        EXPECT_EQ(e.display_row, c.display_row);
        EXPECT_EQ(e.header_shown, c.header_shown);
        EXPECT_EQ(e.units_entered, c.units_entered);
        EXPECT_EQ(e.previous_units_entered, c.units_entered);
        EXPECT_EQ(e.result != nullptr, c.has_result);
        EXPECT_EQ(e.prompt, EQN_PROMPT_SAVE);
        EXPECT_EQ(e.entry_command, CMD_FIX);
        EXPECT_EQ(e.catalog_items[5], 6);
        EXPECT_EQ(std::string(e.buffer, e.length), "A+B");
        // The capacity read equals the text length, 3, with no spare room behind "A+B".
        EXPECT_EQ(e.capacity, 3);
        EXPECT_EQ(e.cursor, 2);
        EXPECT_EQ(e.error_equation, -1);
        EXPECT_EQ(e.list, nullptr);
        // Without this, values read for one version could pass as the defaults of the next.
        eqn_reset();
    }
}

TEST_F(EqnStateSection, FileRoundTripKeepsTheListAndSelection) {
    ListValue *l = val_new_list(2);
    l->body->items[0] = val_new_string("A", 1);
    l->body->items[1] = val_new_string("B", 1);
    ASSERT_EQ(var_store("EQNS", 4, l, false, false), E_NONE);
    ASSERT_EQ(eqn_open_list(16), E_NONE);
    // Row 1 and not 0, so a load that left the selection at zero would be noticed.
    eqn_catalog_own().selected = 1;
    std::vector<uint8_t> bytes = save();
    ASSERT_FALSE(bytes.empty());
    // Forgets the open catalogue, so what is checked below can only have come from the file.
    eqn_reset();
    ASSERT_TRUE(load(bytes).ok);
    EXPECT_TRUE(eqn_catalog_state().active);
    EXPECT_EQ(eqn_catalog_state().context, 16);
    EXPECT_EQ(eqn_catalog_state().selection_command, CMD_EQNINT_MENU);
    // Asserted first, because two null pointers would also satisfy the identity check that
    // follows.
    ASSERT_NE(eqn_catalog_state().list, nullptr);
    EXPECT_EQ(eqn_catalog_state().list, val_as_list(var_find("EQNS", 4, nullptr))) << "the very value of EQNS";
    EXPECT_EQ(eqn_catalog_state().count, 2);
    EXPECT_EQ(eqn_catalog_state().selected, 1);
}

// Each field set out of its range in a saved file: the load fails and
// memory is cleared.
TEST_F(EqnStateSection, CorruptFieldFailsTheLoad) {
    struct Case {
        const char *field;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*corrupt)(EqnCatalogState &);
    } cases[] = {
        {"context", [](EqnCatalogState &e) { e.context = 3; }},
        {"selection_command", [](EqnCatalogState &e) { e.selection_command = 12; }},
        {"selected", [](EqnCatalogState &e) { e.selected = 5; }},
        {"cursor", [](EqnCatalogState &e) { e.cursor = 9; }},
        {"scroll", [](EqnCatalogState &e) { e.scroll = -3; }},
        {"display_row", [](EqnCatalogState &e) { e.display_row = -1; }},
        {"header_shown", [](EqnCatalogState &e) { e.header_shown = 2; }},
        {"prompt", [](EqnCatalogState &e) { e.prompt = 12; }},
        {"numeric entry without command", [](EqnCatalogState &e) { e.prompt = 11; }},
        {"entry_command", [](EqnCatalogState &e) { e.entry_command = 1; }},
        {"entry_digits", [](EqnCatalogState &e) { e.entry_digits = 9; }},
        {"entry_value", [](EqnCatalogState &e) { e.entry_value = -4; }},
        {"menu", [](EqnCatalogState &e) { e.menu = 500; }},
        {"previous_menu", [](EqnCatalogState &e) { e.previous_menu = 2000; }},
        {"catalog_section", [](EqnCatalogState &e) { e.catalog_section = 77; }},
        {"catalog_row", [](EqnCatalogState &e) { e.catalog_row = -1; }},
        {"catalog_items", [](EqnCatalogState &e) { e.catalog_items[2] = -100; }},
        {"message", [](EqnCatalogState &e) { e.message = 54; }},
        {"error_position", [](EqnCatalogState &e) { e.error_position = -9; }},
    };
    // The limits of some cases depend on this setup: with one equation, selected = 5 is past the
    // list, and with the text "X+1", cursor = 9 is past its end.
    ListValue *l = val_new_list(1);
    l->body->items[0] = val_new_string("A", 1);
    ASSERT_EQ(var_store("EQNS", 4, l, false, false), E_NONE);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_EQ(eqn_open_list(0), E_NONE);
        ASSERT_EQ(eqn_catalog_state().count, 1);
        // The catalogue owns its buffer, so the old one is released before a new one of 3 bytes
        // goes in. The length and the capacity below must match that allocation.
        mem_free(eqn_catalog_state().buffer);
        eqn_catalog_own().buffer = static_cast<char *>(mem_alloc(3));
        std::memcpy(eqn_catalog_state().buffer, "X+1", 3);
        eqn_catalog_own().length = eqn_catalog_own().capacity = 3;
        // Applied last, so that the file differs from a valid one in this single field.
        c.corrupt(eqn_catalog_own());
        std::vector<uint8_t> bytes = save();
        // Saving has to succeed with the bad value, because the range check under test belongs to
        // the load.
        ASSERT_FALSE(bytes.empty());
        EXPECT_FALSE(load(bytes).ok);
        EXPECT_FALSE(eqn_catalog_state().active) << "memory was cleared";
        // The failed load also emptied the variables, so EQNS is built again for the next case,
        // which opens it.
        l = val_new_list(1);
        l->body->items[0] = val_new_string("A", 1);
        ASSERT_EQ(var_store("EQNS", 4, l, false, false), E_NONE);
    }
}

TEST_F(EqnStateSection, ErrorOfAnEmptySlotIsForgotten) {
    eqn_open_list(0);
    // The error mark goes into the file with its slot number. On load, slot 7 holds no equation,
    // so the mark is dropped and error_equation reads -1.
    eqn_set_error_position(7, 3);   // no equation lives in slot 7
    std::vector<uint8_t> bytes = save();
    eqn_reset();
    ASSERT_TRUE(load(bytes).ok);
    EXPECT_EQ(eqn_catalog_state().error_equation, -1);
}

}  // namespace
