#include "ui/hybrid_mime.h"

#include <QDataStream>
#include <QDropEvent>
#include <QIODevice>

namespace qrn {

QMimeData *NewHybridMimeData(const THybridData &hybrid, DragOrigin origin)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << static_cast<qint32>(origin) << hybrid.HybridID << hybrid.CY << hybrid.Aspects.Con << hybrid.Aspects.Den
        << hybrid.Aspects.Mal << hybrid.Aspects.Rea << hybrid.Aspects.Res << hybrid.Quantity << hybrid.Status;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(HybridMimeType), bytes);
    return mime;
}

std::optional<THybridDrag> ReadHybridMimeData(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(HybridMimeType)))
        return std::nullopt;
    const QByteArray bytes = mime->data(QString::fromLatin1(HybridMimeType));
    QDataStream in(bytes);
    qint32 origin = 0;
    THybridDrag drag{};
    THybridData &h = drag.hybrid;
    in >> origin >> h.HybridID >> h.CY >> h.Aspects.Con >> h.Aspects.Den >> h.Aspects.Mal >> h.Aspects.Rea >>
        h.Aspects.Res >> h.Quantity >> h.Status;
    if (in.status() != QDataStream::Ok || origin < 0 || origin > 1)
        return std::nullopt;
    drag.origin = static_cast<DragOrigin>(origin);
    return drag;
}

void AcceptDropAsCopy(QDropEvent *event)
{
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

} // namespace qrn
