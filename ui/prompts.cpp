#include "ui/prompts.h"

#include "ui/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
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

// A message box sizes itself for its text and buttons only, while the window manager draws the
// caption beside its icon and buttons in a title font that is often bold: a short message gets a
// box whose caption is cut short. A spacer in the box's own layout keeps room for all of it.
void MakeRoomForCaption(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The frame's icon and its three buttons, each about a line high, with their gaps.
    const int frame = 7 * metrics.height();
    grid->addItem(new QSpacerItem(metrics.horizontalAdvance(box.windowTitle()) + frame, 0, QSizePolicy::Minimum,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}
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
    MakeRoomForCaption(box);
    box.exec();
}

Answer TQtPrompts::AskYesNoCancel(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, DisplayText(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, PromptParent());
    KeepAbove(box);
    box.setEscapeButton(QMessageBox::Cancel);
    MakeRoomForCaption(box);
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
