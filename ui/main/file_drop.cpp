/*
 * Lets a window take one file dragged in from outside while its widgets keep their own drags. A
 * single event filter, installed on the window and its drop-taking children, runs the same test on
 * enter, move and drop, so what is accepted while hovering is what a drop delivers. The path
 * reaches the callback only from a later turn of the event loop.
 */
#include "ui/main/file_drop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "ui/hybrid_mime.h"

namespace qrn {

std::optional<QString> DroppedLocalFile(const QMimeData *mime)
{
    if (!mime || mime->hasFormat(QLatin1String(HybridMimeType)) || !mime->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = mime->urls();
    // Two files dragged together are refused as a whole, not cut down to the first.
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const QFileInfo file(urls.front().toLocalFile());
    // A FIFO or device goes on to the load, which refuses it with its own message.
    if (!file.exists() || file.isDir())
        return std::nullopt;
    return file.absoluteFilePath();
}

namespace {

class TFileDropFilter final : public QObject {
public:
    TFileDropFilter(QWidget &window, std::function<void(const QString &)> open)
        : QObject(&window), m_open(std::move(open))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return QObject::eventFilter(watched, event);
        // Enter and move events derive from QDropEvent, so one cast serves the three types let
        // through above.
        auto *drop = static_cast<QDropEvent *>(event);
        const std::optional<QString> path = DroppedLocalFile(drop->mimeData());
        if (!path)
            return QObject::eventFilter(watched, event);
        AcceptDropAsCopy(drop);
        if (type == QEvent::Drop)
            QTimer::singleShot(0, this, [open = m_open, file = *path] { open(file); });
        // Stops the event here, so the watched widget never handles the file drag itself.
        return true;
    }

private:
    std::function<void(const QString &)> m_open;
};

} // namespace

// Call once the child widgets exist and accept drops: later ones get no filter.
void AcceptFileDrops(QWidget &window, std::function<void(const QString &)> open)
{
    auto *filter = new TFileDropFilter(window, std::move(open));
    window.setAcceptDrops(true);
    window.installEventFilter(filter);
    // A widget that takes drops gets them before the window would.
    for (QWidget *child : window.findChildren<QWidget *>())
        if (child->acceptDrops())
            child->installEventFilter(filter);
}

} // namespace qrn
