// libFuzzer entry point: every input is written to a file and opened as a saved scan. Any
// crash, sanitizer report, leak or hang is a fault of the reader; errors are expected.
#include "OrmivaleCore/SavedScans/SavedScan.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::string& inputPath() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/ormivale-fuzz-" + std::to_string(getpid()) +
               ".ormivale";
    }();
    return path;
}

bool writeInput(const uint8_t* data, size_t size) {
    const int descriptor = open(inputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) return false;
    size_t written = 0;
    while (written < size) {
        const ssize_t result = write(descriptor, data + written, size - written);
        if (result <= 0) break;
        written += static_cast<size_t>(result);
    }
    close(descriptor);
    return written == size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!writeInput(data, size)) return 0;
    const auto url = ormivale::URL::fileURL(inputPath());
    (void)ormivale::SavedScan::read(url);
    (void)ormivale::SavedScan::scanTimeOfFile(url);
    unlink(inputPath().c_str());
    return 0;
}
