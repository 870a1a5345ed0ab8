#include "model/cores.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace qrn {

namespace {

unsigned AskCores()
{
    unsigned cores = std::thread::hardware_concurrency();
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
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

} // namespace qrn
