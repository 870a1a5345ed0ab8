#pragma once
// How many processors this process may run on: where it is bound to some of the machine's
// (a container, taskset), threads for each of the others would only take turns.

namespace qrn {

// At least 1; asked once, then kept, since asking reads the system's files.
unsigned UsableCores();

} // namespace qrn
