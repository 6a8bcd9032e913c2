// A slow source for the journeys, preloaded into the program (LD_PRELOAD): reading a file whose
// path contains "slow-source" waits a minute before it answers, as a file on a hung network
// mount would. Opening and reading everything else is untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>

namespace {

constexpr int trackedDescriptors = 65536;
std::atomic<bool> slowDescriptors[trackedDescriptors];

bool isSlow(const char* path) { return path && std::strstr(path, "slow-source"); }

void mark(int descriptor, const char* path) {
    if (descriptor >= 0 && descriptor < trackedDescriptors) slowDescriptors[descriptor] = isSlow(path);
}

void waitAMinute() {
    timespec minute{60, 0};
    while (nanosleep(&minute, &minute) != 0) {
    }
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    const int descriptor = real(path, flags, mode);
    mark(descriptor, path);
    return descriptor;
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    const int descriptor = real(path, flags, mode);
    mark(descriptor, path);
    return descriptor;
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    const int descriptor = real(folder, path, flags, mode);
    mark(descriptor, path);
    return descriptor;
}

int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    const int descriptor = real(folder, path, flags, mode);
    mark(descriptor, path);
    return descriptor;
}

ssize_t read(int descriptor, void* buffer, size_t count) {
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    if (descriptor >= 0 && descriptor < trackedDescriptors && slowDescriptors[descriptor]) waitAMinute();
    return real(descriptor, buffer, count);
}

ssize_t __read_chk(int descriptor, void* buffer, size_t count, size_t size) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, size_t)>("__read_chk");
    if (descriptor >= 0 && descriptor < trackedDescriptors && slowDescriptors[descriptor]) waitAMinute();
    return real(descriptor, buffer, count, size);
}

ssize_t pread64(int descriptor, void* buffer, size_t count, off64_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    if (descriptor >= 0 && descriptor < trackedDescriptors && slowDescriptors[descriptor]) waitAMinute();
    return real(descriptor, buffer, count, offset);
}

} // extern "C"
