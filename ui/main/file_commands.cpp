#include "ui/main/file_commands.h"

#include <QFileInfo>
#include <new>
#include <string_view>
#include <utility>

#include "files/checked_read.h"
#include "files/csv_file.h"
#include "files/hybrids_file.h"
#include "files/save_file.h"

namespace qrn {

namespace {

const QString HybridsFilter = QStringLiteral("Quorrin Hybrids (*.hybrids)");
const QString CsvFilter = QStringLiteral("Comma Separated Values (*.csv *.txt)");
const QString AllFilesFilter = QStringLiteral("All Files (*)");
const QString UnsavedQuestion = QStringLiteral("Do you want to save changes to Hybrids?");

// Only a path that names nothing is left alone; a folder, a FIFO or a device is read, and refused.
bool FileExists(const QString &path) { return !path.isEmpty() && PathKind(path, TLinks::Follow) != TPathKind::Missing; }

} // namespace

void ShowErrorReport(TUserPrompts &prompts, const QString &text)
{
    QString shown = text;
    if (!shown.isEmpty() && shown.back() > QLatin1Char('.'))
        shown += QLatin1Char('.');
    prompts.ShowMessage(shown, ApplicationTitle(), MessageIcon::Error);
}

TFileCommands::TFileCommands(THybridList &document, TUserPrompts &prompts) : m_document(document), m_prompts(prompts) {}

TFileDialogRequest TFileCommands::OpenRequest()
{
    TFileDialogRequest request;
    request.title = QStringLiteral("Open File");
    request.nameFilters = {HybridsFilter, CsvFilter, AllFilesFilter};
    request.defaultSuffix = QStringLiteral("hybrids");
    return request;
}

// The save dialog, offering `type` first and selected, completing a bare name with `suffix`.
static TFileDialogRequest SaveDialogRequest(const QString &type, const QString &otherType, const QString &suffix)
{
    TFileDialogRequest request;
    request.nameFilters = {type, otherType, AllFilesFilter};
    request.selectFilter = type;
    request.defaultSuffix = suffix;
    request.forSaving = true;
    return request;
}

TFileDialogRequest TFileCommands::SaveRequest()
{
    return SaveDialogRequest(HybridsFilter, CsvFilter, QStringLiteral("hybrids"));
}

// The export shares the save dialog, but a name typed without an extension must become a CSV
// file: with the hybrids type offered, Load would later take the CSV text for a hybrids file.
TFileDialogRequest TFileCommands::ExportRequest()
{
    return SaveDialogRequest(CsvFilter, HybridsFilter, QStringLiteral("csv"));
}

bool TFileCommands::SaveHybridsFile(bool askForName)
{
    std::optional<std::string> chosenPath;
    if (askForName || m_document.HybridsFile().empty()) {
        const std::optional<QString> chosen = m_prompts.GetFileName(FileDialogId::Save, SaveRequest());
        if (!chosen)
            return false;
        chosenPath = chosen->toStdString();
    }
    const bool newFile = chosenPath && *chosenPath != m_document.HybridsFile();
    m_document.SaveStarting(std::move(chosenPath));
    const QString path = QString::fromStdString(m_document.HybridsFile());
    const std::optional<QString> error = SaveFileInParts(path, HybridsTextParts(m_document.Hybrids()));
    m_document.SaveFinished(!error);
    if (m_history && !error)
        m_history->MarkSaved();
    else if (m_history && newFile)
        m_history->ForgetSavedState();
    if (error) {
        m_prompts.ShowMessage(QStringLiteral("Error saving hybrids: ") + *error, ApplicationTitle(), MessageIcon::None);
        return false;
    }
    return true;
}

void TFileCommands::LoadHybridsFile()
{
    const QString path = QString::fromStdString(m_document.HybridsFile());
    if (!FileExists(path))
        return;
    std::optional<TCheckedHybrids> hybrids = ReadCheckedHybridsFile(path);
    const bool loaded = hybrids.has_value();
    if (loaded)
        m_document.HybridsLoaded(std::move(*hybrids));
    if (!loaded)
        m_document.HybridsLoadFailed();
    if (m_history)
        m_history->StartNewHistory();
    if (!loaded)
        m_prompts.ShowMessage(QStringLiteral("This does not appear to be a Quorrin Hybrids file"), ApplicationTitle(),
                              MessageIcon::None);
}

bool TFileCommands::ImportCsvFile(const QString &path)
{
    if (!FileExists(path))
        return true;
    // The list is replaced in one step once the file has been read; when it cannot be, the
    // list is emptied all the same and the grid shows that before the error.
    const TReadResult read = ReadWholeFile(path);
    if (!read.bytes) {
        ReplaceByImport({});
        ShowErrorReport(m_prompts, read.error);
        return false;
    }
    THybridDataArray hybrids;
    try {
        hybrids = ImportCsvText(*read.bytes);
    } catch (const std::bad_alloc &) {
        ReplaceByImport({});
        ShowErrorReport(m_prompts, QStringLiteral("Not enough memory to read the file"));
        return false;
    }
    const bool empty = hybrids.empty();
    ReplaceByImport(std::move(hybrids));
    if (empty && !CsvTextHasLines(*read.bytes))
        m_prompts.ShowMessage(QStringLiteral("This file is empty"), ApplicationTitle(), MessageIcon::None);
    return true;
}

void TFileCommands::ReplaceByImport(THybridDataArray hybrids)
{
    if (!m_history) {
        m_document.CsvImported(std::move(hybrids));
        return;
    }
    // The list before goes into the history, moved rather than copied.
    std::string file = m_document.HybridsFile();
    THybridList::TTakenHybrids before;
    if (m_document.CsvImported(std::move(hybrids), &before))
        m_history->CsvImported(std::move(before), std::move(file));
}

bool TFileCommands::ConfirmUnsavedChanges(const QString &caption)
{
    if (!m_document.HybridChanges())
        return true;
    switch (m_prompts.AskYesNoCancel(UnsavedQuestion, caption)) {
    case Answer::Cancel: return false;
    case Answer::No: return true;
    // A Yes whose save did not happen leaves the changes unsaved: going on would lose them.
    case Answer::Yes: return SaveHybridsFile(false);
    }
    return false;
}

void TFileCommands::btnLoadClick()
{
    if (!ConfirmUnsavedChanges(QStringLiteral("Save current changes")))
        return;
    const std::optional<QString> path = m_prompts.GetFileName(FileDialogId::Open, OpenRequest());
    if (!path)
        return;
    OpenChosenFile(*path);
}

void TFileCommands::OpenChosenFile(const QString &path)
{
    if (path.endsWith(QStringLiteral(".hybrids"), Qt::CaseSensitive)) {
        m_document.SetHybridsFile(path.toStdString());
        LoadHybridsFile();
    } else {
        ImportCsvFile(path);
    }
}

void TFileCommands::OpenFileFromOutside(const QString &path)
{
    // Nothing at all for a missing name or a folder, as the open dialog would not have offered
    // them; anything else that exists (a FIFO, a device) is refused by the load or import itself.
    const QFileInfo file(path);
    if (!file.exists() || file.isDir())
        return;
    if (!ConfirmUnsavedChanges(QStringLiteral("Save current changes")))
        return;
    OpenChosenFile(file.absoluteFilePath());
}

void TFileCommands::btnSaveClick() { SaveHybridsFile(false); }

void TFileCommands::btnSaveAsClick() { SaveHybridsFile(true); }

void TFileCommands::btnExportClick()
{
    if (m_document.Hybrids().empty()) {
        m_prompts.ShowMessage(QStringLiteral("There are no hybrids to export"), ApplicationTitle(), MessageIcon::None);
        return;
    }
    const std::optional<QString> path = m_prompts.GetFileName(FileDialogId::Save, ExportRequest());
    if (!path)
        return;
    if (const std::optional<QString> error = SaveFileInParts(*path, CsvTextParts(m_document.Hybrids())))
        ShowErrorReport(m_prompts, *error);
}

bool TFileCommands::FormCloseQuery() { return ConfirmUnsavedChanges(QStringLiteral("Confirm Quit")); }

} // namespace qrn
