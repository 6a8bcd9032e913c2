/*
 * Builds a small seccomp filter program and installs it in the calling process. The program checks
 * the architecture, compares the call's number with each listed one, may check the first argument,
 * and then either allows the call or returns the error.
 */
#include "Support/FailingSystemCalls.hpp"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>

#include <cstddef>
#include <cstdint>

namespace ormivale::testing {

bool failSystemCallsFromNowOn(const std::vector<long>& calls, int code, std::optional<int> fromDescriptor) {
#if defined(__x86_64__)
    constexpr uint32_t architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t architecture = AUDIT_ARCH_AARCH64;
#else
    constexpr uint32_t architecture = 0;
    return false;
#endif
    // The error number travels in the low 16 bits of the filter's return value.
    const uint32_t failed = SECCOMP_RET_ERRNO | (uint32_t(code) & SECCOMP_RET_DATA);
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    // Each matching number jumps past the others to the descriptor's check or the failure.
    for (size_t index = 0; index < calls.size(); ++index) {
        // With two calls the first match skips 2 steps, the second comparison and the "allow", and
        // the second skips 1. The distance has to fit in 8 bits, so at most 255 calls can be
        // listed.
        const auto skip = static_cast<unsigned char>(calls.size() - index);
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(calls[index]), skip, 0));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    if (fromDescriptor) {
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
        // The comparison is unsigned, so a negative value such as AT_FDCWD counts as large and
        // fails too.
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, uint32_t(*fromDescriptor), 1, 0));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, failed));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // Without privileges, the kernel takes a filter only after this flag is set.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace ormivale::testing
