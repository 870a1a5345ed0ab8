#pragma once
// The program's own drag payload: one hybrid record and where the drag began.

#include <QMimeData>
#include <optional>

#include "model/hybrid.h"

namespace qrn {

enum class DragOrigin { GridRow, BlenderOutput };

inline constexpr char HybridMimeType[] = "application/x-quorrin-hybrid";

QMimeData *NewHybridMimeData(const THybridData &hybrid, DragOrigin origin);

struct THybridDrag {
    THybridData hybrid;
    DragOrigin origin;
};
// Nothing for foreign or damaged data.
std::optional<THybridDrag> ReadHybridMimeData(const QMimeData *mime);

} // namespace qrn
