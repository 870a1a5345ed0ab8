#pragma once
// The program's own drag payload: one hybrid record and where the drag began.

#include <QMimeData>
#include <optional>

#include "files/drag_payload.h"
#include "model/hybrid.h"

class QDropEvent;

namespace qrn {

inline constexpr char HybridMimeType[] = "application/x-quorrin-hybrid";

QMimeData *NewHybridMimeData(const THybridData &hybrid, DragOrigin origin);

// Nothing for foreign, damaged or invalid data (DecodeDragPayload): a drop target refuses the
// drag at its enter then.
std::optional<THybridDrag> ReadHybridMimeData(const QMimeData *mime);

// Accepts a drag-over or drop as a copy where the source offers one: a drop target of this
// program never takes anything away from the drag's source.
void AcceptDropAsCopy(QDropEvent *event);

} // namespace qrn
