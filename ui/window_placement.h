#pragma once
// Keeps a top-level window's placement in the settings store from one run to the next: the last
// normal outer rectangle is captured as the window moves, stored when it is hidden and restored
// when it is shown. Where it goes is DecidePlacement's; this only gathers what that needs and
// applies the answer once the frame around the window is known.

#include "files/settings_store.h"
#include "ui/placement_rules.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace qrn {

class TFormPersist : public QObject {
public:
    // The window and the store must outlive this object. Captures the window's rectangle now.
    TFormPersist(QWidget *window, TSettingsStore &store, QString section, TPersistKind kind);

    // Call from the owner's destructor or close path: stores once more when the window was
    // shown and has not stored since. A window never shown leaves its section as it was.
    void StoreIfNeeded();

    // Writes State, [Width, Height,] Left, Top from the last normal placement.
    void Store();
    // Applies what the section holds, at once when the frame around the window is known,
    // otherwise as soon as it is; runs by itself whenever the program shows the window.
    void Restore();

    // The outer rectangle the window returns to when it is neither minimised nor maximised.
    QRect LastNormalPlacement() const { return m_normal; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class TPhase {
        Unshown,       // not shown since it was made: its section is left as it was
        AwaitingFrame, // shown; what the section holds waits for the window manager's frame
        Shown,         // placed; moves and resizes in the normal state are captured
        Stored,        // stored since it was last shown
    };

    bool IsNormal() const;
    QMargins FrameNow() const;
    TPlacementInputs Inputs(const QMargins &frame) const;
    void Apply(const TPlacement &placement);
    void PlaceNormal(const QRect &outer);
    void FrameKnown();
    void NoteGeometryChange();
    void Capture();
    void ApplyTopmost();

    QPointer<QWidget> m_window;
    TSettingsStore &m_store;
    QString m_section;
    TPersistKind m_kind;
    TPhase m_phase = TPhase::Unshown;
    QRect m_normal;
    QMargins m_frame;        // the frame as last seen around the window in the normal state
    QTimer m_captureTimer;   // a move or resize waits for the state it happened in to arrive
    QTimer m_frameTimer;     // for a window system that never shows the window framed
};

// settings.ini in the working directory the program was started in, for the program's life:
// read once at start, written once at the end when anything was stored. Never shows anything.
class TSettingsFile {
public:
    // The name is resolved against the working directory now, so the path stays put for the run.
    explicit TSettingsFile(const QString &fileName = QStringLiteral("settings.ini"));

    TSettingsStore &Store() { return m_store; }
    const QString &Path() const { return m_path; }

    // Reads the file, creating an empty one when missing; on failure the store stays empty.
    void Load();
    // Writes the store when it was modified; a failure leaves the file as it was.
    void SaveIfModified();

private:
    QString m_path;
    TSettingsStore m_store;
};

} // namespace qrn
