/*
 * Checks the byte form of a dragged hybrid by encoding records and decoding them again. The first
 * test fixes the exact layout and the round trip for both origins. The second alters one good
 * record in single ways and expects the decoder to refuse each, then checks the edge values that
 * must still pass.
 */
#include "files/drag_payload.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>

#include "model/blender.h"
#include "model/scoring.h"

namespace qrn {
namespace {

// Negative values and the largest 32-bit integer show that sign and full width survive the trip.
const THybridData Ferrite{5, 233, {700, -300, 600, 50, 2147483647}, -120, hsBlendedInvalid};

TEST(DragPayload, ARecordComesBackAsItWent)
{
    for (const DragOrigin origin : {DragOrigin::GridRow, DragOrigin::BlenderOutput}) {
        const QByteArray bytes = EncodeDragPayload(Ferrite, origin);
        // Ten big-endian 32-bit integers, as the program has always put them.
        QByteArray streamed;
        QDataStream out(&streamed, QIODevice::WriteOnly);
        // The order is origin, kind, CY, the five aspects, Quantity, Status. Each value must stay
        // a 32-bit int, since a wider type would stream more than four bytes.
        out << qint32(origin) << 5 << 233 << 700 << -300 << 600 << 50 << 2147483647 << -120 << 3;
        EXPECT_EQ(bytes, streamed);
        const std::optional<THybridDrag> drag = DecodeDragPayload(bytes);
        ASSERT_TRUE(drag);
        EXPECT_EQ(drag->hybrid, Ferrite);
        EXPECT_EQ(drag->origin, origin);
    }
}

TEST(DragPayload, AnythingButOneValidRecordIsRefused)
{
    // Changes a copy of Ferrite and encodes it unchecked, so the refusal has to come from
    // decoding.
    const auto with = [](auto change) {
        THybridData h = Ferrite;
        change(h);
        return EncodeDragPayload(h, DragOrigin::BlenderOutput);
    };
    const QByteArray valid = EncodeDragPayload(Ferrite, DragOrigin::BlenderOutput);
    QByteArray origin2 = valid;
    // The origin fills bytes 0 to 3 with the high byte first, so byte 3 alone makes it 2.
    origin2[3] = 2;
    // A record is exactly 40 bytes, so 39, 41 and 80 are all refused.
    const struct {
        const char *what;
        QByteArray bytes;
    } rows[] = {
        {"empty", {}},
        {"one byte short", valid.first(39)},
        {"one byte more", valid + '\0'},
        {"two records", valid + valid},
        {"origin 2", origin2},
        {"kind -1", with([](THybridData &h) { h.HybridID = -1; })},
        {"kind 9", with([](THybridData &h) { h.HybridID = 9; })},
        {"kind 42", with([](THybridData &h) { h.HybridID = 42; })},
        {"Status -1", with([](THybridData &h) { h.Status = -1; })},
        {"Status 4", with([](THybridData &h) { h.Status = 4; })},
        {"Status 7", with([](THybridData &h) { h.Status = 7; })},
    };
    THybridData emptyWithQuantity = EmptyHybrid();
    emptyWithQuantity.Quantity = 5;
    const struct {
        const char *what;
        QByteArray bytes;
    } empties[] = {
        {"empty record from a grid row", EncodeDragPayload(EmptyHybrid(), DragOrigin::GridRow)},
        {"empty output with a quantity", EncodeDragPayload(emptyWithQuantity, DragOrigin::BlenderOutput)},
    };
    for (const auto &row : rows)
        EXPECT_FALSE(DecodeDragPayload(row.bytes)) << row.what;
    for (const auto &row : empties)
        EXPECT_FALSE(DecodeDragPayload(row.bytes)) << row.what;
    // The blender's empty output is the one record of no kind that is carried.
    const auto empty = DecodeDragPayload(EncodeDragPayload(EmptyHybrid(), DragOrigin::BlenderOutput));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->hybrid, EmptyHybrid());
    // Kinds 0 and 8 are the ends of the accepted range, as -1 and 9 are refused above; status 3,
    // hsBlendedInvalid, is likewise the last before the refused 4.
    for (const std::int32_t kind : {0, 8})
        for (const std::int32_t status : {hsSpawned, hsBlendedInvalid})
            EXPECT_TRUE(DecodeDragPayload(with([&](THybridData &h) { h.HybridID = kind, h.Status = status; })));
}

} // namespace
} // namespace qrn
