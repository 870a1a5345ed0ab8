/*
 * Extends Qt's file dialog at its two closing steps: accept() checks the target folder of a save
 * before the base class proceeds, and done() hides completer popups before the dialog ends.
 */
#include "ui/file_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace qrn {

TFileDialog::TFileDialog(QWidget *parent, TRefusal refusal) : QFileDialog(parent), m_refusal(std::move(refusal))
{
    if (!m_refusal)
        m_refusal = [](QWidget &dialog, const QString &folder) {
            // The toolkit's own words, so its translations apply.
            QMessageBox::warning(&dialog, dialog.windowTitle(),
                                 QFileDialog::tr("%1\nDirectory not found.\nPlease verify the "
                                                 "correct directory name was given.")
                                     .arg(QDir::toNativeSeparators(folder)));
        };
}

void TFileDialog::accept()
{
    if (acceptMode() == AcceptSave) {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo target(files.constFirst());
            // For /data/new/out.csv without a folder /data/new, the refusal is given /data/new. An
            // existing folder passes on to the base class, as does an empty selection.
            if (!target.isDir() && !target.absoluteDir().exists()) {
                m_refusal(*this, target.absolutePath());
                return;
            }
        }
    }
    QFileDialog::accept();
}

void TFileDialog::done(int result)
{
    // Runs for accepted and cancelled dialogs alike, since both end in done().
    for (QCompleter *completer : findChildren<QCompleter *>())
        if (QAbstractItemView *popup = completer->popup())
            popup->hide();
    QFileDialog::done(result);
}

} // namespace qrn
