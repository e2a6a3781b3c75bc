// What the test program does before its first test: it registers the layers
// once, as eng_init does, and before that it lets a test take what the
// static objects left.
#pragma once

// Runs take when the test program starts: after every static object, before
// the layers are registered and before the first test.  Returns true, so that
// a namespace-scope constant can hold the call.
bool at_test_program_start(void (*take)());
