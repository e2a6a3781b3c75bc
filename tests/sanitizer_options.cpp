// The sanitizers' settings for the test binaries, built in so that a test run
// by hand or by ctest behaves as in CI; ASAN_OPTIONS and UBSAN_OPTIONS in the
// environment still override them.
extern "C" {

const char *__asan_default_options();
const char *__ubsan_default_options();

const char *__asan_default_options() {
    return "detect_leaks=1:abort_on_error=1:strict_string_checks=1";
}

const char *__ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

}  // extern "C"
