#include "ui/file_commands.h"

#include <QFileInfo>
#include <new>
#include <string_view>
#include <utility>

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

TFileCommands::TFileCommands(THybridList &document, TUserPrompts &prompts, std::function<void()> refreshHybridGrid)
    : m_document(document), m_prompts(prompts), RefreshHybridGrid(std::move(refreshHybridGrid))
{
}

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
    if (askForName || m_document.sHybridsFile.empty()) {
        const std::optional<QString> chosen = m_prompts.GetFileName(FileDialogId::Save, SaveRequest());
        if (!chosen)
            return false;
        // Kept even when the write fails, so the next Save goes there without asking.
        m_document.sHybridsFile = chosen->toStdString();
    }
    m_document.ShowFileName();
    const QString path = QString::fromStdString(m_document.sHybridsFile);
    const auto text = [this] { return WriteHybridsText(m_document.recaHybrids); };
    if (const std::optional<QString> error = SaveFileAtomically(path, text)) {
        m_prompts.ShowMessage(QStringLiteral("Error saving hybrids: ") + *error, ApplicationTitle(), MessageIcon::None);
        return false;
    }
    m_document.SetHybridChanges(false);
    return true;
}

void TFileCommands::LoadHybridsFile()
{
    const QString path = QString::fromStdString(m_document.sHybridsFile);
    if (!FileExists(path))
        return;
    const TReadResult read = ReadWholeFile(path);
    std::optional<THybridDataArray> hybrids;
    if (read.bytes)
        hybrids = ReadHybridsText(std::string_view(read.bytes->constData(), static_cast<std::size_t>(read.bytes->size())));
    if (!hybrids) {
        // Flag and file panel stay as they were: nothing of the file was taken.
        m_document.recaHybrids.clear();
        m_document.sHybridsFile.clear();
        m_prompts.ShowMessage(QStringLiteral("This does not appear to be a Quorrin Hybrids file"), ApplicationTitle(),
                              MessageIcon::None);
        return;
    }
    m_document.recaHybrids = std::move(*hybrids);
    m_document.SetHybridChanges(false);
}

bool TFileCommands::ImportCsvFile(const QString &path)
{
    if (!FileExists(path))
        return true;
    m_document.recaHybrids.clear();
    m_document.sHybridsFile.clear();
    const TReadResult read = ReadWholeFile(path);
    if (!read.bytes) {
        // The grid shows the emptied list before the error is reported.
        RefreshHybridGrid();
        ShowErrorReport(m_prompts, read.error);
        return false;
    }
    try {
        m_document.recaHybrids = ImportCsvText(*read.bytes);
    } catch (const std::bad_alloc &) {
        m_document.recaHybrids.clear();
        RefreshHybridGrid();
        ShowErrorReport(m_prompts, QStringLiteral("Not enough memory to read the file"));
        return false;
    }
    if (m_document.recaHybrids.empty() && !CsvTextHasLines(*read.bytes))
        m_prompts.ShowMessage(QStringLiteral("This file is empty"), ApplicationTitle(), MessageIcon::None);
    RefreshHybridGrid();
    return true;
}

bool TFileCommands::ConfirmUnsavedChanges(const QString &caption)
{
    if (!m_document.fHybridChanges)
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
        m_document.sHybridsFile = path.toStdString();
        LoadHybridsFile();
    } else if (!ImportCsvFile(path)) {
        return; // the import has rebuilt the grid and reported the error
    }
    RefreshHybridGrid();
}

void TFileCommands::OpenFileFromOutside(const QString &path)
{
    // Nothing at all for a name that is no file, as the open dialog would not have offered it.
    const QFileInfo file(path);
    if (!file.isFile())
        return;
    if (!ConfirmUnsavedChanges(QStringLiteral("Save current changes")))
        return;
    OpenChosenFile(file.absoluteFilePath());
}

void TFileCommands::btnSaveClick() { SaveHybridsFile(false); }

void TFileCommands::btnSaveAsClick() { SaveHybridsFile(true); }

void TFileCommands::btnExportClick()
{
    if (m_document.recaHybrids.empty()) {
        m_prompts.ShowMessage(QStringLiteral("There are no hybrids to export"), ApplicationTitle(), MessageIcon::None);
        return;
    }
    const std::optional<QString> path = m_prompts.GetFileName(FileDialogId::Save, ExportRequest());
    if (!path)
        return;
    const auto text = [this] { return WriteCsvText(m_document.recaHybrids); };
    if (const std::optional<QString> error = SaveFileAtomically(*path, text))
        ShowErrorReport(m_prompts, *error);
}

bool TFileCommands::FormCloseQuery() { return ConfirmUnsavedChanges(QStringLiteral("Confirm Quit")); }

} // namespace qrn
