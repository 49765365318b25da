// LeakSanitizer in sanitized builds: the OpenXR loader (1.0.20) keeps a few allocations of
// every instance it made until the process ends. They are the loader's, not the runtime's or
// the tests'. (scripts/test.sh gives the whole suite the same through LSAN_OPTIONS.)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libopenxr_loader.so\n";
}
