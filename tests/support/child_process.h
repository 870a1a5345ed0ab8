#pragma once
// Runs a test's body in a forked child, for faults that would end, stall or damage the test
// process: a memory limit, a file-size limit, a read that might block, a dropped privilege.

#include <cstdio>
#include <functional>
#include <string>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qrn::test {

// AddressSanitizer reserves terabytes of address space up front and ends the process on a
// failed allocation, so an address-space limit cannot be tested under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool AddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool AddressSanitized = true;
#else
inline constexpr bool AddressSanitized = false;
#endif
#else
inline constexpr bool AddressSanitized = false;
#endif

// What the body returned, or how the child ended when it returned nothing (a crash, an abort,
// the alarm after timeoutSeconds).
inline std::string RunInChild(const std::function<std::string()> &body, unsigned timeoutSeconds = 30)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "skip: no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return "skip: cannot fork";
    if (pid == 0) {
        close(fds[0]);
        alarm(timeoutSeconds);
        std::string report;
        try {
            report = body();
        } catch (...) {
            // Never back into the test runner: the child would go on to run the other tests.
            report = "child threw";
        }
        (void)!write(fds[1], report.data(), report.size());
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (report.empty())
        report = WIFSIGNALED(status) ? "child ended by signal " + std::to_string(WTERMSIG(status))
                                     : "child ended with status " + std::to_string(WEXITSTATUS(status));
    return report;
}

// Root ignores file permissions, so a fault made with them needs a child that has given up root
// for the unprivileged user nobody. True when the process now runs unprivileged.
inline bool DropToNobody()
{
    if (geteuid() != 0)
        return true;
    return setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0;
}

// Limits the address space to what the process maps now plus headroom bytes. Memory that earlier
// tests freed is handed back first, or an allocation could be served from it past the limit.
inline bool LimitAddressSpace(std::size_t headroom)
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return false;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    if (!read)
        return false;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit value{limit, limit};
    return setrlimit(RLIMIT_AS, &value) == 0;
}

} // namespace qrn::test
