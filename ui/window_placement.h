#pragma once
// Keeps a top-level window's placement in the settings store from one run to the next: the last
// normal outer rectangle is captured as the window moves, stored when it is hidden and restored
// when it is shown.

#include "files/settings_store.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace qrn {

enum class TPersistKind {
    MainWindow, // state, position and size; any unknown State restores from minimised
    ToolWindow, // state and position (fixed size); an unknown State is ignored
};

class TFormPersist : public QObject {
public:
    // The window and the store must outlive this object. Captures the window's rectangle now.
    TFormPersist(QWidget *window, TSettingsStore &store, QString section, TPersistKind kind);

    // Call from the owner's destructor or close path: stores once more when the window was
    // shown and has not stored since. A window never shown leaves its section as it was.
    void StoreIfNeeded();

    // Writes State, [Width, Height,] Left, Top from the last normal placement.
    void Store();
    // Applies what the section holds; runs by itself whenever the program shows the window.
    void Restore();

    // The outer rectangle the window returns to when it is neither minimised nor maximised.
    QRect LastNormalPlacement() const { return m_normal; }

    // Height of the top strip of the frame that must land on a screen for a stored position to
    // be used.
    static constexpr int kTitleBarStrip = 30;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsNormal() const;
    void NoteGeometryChange();
    void CommitCapture();
    void Capture();
    void SettleAfterMap();
    bool Framed() const;
    void CaptureIfFramed();
    void ApplyTopmost();
    static bool TitleBarOnAScreen(const QRect &outer);

    QPointer<QWidget> m_window;
    TSettingsStore &m_store;
    QString m_section;
    TPersistKind m_kind;
    QRect m_normal;
    bool m_shown = false;          // shown at least once by the program
    bool m_storedSinceShown = false;
    bool m_capturePending = false; // a move/resize waits for the state it happened in to settle
    bool m_settlePending = false;  // the restored rectangle waits for the real frame margins
    bool m_awaitingFrame = false;  // shown, but the frame's margins have not been seen yet
    bool m_normalFramed = false;   // the last normal placement was taken with the frame around it
    QRect m_restoredOuter;         // what the last restore asked for (outer), if anything
    bool m_restoredPosition = false;
    bool m_restoredSize = false;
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
