/*
 * Packs a record and its drag origin into mime data, reads them back under the same format name,
 * and settles a drop's action.
 */
#include "ui/hybrid_mime.h"

#include <QDropEvent>

namespace qrn {

QMimeData *NewHybridMimeData(const THybridData &hybrid, DragOrigin origin)
{
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(HybridMimeType), EncodeDragPayload(hybrid, origin));
    return mime;
}

std::optional<THybridDrag> ReadHybridMimeData(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(HybridMimeType)))
        return std::nullopt;
    return DecodeDragPayload(mime->data(QString::fromLatin1(HybridMimeType)));
}

void AcceptDropAsCopy(QDropEvent *event)
{
    // accept() keeps the action just set; acceptProposedAction() would restore the proposed one,
    // which may be a move.
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

} // namespace qrn
