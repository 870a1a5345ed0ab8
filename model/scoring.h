#pragma once
// CY score, the out-of-bounds flag and the CY tiers with their colours.

#include <array>
#include <cmath>
#include <cstdint>

#include "model/hybrid.h"

namespace qrn {

inline constexpr std::int32_t hsSpawned = 0;
inline constexpr std::int32_t hsBlended = 1;
inline constexpr std::int32_t hsSpawnedInvalid = 2;
inline constexpr std::int32_t hsBlendedInvalid = 3;
inline constexpr std::int32_t hsInvalidFlag = 2;

// Per kind, each aspect's minimum and span (max - min) as 32-bit patterns, and the spans' sum: an
// aspect lies within its bounds exactly when its distance from the minimum, wrapped, is at most
// the span, and CY is the distances' sum over the spans' sum.
struct TAspectRanges {
    std::array<std::uint32_t, AspectCount> min{}, span{};
    std::int32_t spanSum = 0;
};
inline constexpr std::array<TAspectRanges, HybridKindCount> AspectRanges = [] {
    std::array<TAspectRanges, HybridKindCount> ranges{};
    for (int k = 0; k < HybridKindCount; ++k) {
        std::uint32_t sum = 0;
        for (int a = 0; a < AspectCount; ++a) {
            if (AspectMin(k, a) > AspectMax(k, a))
                throw "a kind's minimum above its maximum"; // stops the compilation
            ranges[std::size_t(k)].min[std::size_t(a)] = static_cast<std::uint32_t>(AspectMin(k, a));
            ranges[std::size_t(k)].span[std::size_t(a)] = static_cast<std::uint32_t>(AspectMax(k, a)) - static_cast<std::uint32_t>(AspectMin(k, a));
            sum += ranges[std::size_t(k)].span[std::size_t(a)];
        }
        ranges[std::size_t(k)].spanSum = static_cast<std::int32_t>(sum);
    }
    return ranges;
}();

// Inline, as are the bounds' checks below: the CSV import and the checks of a new list call them
// for every entry. Reads HybridID (0..8) and the aspects; the sums wrap as 32-bit two's complement.
inline std::int32_t ComputeCY(const THybridData &hybrid)
{
    const TAspectRanges &r = AspectRanges[std::size_t(hybrid.HybridID)];
    // Unsigned arithmetic gives the 32-bit wrap without signed overflow.
    std::uint32_t n = 0;
    for (int a = 0; a < AspectCount; ++a)
        n += static_cast<std::uint32_t>(AspectAt(hybrid.Aspects, a)) - r.min[std::size_t(a)];
    const double ratio = static_cast<double>(static_cast<std::int32_t>(n)) / static_cast<double>(r.spanSum);
    return static_cast<std::int32_t>(std::nearbyint(ratio * 1000.0));
}

inline bool IsWithinBounds(const THybridData &hybrid)
{
    const TAspectRanges &r = AspectRanges[std::size_t(hybrid.HybridID)];
    bool outside = false; // every aspect tested, without a branch
    for (int a = 0; a < AspectCount; ++a)
        outside |= static_cast<std::uint32_t>(AspectAt(hybrid.Aspects, a)) - r.min[std::size_t(a)] > r.span[std::size_t(a)];
    return !outside;
}

// Sets or clears the out-of-bounds part of Status; the source part never changes.
inline void CheckHybridBounds(THybridData &hybrid)
{
    if (IsWithinBounds(hybrid)) {
        if (hybrid.Status >= hsInvalidFlag)
            hybrid.Status -= hsInvalidFlag;
    } else if (hybrid.Status <= 1) {
        hybrid.Status += hsInvalidFlag;
    }
}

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
