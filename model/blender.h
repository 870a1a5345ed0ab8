#pragma once
// The blend of two hybrids of one kind: the state of the blender's three slots and its rules.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/hybrid.h"

namespace qrn {

// An empty slot: HybridID -1, every other field 0.
THybridData EmptyHybrid();

inline constexpr std::string_view CrossBlendMessage = "There is no support for\rcross-blending at this time.";
inline constexpr std::string_view AddAnotherMessage = "Please add another hybrid";

class TBlenderState {
public:
    TBlenderState();

    // Slots are numbered 1 and 2.
    THybridData &Input(int n) { return InputHybrids[n - 1]; }
    const THybridData &Input(int n) const { return InputHybrids[n - 1]; }

    THybridData OutputHybrid = EmptyHybrid();
    bool FOutputDragging = false;

    // The message label: its text, and whether it shows.
    std::string sMessage;
    bool fMessageVisible = false;

    void ClearInputs();
    void ClearOutput();
    bool CannotBlend() const;
    void UpdateBlendMessage();
    // Recomputes the output from the inputs; raises input quantities below 1 to 1 for good.
    void Blend();

    bool HasOutput() const { return OutputHybrid.HybridID >= 0; }

private:
    THybridData InputHybrids[2];
};

// 95 % of the combined quantity, truncated toward zero; saturated to 32 bits.
std::int32_t BlendQuantity(std::int32_t q1, std::int32_t q2);

// "1.3M" from 1000000 up (tenths rounded half up, the given decimal separator), else plain.
std::string QuantityText(std::int32_t q, std::string_view decimalSeparator);

} // namespace qrn
