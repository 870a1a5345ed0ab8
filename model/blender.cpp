/*
 * Blends two input records of one kind into the output and keeps the label text shown when they
 * cannot be blended. Blend() refreshes the message, empties the output if the inputs do not fit,
 * and otherwise fills it field by field. Changing or clearing a slot recomputes nothing, so
 * Blend() must be called again afterwards.
 */
#include "model/blender.h"

#include <cmath>
#include <limits>

#include "model/scoring.h"

namespace qrn {

THybridData EmptyHybrid()
{
    THybridData h;
    h.HybridID = -1;
    return h;
}

TBlenderState::TBlenderState()
{
    ClearInputs();
    ClearOutput();
}

void TBlenderState::ClearInputs()
{
    InputHybrids[0] = EmptyHybrid();
    InputHybrids[1] = EmptyHybrid();
}

void TBlenderState::ClearOutput() { OutputHybrid = EmptyHybrid(); }

bool TBlenderState::CannotBlend() const
{
    // Two empty slots have equal kinds as well, so the comparison below alone would let them
    // blend.
    if (Input(1).HybridID == -1 || Input(2).HybridID == -1)
        return true;
    return Input(1).HybridID != Input(2).HybridID;
}

void TBlenderState::UpdateBlendMessage()
{
    const std::int32_t k1 = Input(1).HybridID;
    const std::int32_t k2 = Input(2).HybridID;
    // Also true of two empty slots: the label is hidden and sMessage keeps its old text.
    if (k1 == k2) {
        fMessageVisible = false;
    } else if (k1 >= 0 && k2 >= 0) {
        sMessage = CrossBlendMessage;
        fMessageVisible = true;
    } else {
        sMessage = AddAnotherMessage;
        fMessageVisible = true;
    }
}

std::int32_t BlendQuantity(std::int32_t q1, std::int32_t q2)
{
    // 64-bit throughout: the sum of two 32-bit quantities may leave the 32-bit range.
    const std::int64_t s = static_cast<std::int64_t>(q1) + q2;
    const std::int64_t q = 19 * s / 20;
    if (q > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (q < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(q);
}

void TBlenderState::Blend()
{
    UpdateBlendMessage();
    if (CannotBlend()) {
        ClearOutput();
        return;
    }
    THybridData &in1 = Input(1);
    THybridData &in2 = Input(2);
    OutputHybrid.HybridID = in1.HybridID;
    // Taken before the inputs are raised to 1: quantities 0 and 10 give 9 here, 1 and 10 would
    // give 10.
    OutputHybrid.Quantity = BlendQuantity(in1.Quantity, in2.Quantity);
    OutputHybrid.Status = hsBlended;

    // With both at least 1, the total cannot be 0 and both weights are positive.
    if (in1.Quantity < 1)
        in1.Quantity = 1;
    if (in2.Quantity < 1)
        in2.Quantity = 1;

    // Weights in extended precision, then stored as doubles; the means in extended again.
    const long double total = static_cast<long double>(static_cast<std::int64_t>(in1.Quantity) + in2.Quantity);
    const double w1 = static_cast<double>(static_cast<long double>(in1.Quantity) / total);
    const double w2 = static_cast<double>(static_cast<long double>(in2.Quantity) / total);
    for (int a = 0; a < AspectCount; ++a) {
        const long double mean = static_cast<long double>(AspectAt(in1.Aspects, a)) * w1
                               + static_cast<long double>(AspectAt(in2.Aspects, a)) * w2;
        // By default nearbyint rounds halves to the even number: 2.5 becomes 2, 3.5 becomes 4.
        AspectAt(OutputHybrid.Aspects, a) = static_cast<std::int32_t>(std::nearbyint(mean));
    }
    OutputHybrid.CY = ComputeCY(OutputHybrid);
}

std::string QuantityText(std::int32_t q, std::string_view decimalSeparator)
{
    if (q < 1000000)
        return std::to_string(q);
    // 1250000 gives 13 tenths, "1.3M"; in 32 bits the added 50000 could overflow.
    const std::int64_t tenths = (static_cast<std::int64_t>(q) + 50000) / 100000;
    std::string text = std::to_string(tenths / 10);
    text += decimalSeparator;
    text += static_cast<char>('0' + tenths % 10);
    text += 'M';
    return text;
}

} // namespace qrn
