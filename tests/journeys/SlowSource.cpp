// A slow source for the journeys, preloaded into the program (LD_PRELOAD): reading a file whose
// path contains "slow-source" waits a minute before it answers, as a file on a hung network
// mount would; listing a folder whose path contains "slow-listing" waits a quarter of a second
// each time, as on a slow network mount, so that a scan of such folders is certainly still
// running seconds after it began. Opening, reading and listing everything else is untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>

namespace {

constexpr int trackedDescriptors = 65536;
std::atomic<bool> slowDescriptors[trackedDescriptors];
std::atomic<bool> slowListings[trackedDescriptors];

bool contains(const char* path, const char* word) { return path && std::strstr(path, word); }

void mark(int descriptor, const char* path) {
    if (descriptor < 0 || descriptor >= trackedDescriptors) return;
    slowDescriptors[descriptor] = contains(path, "slow-source");
    slowListings[descriptor] = contains(path, "slow-listing");
}

bool isMarked(const std::atomic<bool>* marks, long descriptor) {
    return descriptor >= 0 && descriptor < trackedDescriptors && marks[descriptor];
}

void wait(timespec duration) {
    while (nanosleep(&duration, &duration) != 0) {
    }
}

void waitAMinute() { wait({60, 0}); }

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
    if (isMarked(slowDescriptors, descriptor)) waitAMinute();
    return real(descriptor, buffer, count);
}

ssize_t __read_chk(int descriptor, void* buffer, size_t count, size_t size) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, size_t)>("__read_chk");
    if (isMarked(slowDescriptors, descriptor)) waitAMinute();
    return real(descriptor, buffer, count, size);
}

ssize_t pread64(int descriptor, void* buffer, size_t count, off64_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    if (isMarked(slowDescriptors, descriptor)) waitAMinute();
    return real(descriptor, buffer, count, offset);
}

// The scanner lists folders with the getdents64 system call itself.
long syscall(long number, ...) {
    va_list arguments;
    va_start(arguments, number);
    long argument[6];
    for (long& each : argument) each = va_arg(arguments, long);
    va_end(arguments);
    static const auto real = next<long (*)(long, ...)>("syscall");
    if (number == SYS_getdents64 && isMarked(slowListings, argument[0])) wait({0, 250'000'000});
    return real(number, argument[0], argument[1], argument[2], argument[3], argument[4], argument[5]);
}

} // extern "C"
