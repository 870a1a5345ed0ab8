/*
 * Scores an entry by how far its aspects stand above their kind's minimums, and marks in Status
 * whether they keep to the kind's bounds. CheckHybridBounds takes its answer from IsWithinBounds.
 */
#include "model/scoring.h"

#include <cmath>

namespace qrn {

std::int32_t ComputeCY(const THybridData &hybrid)
{
    const THybridBounds &b = HybridBounds[hybrid.HybridID];
    // Unsigned arithmetic gives the 32-bit wrap without signed overflow.
    std::uint32_t n = 0;
    std::uint32_t s = 0;
    for (int a = 0; a < AspectCount; ++a) {
        n += static_cast<std::uint32_t>(AspectAt(hybrid.Aspects, a)) - static_cast<std::uint32_t>(b[2 * a]);
        s += static_cast<std::uint32_t>(b[2 * a + 1]) - static_cast<std::uint32_t>(b[2 * a]);
    }
    // Both sums are read back as signed, so aspects below their minimums can give a negative
    // score.
    const double ratio = static_cast<double>(static_cast<std::int32_t>(n)) / static_cast<double>(static_cast<std::int32_t>(s));
    return static_cast<std::int32_t>(std::nearbyint(ratio * 1000.0));
}

bool IsWithinBounds(const THybridData &hybrid)
{
    for (int a = 0; a < AspectCount; ++a) {
        const std::int32_t v = AspectAt(hybrid.Aspects, a);
        if (v < AspectMin(hybrid.HybridID, a) || v > AspectMax(hybrid.HybridID, a))
            return false;
    }
    return true;
}

void CheckHybridBounds(THybridData &hybrid)
{
    if (IsWithinBounds(hybrid)) {
        if (hybrid.Status >= hsInvalidFlag)
            hybrid.Status -= hsInvalidFlag;
    } else if (hybrid.Status <= 1) {
        // Only 0 and 1 gain the flag, so checking twice adds it once: 1 becomes 3 and then stays
        // 3.
        hybrid.Status += hsInvalidFlag;
    }
}

} // namespace qrn
