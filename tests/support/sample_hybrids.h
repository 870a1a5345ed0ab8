#pragma once
// Hybrids the tests build by hand, scored as the program scores them.

#include <cstdint>

#include "model/scoring.h"

namespace qrn::test {

// A Ferrite with these aspects and quantity, its CY computed from them.
inline THybridData Ferrite(TAspect aspects, std::int32_t quantity)
{
    THybridData h = NewHybridData(5);
    h.Aspects = aspects;
    h.Quantity = quantity;
    h.CY = ComputeCY(h);
    return h;
}

} // namespace qrn::test
