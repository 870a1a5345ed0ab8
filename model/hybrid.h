#pragma once
// The hybrid record and the fixed nine-kind catalogue.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qrn {

struct TAspect {
    std::int32_t Con = 0;
    std::int32_t Den = 0;
    std::int32_t Mal = 0;
    std::int32_t Rea = 0;
    std::int32_t Res = 0;

    friend bool operator==(const TAspect &, const TAspect &) = default;
};

struct THybridData {
    std::int32_t HybridID = 0;
    std::int32_t CY = 0;
    TAspect Aspects;
    std::int32_t Quantity = 0;
    std::int32_t Status = 0;

    friend bool operator==(const THybridData &, const THybridData &) = default;
};

using THybridDataArray = std::vector<THybridData>;

inline constexpr int HybridKindCount = 9;

// How often each kind occurs in a run of consecutive entries of a list.
struct THybridKindRun {
    std::uint32_t entries = 0;
    std::array<std::uint32_t, HybridKindCount> kinds{};
};
// A list's entries run by run in list order, each run's kinds counted (as a reader counts them
// while it reads): a sort by kind needs no pass of its own to count them.
using THybridKindRuns = std::vector<THybridKindRun>;

inline constexpr int AspectCount = 5;

inline constexpr std::array<std::string_view, HybridKindCount> HybridNames = {
    "Azurite", "Basalt", "Bismuth", "Brimstone", "Coralite",
    "Ferrite", "Quartzite", "Regolith", "Silicate",
};

// Per kind: ConMin, ConMax, DenMin, DenMax, MalMin, MalMax, ReaMin, ReaMax, ResMin, ResMax.
using THybridBounds = std::array<std::int32_t, 2 * AspectCount>;
inline constexpr std::array<THybridBounds, HybridKindCount> HybridBounds = {{
    {260, 463, 613, 931, 531, 826, 16, 146, 0, 128},
    {8, 134, 260, 469, 531, 830, 0, 120, 613, 931},
    {613, 931, 531, 826, 16, 146, 260, 471, 0, 120},
    {0, 126, 531, 830, 260, 463, 613, 931, 16, 144},
    {16, 140, 0, 122, 260, 467, 531, 828, 613, 937},
    {613, 985, 260, 471, 531, 822, 8, 132, 16, 144},
    {8, 138, 613, 929, 0, 122, 260, 467, 531, 828},
    {613, 933, 16, 146, 0, 128, 531, 822, 260, 465},
    {260, 465, 531, 826, 8, 136, 16, 148, 613, 929},
}};

// Short aspect names in field order, as the user sees them.
inline constexpr std::array<std::string_view, AspectCount> AspectNames = {"Con", "Den", "Mal", "Rea", "Res"};

inline constexpr bool IsKnownKind(std::int32_t kind) { return kind >= 0 && kind < HybridKindCount; }

// Aspect a (0 Con .. 4 Res) of a record; lets tables and columns walk the five fields. Inline,
// as the readers call it for every field of a long list.
inline std::int32_t &AspectAt(TAspect &aspects, int a)
{
    switch (a) {
    case 0: return aspects.Con;
    case 1: return aspects.Den;
    case 2: return aspects.Mal;
    case 3: return aspects.Rea;
    default: return aspects.Res;
    }
}
inline std::int32_t AspectAt(const TAspect &aspects, int a) { return AspectAt(const_cast<TAspect &>(aspects), a); }

constexpr std::int32_t AspectMin(std::int32_t kind, int a) { return HybridBounds[kind][2 * a]; }
constexpr std::int32_t AspectMax(std::int32_t kind, int a) { return HybridBounds[kind][2 * a + 1]; }

// A fresh hybrid of a known kind: minimum aspects, quantity 0, spawned, CY 0.
THybridData NewHybridData(std::int32_t kind);

// The kind whose name equals the text with ASCII letters folded, or -1. Nothing is trimmed.
std::int32_t FindHybridType(std::string_view name);

} // namespace qrn
