#pragma once
// How many processors this process may run on: where it is bound to some of the machine's
// (a container, taskset), threads for each of the others would only take turns.

#include <optional>
#include <string_view>

namespace qrn {

// At least 1; asked once, then kept, since asking reads the system's files.
unsigned UsableCores();

// How many threads of the whole system run or wait for a processor at this moment, the caller
// among them; nothing where the system does not tell (only Linux does, cheaply).
std::optional<unsigned> RunnableThreads();
// The same count read from the text of Linux's /proc/loadavg.
std::optional<unsigned> RunnableInLoadAverage(std::string_view text);

} // namespace qrn
