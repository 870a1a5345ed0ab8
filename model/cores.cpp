/*
 * Finds how many processors the process may use and how many threads are runnable system-wide. The
 * first is worked out once and kept; the second is read anew at each call, with the parsing apart
 * from the file access.
 */
#include "model/cores.h"

#include <algorithm>
#include <string_view>
#include <thread>

#if defined(__linux__)
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#endif

namespace qrn {

namespace {

unsigned AskCores()
{
    unsigned cores = std::thread::hardware_concurrency();
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    // hardware_concurrency may return 0 for unknown, which must not win the minimum; if the
    // affinity call fails, its count stands.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        cores = cores == 0 ? unsigned(CPU_COUNT(&set)) : std::min(cores, unsigned(CPU_COUNT(&set)));
#endif
    return std::max(cores, 1u);
}

} // namespace

unsigned UsableCores()
{
    static const unsigned cores = AskCores();
    return cores;
}

std::optional<unsigned> RunnableInLoadAverage(std::string_view text)
{
    // The fourth field: running and runnable threads now, "/", all threads.
    std::size_t at = 0;
    // Steps past three spaces: in "0.20 0.18 0.12 2/80 1120" it stops at the 2.
    for (int field = 0; field < 3; ++field) {
        at = text.find(' ', at);
        if (at == std::string_view::npos)
            return std::nullopt;
        ++at;
    }
    unsigned runnable = 0;
    const std::size_t digits = at;
    // Nine digits at most, so the number cannot overflow; a tenth digit fails the "/" check below.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && at - digits < 9; ++at)
        runnable = runnable * 10 + unsigned(text[at] - '0');
    if (at == digits || at == text.size() || text[at] != '/')
        return std::nullopt;
    return runnable;
}

std::optional<unsigned> RunnableThreads()
{
#if defined(__linux__)
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[128];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    return RunnableInLoadAverage(std::string_view(text, std::size_t(got)));
#else
    return std::nullopt;
#endif
}

} // namespace qrn
