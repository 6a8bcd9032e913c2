// Read by ThreadSanitizer at start-up; unused in other builds.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions() { return ""; }
