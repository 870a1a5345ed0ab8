/*
 * Packs a hybrid and its drag origin into a fixed 40-byte block, and unpacks such a block only
 * after checking it. Both directions depend on one field order, which Fields sets for the encoder
 * and the decoder's structured binding repeats by hand, so the two must change together.
 */
#include "files/drag_payload.h"

#include <QtEndian>

#include <array>

#include "model/blender.h"
#include "model/scoring.h"

namespace qrn {

namespace {

constexpr qsizetype FieldCount = 10;

std::array<std::int32_t, FieldCount> Fields(const THybridData &h, DragOrigin origin)
{
    return {static_cast<std::int32_t>(origin), h.HybridID, h.CY, h.Aspects.Con, h.Aspects.Den,
            h.Aspects.Mal, h.Aspects.Rea, h.Aspects.Res, h.Quantity, h.Status};
}

} // namespace

QByteArray EncodeDragPayload(const THybridData &hybrid, DragOrigin origin)
{
    // Needs no clearing: the loop below fills all 40 bytes, ten fields of 4.
    QByteArray bytes(FieldCount * 4, Qt::Uninitialized);
    char *out = bytes.data();
    for (const std::int32_t field : Fields(hybrid, origin)) {
        qToBigEndian(field, out);
        out += 4;
    }
    return bytes;
}

std::optional<THybridDrag> DecodeDragPayload(QByteArrayView bytes)
{
    // Checked before any read: the last field is taken from bytes 36 to 39.
    if (bytes.size() != FieldCount * 4)
        return std::nullopt;
    std::array<std::int32_t, FieldCount> f;
    for (qsizetype i = 0; i < FieldCount; ++i)
        f[std::size_t(i)] = qFromBigEndian<std::int32_t>(bytes.data() + 4 * i);
    const auto [origin, kind, cy, con, den, mal, rea, res, quantity, status] = f;
    // Tested while still an integer, so the cast below yields only GridRow (0) or BlenderOutput
    // (1).
    if (origin < 0 || origin > 1)
        return std::nullopt;
    THybridDrag drag{};
    drag.origin = static_cast<DragOrigin>(origin);
    // The blender's empty output can be dragged: it marks the slots it passes and is dropped
    // nowhere. It is exactly the empty record, nothing else of an unknown kind.
    if (drag.origin == DragOrigin::BlenderOutput && bytes == EncodeDragPayload(EmptyHybrid(), drag.origin)) {
        drag.hybrid = EmptyHybrid();
        return drag;
    }
    // CY, the aspects and Quantity have no range check; any 32-bit value passes through.
    if (!IsKnownKind(kind) || status < hsSpawned || status > hsBlendedInvalid)
        return std::nullopt;
    drag.hybrid.HybridID = kind;
    drag.hybrid.CY = cy;
    drag.hybrid.Aspects = {con, den, mal, rea, res};
    drag.hybrid.Quantity = quantity;
    drag.hybrid.Status = status;
    return drag;
}

} // namespace qrn
