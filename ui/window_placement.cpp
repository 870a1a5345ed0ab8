#include "ui/window_placement.h"

#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace qrn {

namespace {

const QString kState = QStringLiteral("State");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kTopmost = QStringLiteral("Topmost");

// Frame margins as the window has them now: all zero until a window manager has framed it.
QMargins FrameMargins(const QWidget &w)
{
    const QRect outer = w.frameGeometry();
    const QRect inner = w.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Beyond the toolkit's largest window size no value can be a place on a screen or a size it
// can make; such a hand-edited value counts as absent (and keeps rectangle sums from overflowing).
std::optional<int> ReadCoordinate(const TSettingsStore &store, const QString &section,
                                  const QString &name)
{
    const auto value = store.ReadInteger(section, name);
    if (!value || *value < -QWIDGETSIZE_MAX || *value > QWIDGETSIZE_MAX)
        return std::nullopt;
    return static_cast<int>(*value);
}

} // namespace

TFormPersist::TFormPersist(QWidget *window, TSettingsStore &store, QString section,
                           TPersistKind kind)
    : m_window(window), m_store(store), m_section(std::move(section)), m_kind(kind)
{
    Capture();
    m_window->installEventFilter(this);
}

bool TFormPersist::IsNormal() const
{
    return !(m_window->windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void TFormPersist::Capture()
{
    if (m_window && IsNormal()) {
        m_normal = m_window->frameGeometry();
        m_normalFramed = Framed();
    }
}

// A window manager may report the new size of a maximise before the new state; the capture
// waits one turn of the event loop so that the state it is judged by has arrived.
void TFormPersist::NoteGeometryChange()
{
    if (!IsNormal() || m_capturePending)
        return;
    m_capturePending = true;
    QTimer::singleShot(0, this, [this] { CommitCapture(); });
}

void TFormPersist::CommitCapture()
{
    if (!m_capturePending)
        return;
    m_capturePending = false;
    Capture();
}

bool TFormPersist::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            NoteGeometryChange();
            if ((m_settlePending || m_awaitingFrame) && IsNormal())
                QTimer::singleShot(0, this, [this] { SettleAfterMap(); });
            break;
        case QEvent::WindowStateChange:
            // A capture still waiting may hold the maximised size. Returning to normal needs
            // none: the window goes back to the rectangle captured before, and any move from
            // there arrives as its own event.
            m_capturePending = false;
            // A window first shown minimised or maximised was captured before it had a frame;
            // back in the normal state, the rectangle it returns to is taken again once framed.
            m_awaitingFrame = IsNormal() && !m_normalFramed;
            break;
        case QEvent::Show:
            // Only the program's own showing restores; the window system's (un-minimising)
            // must not re-apply what was stored.
            if (!event->spontaneous()) {
                m_shown = true;
                m_storedSinceShown = false;
                Restore();
                // The frame a window manager puts around the window comes after the showing and
                // moves only the outer rectangle: no move or resize tells of it. Once the state
                // changes, the rectangle the window returns to is the one captured before.
                m_awaitingFrame = IsNormal();
                if (QWindow *handle = m_window->windowHandle())
                    handle->installEventFilter(this);
            }
            break;
        case QEvent::Hide:
            if (!event->spontaneous())
                Store();
            break;
        default:
            break;
        }
    } else if (m_window && watched == m_window->windowHandle() && event->type() == QEvent::Expose &&
               (m_settlePending || m_awaitingFrame)) {
        // Post to the next turn: the frame's size is known once the window is on screen.
        QTimer::singleShot(0, this, [this] { SettleAfterMap(); });
    }
    return QObject::eventFilter(watched, event);
}

void TFormPersist::StoreIfNeeded()
{
    if (m_shown && !m_storedSinceShown)
        Store();
}

void TFormPersist::Store()
{
    if (!m_window)
        return;
    CommitCapture();
    if (m_awaitingFrame && !m_settlePending)
        CaptureIfFramed();
    const Qt::WindowStates state = m_window->windowState();
    const int stateValue = (state & Qt::WindowMinimized) ? 1 : (state & Qt::WindowMaximized) ? 2 : 0;
    m_store.WriteInteger(m_section, kState, stateValue);
    if (m_kind == TPersistKind::MainWindow) {
        m_store.WriteInteger(m_section, kWidth, m_normal.width());
        m_store.WriteInteger(m_section, kHeight, m_normal.height());
    }
    m_store.WriteInteger(m_section, kLeft, m_normal.left());
    m_store.WriteInteger(m_section, kTop, m_normal.top());
    m_storedSinceShown = true;
}

bool TFormPersist::TitleBarOnAScreen(const QRect &outer)
{
    const QRect strip(outer.left(), outer.top(), std::max(outer.width(), 1), kTitleBarStrip);
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [&](const QScreen *screen) {
        return screen->availableGeometry().intersects(strip);
    });
}

void TFormPersist::Restore()
{
    if (!m_window)
        return;
    QWidget &w = *m_window;
    const auto left = ReadCoordinate(m_store, m_section, kLeft);
    const auto top = ReadCoordinate(m_store, m_section, kTop);
    const auto width = ReadCoordinate(m_store, m_section, kWidth);
    const auto height = ReadCoordinate(m_store, m_section, kHeight);

    const QMargins frame = FrameMargins(w);
    QRect outer = w.frameGeometry();
    m_restoredPosition = false;
    m_restoredSize = false;

    if (m_kind == TPersistKind::MainWindow && width && height && *width >= 0 && *height >= 0 &&
        IsNormal()) {
        // The window's own limits are client sizes; the stored size is outer.
        const QSize client(*width - frame.left() - frame.right(),
                           *height - frame.top() - frame.bottom());
        outer.setSize(client.boundedTo(w.maximumSize()).expandedTo(w.minimumSize()).grownBy(frame));
        m_restoredSize = true;
    }
    if (left && top && IsNormal()) {
        // A position from a screen that is gone would open the window out of sight.
        const QRect candidate(QPoint(*left, *top), outer.size());
        if (TitleBarOnAScreen(candidate)) {
            outer.moveTopLeft(candidate.topLeft());
            m_restoredPosition = true;
        }
    }
    if (m_restoredSize)
        w.resize(outer.size().shrunkBy(frame));
    if (m_restoredPosition)
        w.move(outer.topLeft());
    m_restoredOuter = outer;
    m_settlePending = (m_restoredPosition || m_restoredSize) && frame.isNull();

    // The normal rectangle goes first, so that leaving a restored maximised state returns to it.
    Capture();
    m_capturePending = false;

    if (const auto state = m_store.ReadInteger(m_section, kState)) {
        Qt::WindowStates states = w.windowState();
        const bool known = *state >= 0 && *state <= 2;
        if (known) {
            states &= ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
            if (*state == 1)
                states |= Qt::WindowMinimized;
            else if (*state == 2)
                states |= Qt::WindowMaximized;
            w.setWindowState(states);
        } else if (m_kind == TPersistKind::MainWindow) {
            w.setWindowState(states & ~Qt::WindowMinimized);
        }
    }

    if (const auto topmost = m_store.ReadBool(m_section, kTopmost); topmost && *topmost)
        ApplyTopmost();
}

// Changing a shown widget's flags would hide and recreate it; the stays-on-top hint is only
// a window-system property, so it is told to the native window directly.
void TFormPersist::ApplyTopmost()
{
    QWidget &w = *m_window;
    if (w.windowFlags() & Qt::WindowStaysOnTopHint)
        return;
    w.overrideWindowFlags(w.windowFlags() | Qt::WindowStaysOnTopHint);
    if (QWindow *handle = w.windowHandle())
        handle->setFlags(handle->flags() | Qt::WindowStaysOnTopHint);
}

// Not framed (yet, or ever), or margins reported before the window's own geometry caught up:
// right after mapping a window manager may do that, and such margins are no frame at all.
bool TFormPersist::Framed() const
{
    const QMargins frame = FrameMargins(*m_window);
    constexpr int kLargestFrame = 200;
    for (int m : {frame.left(), frame.top(), frame.right(), frame.bottom()})
        if (m < 0 || m > kLargestFrame)
            return false;
    return !frame.isNull();
}

void TFormPersist::CaptureIfFramed()
{
    if (!Framed() || !IsNormal())
        return;
    m_awaitingFrame = false;
    Capture();
}

// Before the first showing the window has no frame yet, so a restored outer rectangle was
// applied as if frame and client were one; once framed, apply it again with the real margins.
// Without a restored rectangle, only the capture waits for the frame.
void TFormPersist::SettleAfterMap()
{
    if (!m_window || !m_window->isVisible())
        return;
    if (!m_settlePending) {
        if (m_awaitingFrame)
            CaptureIfFramed();
        return;
    }
    QWidget &w = *m_window;
    // Shown maximised or minimised, it settles when it first returns to normal.
    if (!Framed() || !IsNormal())
        return;
    const QMargins frame = FrameMargins(w);
    m_settlePending = false;
    m_awaitingFrame = false;
    if (m_restoredSize) {
        const QSize client = m_restoredOuter.size().shrunkBy(frame);
        w.resize(client.boundedTo(w.maximumSize()).expandedTo(w.minimumSize()));
    }
    if (m_restoredPosition && w.frameGeometry().topLeft() != m_restoredOuter.topLeft())
        w.move(m_restoredOuter.topLeft());
    Capture();
}

TSettingsFile::TSettingsFile(const QString &fileName)
    : m_path(QDir::current().absoluteFilePath(fileName))
{
}

void TSettingsFile::Load()
{
    // A failure leaves the store empty, so the windows keep their designed placement.
    m_store.LoadFile(m_path);
}

void TSettingsFile::SaveIfModified()
{
    if (m_store.Modified())
        m_store.SaveFile(m_path);
}

} // namespace qrn
