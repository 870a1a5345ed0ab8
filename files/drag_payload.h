#pragma once
// The bytes of the program's own drag payload: where the drag began and one hybrid record, as
// ten big-endian 32-bit integers. Another process can offer the same MIME type, so the bytes are
// outside input like a file's.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

#include "model/hybrid.h"

namespace qrn {

enum class DragOrigin { GridRow, BlenderOutput };

struct THybridDrag {
    THybridData hybrid;
    DragOrigin origin;
};

QByteArray EncodeDragPayload(const THybridData &hybrid, DragOrigin origin);

// The drag, or nothing unless the bytes are exactly one record of a known origin, a kind 0..8
// and a Status 0..3 (whatever is dropped can be kept in the list and saved), or the blender's
// empty output, which every drop target refuses.
std::optional<THybridDrag> DecodeDragPayload(QByteArrayView bytes);

} // namespace qrn
