#include "ui/window_placement.h"

#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace qrn {

namespace {

const QString kState = QStringLiteral("State");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kTopmost = QStringLiteral("Topmost");

// A window system that maps a window without ever showing it (covered, or minimised by the
// window manager) still gets what its section holds after this long.
constexpr int kFrameWaitMs = 3000;

} // namespace

TFormPersist::TFormPersist(QWidget *window, TSettingsStore &store, QString section,
                           TPersistKind kind)
    : m_window(window), m_store(store), m_section(std::move(section)), m_kind(kind)
{
    // A window manager may report the new size of a maximise before the new state; the capture
    // waits one turn of the event loop so that the state it is judged by has arrived.
    m_captureTimer.setSingleShot(true);
    m_captureTimer.setInterval(0);
    connect(&m_captureTimer, &QTimer::timeout, this, [this] { Capture(); });
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setInterval(kFrameWaitMs);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { FrameKnown(); });
    Capture();
    m_window->installEventFilter(this);
}

bool TFormPersist::IsNormal() const
{
    return !(m_window->windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// The frame as the window system reports it now: none until a window manager has framed the
// window, and none again once it has let go of a hidden one.
QMargins TFormPersist::FrameNow() const
{
    const QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    if (!handle)
        return {};
    const QMargins frame = handle->frameMargins();
    constexpr int kLargestFrame = 200;
    for (int m : {frame.left(), frame.top(), frame.right(), frame.bottom()})
        if (m < 0 || m > kLargestFrame)
            return {};
    return frame;
}

void TFormPersist::Capture()
{
    m_captureTimer.stop();
    if (!m_window || m_phase == TPhase::AwaitingFrame || !IsNormal())
        return;
    // Only a window on screen has a frame; hidden, the one last seen is the one it gets back.
    if (const QWindow *handle = m_window->windowHandle(); handle && handle->isExposed())
        if (const QMargins frame = FrameNow(); !frame.isNull())
            m_frame = frame;
    m_normal = m_window->geometry().marginsAdded(m_frame);
}

void TFormPersist::NoteGeometryChange()
{
    if (m_phase != TPhase::AwaitingFrame && IsNormal())
        m_captureTimer.start();
}

bool TFormPersist::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            NoteGeometryChange();
            break;
        case QEvent::WindowStateChange:
            // A capture still waiting may hold the maximised size. Returning to normal needs
            // none: the window goes back to the rectangle captured before, and any move from
            // there arrives as its own event.
            m_captureTimer.stop();
            break;
        case QEvent::Show:
            // Only the program's own showing restores; the window system's (un-minimising)
            // must not re-apply what was stored.
            if (!event->spontaneous()) {
                if (QWindow *handle = m_window->windowHandle())
                    handle->installEventFilter(this);
                Restore();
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
               m_window->windowHandle()->isExposed()) {
        // A window manager frames a window before it maps it, so the frame is known once the
        // window is on screen (and placed before anyone waiting for that goes on); the frame
        // comes without a move, so the capture is taken again too.
        if (m_phase == TPhase::AwaitingFrame)
            FrameKnown();
        else
            NoteGeometryChange();
    }
    return QObject::eventFilter(watched, event);
}

void TFormPersist::StoreIfNeeded()
{
    if (m_phase == TPhase::AwaitingFrame || m_phase == TPhase::Shown)
        Store();
}

void TFormPersist::Store()
{
    if (!m_window)
        return;
    if (m_captureTimer.isActive())
        Capture();
    m_frameTimer.stop();
    const Qt::WindowStates state = m_window->windowState();
    const int stateValue = (state & Qt::WindowMinimized) ? 1 : (state & Qt::WindowMaximized) ? 2 : 0;
    m_store.WriteInteger(m_section, kState, stateValue);
    if (m_kind == TPersistKind::MainWindow) {
        m_store.WriteInteger(m_section, kWidth, m_normal.width());
        m_store.WriteInteger(m_section, kHeight, m_normal.height());
    }
    m_store.WriteInteger(m_section, kLeft, m_normal.left());
    m_store.WriteInteger(m_section, kTop, m_normal.top());
    m_phase = TPhase::Stored;
}

TPlacementInputs TFormPersist::Inputs(const QMargins &frame) const
{
    const QWidget &w = *m_window;
    TPlacementInputs in;
    in.kind = m_kind;
    in.stored.state = m_store.ReadInteger(m_section, kState);
    in.stored.width = m_store.ReadInteger(m_section, kWidth);
    in.stored.height = m_store.ReadInteger(m_section, kHeight);
    in.stored.left = m_store.ReadInteger(m_section, kLeft);
    in.stored.top = m_store.ReadInteger(m_section, kTop);
    const auto topmost = m_store.ReadBool(m_section, kTopmost);
    in.stored.topmost = topmost && *topmost;
    in.normal = IsNormal();
    in.client = w.geometry();
    in.frame = frame;
    in.minClient = w.minimumSize();
    in.maxClient = w.maximumSize();
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        in.screens.push_back(primary->availableGeometry());
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen != primary)
            in.screens.push_back(screen->availableGeometry());
    return in;
}

void TFormPersist::Restore()
{
    if (!m_window)
        return;
    m_phase = TPhase::AwaitingFrame;
    // Until the frame is known, the window goes where the frame last seen would put it, so
    // that with the usual frame nothing moves once it comes.
    const TPlacement guess = DecidePlacement(Inputs(m_frame));
    // Told before the window is on screen, the window manager stacks it right from the start.
    if (guess.topmost)
        ApplyTopmost();
    // Shown minimised or maximised, nothing that needs the frame applies.
    if (!IsNormal() || !FrameNow().isNull()) {
        FrameKnown();
        return;
    }
    PlaceNormal(guess.outer);
    m_frameTimer.start();
}

void TFormPersist::FrameKnown()
{
    if (!m_window || m_phase != TPhase::AwaitingFrame)
        return;
    m_frameTimer.stop();
    m_phase = TPhase::Shown;
    if (IsNormal())
        if (const QMargins frame = FrameNow(); !frame.isNull())
            m_frame = frame;
    Apply(DecidePlacement(Inputs(m_frame)));
}

void TFormPersist::Apply(const TPlacement &placement)
{
    QWidget &w = *m_window;
    // The normal rectangle goes first, so that leaving a restored maximised state returns to it.
    if (IsNormal())
        PlaceNormal(placement.outer);

    const Qt::WindowStates special = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    const Qt::WindowStates states = w.windowState();
    switch (placement.state) {
    case TStateChange::Keep:
        break;
    case TStateChange::Normal:
        w.setWindowState(states & ~special);
        break;
    case TStateChange::Minimised:
        w.setWindowState((states & ~special) | Qt::WindowMinimized);
        break;
    case TStateChange::Maximised:
        w.setWindowState((states & ~special) | Qt::WindowMaximized);
        break;
    case TStateChange::LeaveMinimised:
        w.setWindowState(states & ~Qt::WindowMinimized);
        break;
    }

}

void TFormPersist::PlaceNormal(const QRect &outer)
{
    QWidget &w = *m_window;
    const QRect client = outer.marginsRemoved(m_frame);
    // Staying put, only the size is told: a position given before the window was made may
    // still wait for the toolkit to account for the frame.
    if (client.topLeft() == w.geometry().topLeft()) {
        if (client.size() != w.size())
            w.resize(client.size());
    } else {
        w.setGeometry(client);
    }
    m_normal = outer;
    m_captureTimer.stop();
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
