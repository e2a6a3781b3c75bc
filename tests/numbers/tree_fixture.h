// A small directory tree for storage tests, built on top of StorageTest:
//
//   HOME (2):  A=1  E=<equation "X+1">  PATH={P}     programs: one with code
//     S (3):   B=3  A=30
//       T (4): C=4                                   <- current
//     P (5):   Q=5  C=50
//   locals:    level 0: L=100 K=110    level 1: L=101 M=102, hidden REF=7
//   return stack: one frame (into S), so the current depth is 1
#pragma once

#include <cstring>

#include "memory/alpha.h"
#include "memory/variables.h"
#include "value_fixture.h"
#include "display/menus_own.h"

inline int name_len(const char *name) { return static_cast<int>(std::strlen(name)); }

// A new empty subdirectory at the end of the parent's list.
inline Directory *tree_add_subdir(Directory *parent, const char *name) {
    Directory *d = dir_new_record(dir_new_id());
    EXPECT_TRUE(dir_register_id(d->id, d));
    d->parent = parent;
    parent->subdirs = static_cast<SubdirEntry *>(
        mem_realloc(parent->subdirs, sizeof(SubdirEntry) * (parent->subdir_count + 1)));
    SubdirEntry &e = parent->subdirs[parent->subdir_count++];
    parent->subdir_capacity = parent->subdir_count;
    alpha_copy_counted_u8(e.name, &e.length, name, name_len(name));
    e.child = d;
    return d;
}

class TreeTest : public StorageTest {
protected:
    Directory *home = nullptr, *s = nullptr, *t = nullptr, *p = nullptr;

    static Directory *add_subdir(Directory *parent, const char *name) {
        return tree_add_subdir(parent, name);
    }
    static void put(Directory *d, const char *name, Value *v) {
        Directory *saved = dir_current();
        dir_set_current(d);
        EXPECT_EQ(var_store(name, name_len(name), v, false, true), E_NONE);
        dir_set_current(saved);
    }
    static void put_local(const char *name, int n) {
        EXPECT_EQ(var_store(name, name_len(name), val_new_real(R(n)), true, false), E_NONE);
    }

    // Fills the locals array to its capacity with hidden entries of this level.
    static void fill_locals() {
        while (local_var_count() < local_var_capacity()) {
            char name[2] = {'h', static_cast<char>(local_var_count())};
            ASSERT_EQ(var_store_local(name, 2, val_new_real(R(0))), E_NONE);
        }
    }

    void SetUp() override {
        StorageTest::SetUp();
        ASSERT_TRUE(dir_make_roots());
        home = dir_home_dir();
        s = add_subdir(home, "S");
        t = add_subdir(s, "T");
        p = add_subdir(home, "P");
        put(home, "A", val_new_real(R(1)));
        int pos;
        put(home, "E", val_new_equation("X+1", 3, false, &pos));
        ListValue *path = val_new_list(1);
        path->body->items[0] = val_new_dir_ref(p->id);
        put(home, "PATH", path);
        ASSERT_TRUE(dir_grow_programs(home, 1));
        home->programs[0].code = static_cast<uint8_t *>(mem_alloc(4));
        std::memset(home->programs[0].code, 0, 4);
        home->programs[0].code_length = home->programs[0].code_capacity = 4;
        home->program_count = 1;
        put(s, "B", val_new_real(R(3)));
        put(s, "A", val_new_real(R(30)));
        put(t, "C", val_new_real(R(4)));
        put(p, "Q", val_new_real(R(5)));
        put(p, "C", val_new_real(R(50)));
        put_local("L", 100);
        put_local("K", 110);
        ASSERT_EQ(rtn_push(s->id, 0, 0), E_NONE);
        put_local("L", 101);
        put_local("M", 102);
        ASSERT_EQ(var_store_local("REF", 3, val_new_real(R(7))), E_NONE);
        dir_set_current(t);
        catalog_state_own().refresh_count = 0;
    }

    // The number the visible variable holds, or NaN when there is none.
    static CalcReal visible(const char *name) { return num_of(var_find(name, name_len(name), nullptr)); }
    static CalcReal in_dir(Directory *d, const char *name) {
        for (int i = d->variable_count - 1; i >= 0; i--)
            if (alpha_text_equal(d->variables[i].name, d->variables[i].length, name, name_len(name)))
                return num_of(d->variables[i].value);
        return REAL_NAN;
    }
    // The number of the local of exactly this level, or NaN.
    static CalcReal local_at(const char *name, int level) {
        for (int i = local_var_count() - 1; i >= 0; i--) {
            const LocalVar &v = local_var(i);
            if (v.level == level && (v.flags & VAR_FLAG_HIDDEN) == 0 &&
                alpha_text_equal(v.name, v.length, name, name_len(name)))
                return num_of(v.value);
        }
        return REAL_NAN;
    }
};

inline bool same_real(const CalcReal &a, const CalcReal &b) {
    if (real_isnan(a) || real_isnan(b)) return real_isnan(a) && real_isnan(b);
    return real_eq(a, b);
}
