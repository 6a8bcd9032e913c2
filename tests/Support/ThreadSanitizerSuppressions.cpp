// Read by ThreadSanitizer at start-up; unused in other builds.
//
// The ThreadSanitizer build links a oneTBB built with the checker (tests/tsan/build-onetbb.sh),
// so the pool's hand-over of a task is seen like any other synchronisation and nothing needs
// suppressing. A suppression added here names the one report it covers and why it is not a race.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions() { return ""; }
