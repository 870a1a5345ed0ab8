#include "ui/prompts.h"

#include "ui/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace qrn {

QString DisplayText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

struct TQtPrompts::Dialogs {
    QFileDialog *open = nullptr;
    QFileDialog *save = nullptr;
    QString initialFolder;
};

namespace {
// Prompts open over the window the user is working in, and above the always-on-top blender,
// which would otherwise hide them.
void KeepAbove(QWidget &prompt) { prompt.setWindowFlag(Qt::WindowStaysOnTopHint); }
} // namespace

QWidget *TQtPrompts::PromptParent() const
{
    QWidget *active = QApplication::activeWindow();
    return active ? active : m_parent;
}

TQtPrompts::TQtPrompts(QWidget *parent) : m_parent(parent), m_dialogs(new Dialogs) {}

TQtPrompts::~TQtPrompts() { delete m_dialogs; }

void TQtPrompts::ShowMessage(const QString &text, const QString &caption, MessageIcon icon)
{
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon, caption,
                    DisplayText(text), QMessageBox::Ok, PromptParent());
    KeepAbove(box);
    box.exec();
}

Answer TQtPrompts::AskYesNoCancel(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, DisplayText(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, PromptParent());
    KeepAbove(box);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

std::optional<QString> TQtPrompts::GetFileName(FileDialogId dialog, const TFileDialogRequest &request)
{
    QFileDialog *&slot = dialog == FileDialogId::Open ? m_dialogs->open : m_dialogs->save;
    const bool firstUse = slot == nullptr;
    if (firstUse) {
        slot = new TFileDialog(m_parent);
        slot->setDirectory(m_dialogs->initialFolder);
        slot->setAcceptMode(request.forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        slot->setFileMode(request.forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        KeepAbove(*slot);
        // Without a title of its own the dialog keeps the toolkit's default ("Save As", "Open").
        if (!request.title.isEmpty())
            slot->setWindowTitle(request.title);
    }
    QFileDialog *d = slot;
    const QString lastFilter = firstUse ? QString() : d->selectedNameFilter();
    d->setNameFilters(request.nameFilters);
    if (!request.selectFilter.isEmpty())
        d->selectNameFilter(request.selectFilter);
    else if (request.nameFilters.contains(lastFilter))
        d->selectNameFilter(lastFilter);
    d->setDefaultSuffix(request.defaultSuffix);
    d->setOption(QFileDialog::DontConfirmOverwrite, !request.forSaving);
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return std::nullopt;
    return d->selectedFiles().constFirst();
}

std::optional<QString> TQtPrompts::InputQuery(const QString &caption, const QString &prompt, const QString &text)
{
    QInputDialog dialog(PromptParent());
    KeepAbove(dialog);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    // Wide enough for its caption in the title bar, which the window manager draws in its own font.
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->setMinimumWidth(dialog.fontMetrics().horizontalAdvance(caption) * 2 + 120);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void TQtPrompts::SetInitialFolder(const QString &folder)
{
    m_dialogs->initialFolder = folder;
    for (QFileDialog *d : {m_dialogs->open, m_dialogs->save})
        if (d)
            d->setDirectory(folder);
}

} // namespace qrn
