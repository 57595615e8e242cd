// Leak checking is off for the renderer's tests: Mesa and SDL's EGL set-up keep allocations
// until exit inside driver modules that are unloaded by then, so the report names no code of
// ours and cannot be suppressed by name. AddressSanitizer still stops at every memory error.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif
