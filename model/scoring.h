#pragma once
// CY score, the out-of-bounds flag and the CY tiers with their colours.

#include <array>
#include <cstdint>

#include "model/hybrid.h"

namespace qrn {

inline constexpr std::int32_t hsSpawned = 0;
inline constexpr std::int32_t hsBlended = 1;
inline constexpr std::int32_t hsSpawnedInvalid = 2;
inline constexpr std::int32_t hsBlendedInvalid = 3;
inline constexpr std::int32_t hsInvalidFlag = 2;

// Reads HybridID (0..8) and the aspects; the sums wrap as 32-bit two's complement.
std::int32_t ComputeCY(const THybridData &hybrid);

// Sets or clears the out-of-bounds part of Status; the source part never changes.
void CheckHybridBounds(THybridData &hybrid);

bool IsWithinBounds(const THybridData &hybrid);

inline constexpr std::array<std::int32_t, 7> CYTierThresholds = {-999, 1, 168, 335, 502, 669, 836};

// Colours as 0x00BBGGRR, indexed by tier + 1.
inline constexpr std::array<std::uint32_t, 7> CYTierColours = {
    0x0000FFFF, 0x00E6E6E6, 0x00FFFFFF, 0x00DDFFDF, 0x00FFDCCE, 0x00FCCEFF, 0x00CEE0FF,
};
inline constexpr std::array<std::uint32_t, 7> CYTierTextColours = {
    0x000000FF, 0x00808080, 0x00000000, 0x00008000, 0x00FF0000, 0x00800080, 0x000080FF,
};

// -1 below 1, then 0..5 by the thresholds reached.
constexpr int CYTier(std::int32_t cy)
{
    if (cy < 1)
        return -1;
    int tier = 0;
    for (std::size_t t = 2; t < CYTierThresholds.size(); ++t)
        if (cy >= CYTierThresholds[t])
            ++tier;
    return tier;
}

} // namespace qrn
