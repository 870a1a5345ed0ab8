#pragma once
// The program's own drag payload: one hybrid record and where the drag began.

#include <QMimeData>
#include <optional>

#include "model/hybrid.h"

class QDropEvent;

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

// Accepts a drag-over or drop as a copy where the source offers one: a drop target of this
// program never takes anything away from the drag's source.
void AcceptDropAsCopy(QDropEvent *event);

} // namespace qrn
