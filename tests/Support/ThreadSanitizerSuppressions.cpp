// Read by ThreadSanitizer at start-up; unused in other builds.
//
// Debian's oneTBB is not built for ThreadSanitizer, so the hand-off of a task object from the
// thread that creates it to the one that runs it, the object's finalisation and the library's own
// calls are invisible to the checker and show up as races. Only those frames are named here:
// races between task bodies themselves are still reported.
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions() {
    return "race:prepare_task\n"
           "race:finalize\n"
           "race_top:libtbb\n"
           "called_from_lib:libtbb.so.12\n"
           // parallel_invoke's own read of the task it was handed.
           "race_top:oneapi/tbb/parallel_invoke.h\n"
           // The kind column's parallel_for hands its ranges over the same way.
           "race:writeNameKinds\n";
}
