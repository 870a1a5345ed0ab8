#pragma once
// Every modal thing the program shows goes through this seam, so tests answer from a script
// instead of waiting on a window.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace qrn {

// The caption of every message box that names none of its own, and the application's name.
inline QString ApplicationTitle() { return QStringLiteral("Quorrin Hybrids"); }

enum class MessageIcon { None, Error };
enum class Answer { Yes, No, Cancel };
enum class FileDialogId { Open, Save };

// What one showing of a file dialog asks for. The dialog itself is long-lived: it keeps the
// name and file type last chosen in it between showings.
struct TFileDialogRequest {
    QString title;               // empty: the system's default title
    QStringList nameFilters;     // in the order offered, e.g. "Quorrin Hybrids (*.hybrids)"
    QString selectFilter;        // selected on showing; empty keeps the type last chosen (first use: the first)
    QString defaultSuffix;       // completes a name typed without an extension
    bool forSaving = false;      // save dialog: asks before replacing a file
};

class TUserPrompts {
public:
    virtual ~TUserPrompts() = default;

    // A message box with one OK button.
    virtual void ShowMessage(const QString &text, const QString &caption, MessageIcon icon) = 0;
    // Yes, No and Cancel, no icon.
    virtual Answer AskYesNoCancel(const QString &text, const QString &caption) = 0;
    // The chosen full path, or nothing when cancelled.
    virtual std::optional<QString> GetFileName(FileDialogId dialog, const TFileDialogRequest &request) = 0;
    // The edited text when confirmed, nothing when cancelled.
    virtual std::optional<QString> InputQuery(const QString &caption, const QString &prompt, const QString &text) = 0;
    // Folder both file dialogs start in.
    virtual void SetInitialFolder(const QString &folder) = 0;
};

// The real prompts: QMessageBox, two long-lived QFileDialogs and QInputDialog.
class TQtPrompts final : public TUserPrompts {
public:
    explicit TQtPrompts(QWidget *parent);
    ~TQtPrompts() override;

    void ShowMessage(const QString &text, const QString &caption, MessageIcon icon) override;
    Answer AskYesNoCancel(const QString &text, const QString &caption) override;
    std::optional<QString> GetFileName(FileDialogId dialog, const TFileDialogRequest &request) override;
    std::optional<QString> InputQuery(const QString &caption, const QString &prompt, const QString &text) override;
    void SetInitialFolder(const QString &folder) override;

    // The window prompts are shown over; the main window is made after its prompts. Set it
    // before the first file dialog is shown.
    void SetParentWindow(QWidget *parent) { m_parent = parent; }

private:
    QWidget *PromptParent() const;
    struct Dialogs;
    QWidget *m_parent;
    Dialogs *m_dialogs;
};

// Message boxes show CR as a line break only when it is turned into LF.
QString DisplayText(const QString &text);

} // namespace qrn
