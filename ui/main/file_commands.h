#pragma once
// The main window's file commands (load, save, save as, export, the CSV import) and the
// unsaved-changes questions, over the document and the prompt seam. No widget of its own: the
// window forwards its buttons and its close query here.

#include <QString>

#include "model/hybrid_list.h"
#include "ui/prompts.h"

namespace qrn {

// The standard error report for an error a command does not catch itself: the error's text
// (with a full stop when it ends in a character after "."), the application title, an error icon.
void ShowErrorReport(TUserPrompts &prompts, const QString &text);

// What the file commands tell the window's undo history.
class TFileHistory {
public:
    virtual ~TFileHistory() = default;
    // A CSV import replaced the list (also with nothing, when its file could not be read):
    // `before` holds the entries it replaced and `file` the current file then.
    virtual void CsvImported(THybridList::TTakenHybrids before, std::string file) = 0;
    // A hybrids file was loaded, or failed to load: what came before can no longer be undone.
    virtual void StartNewHistory() = 0;
    // The list was written: the state now is the saved one.
    virtual void MarkSaved() = 0;
    // A save to a newly chosen file failed, and that file is the current one now: no state of
    // the list is saved in it.
    virtual void ForgetSavedState() = 0;
};

class TFileCommands {
public:
    // The document announces its changes itself: nothing here rebuilds the grid.
    TFileCommands(THybridList &document, TUserPrompts &prompts);
    // Without one, nothing is recorded.
    void SetHistory(TFileHistory *history) { m_history = history; }

    // Writes the list to sHybridsFile, asking for a name first when told to or when there is
    // none. True only when the file was written; a cancelled dialog or a failed write leaves
    // the changes unsaved.
    bool SaveHybridsFile(bool askForName);
    // Replaces the list with the file named by sHybridsFile; a missing file does nothing.
    void LoadHybridsFile();
    // Replaces the list with the entries of a CSV file. False when the file could not be read
    // (the list is empty and the error has been reported).
    bool ImportCsvFile(const QString &path);

    void btnLoadClick();
    // What Load does with the file chosen in its dialog: a name ending in ".hybrids" is loaded,
    // any other imported as CSV; then the grid is rebuilt.
    void OpenChosenFile(const QString &path);
    // A file named on the command line or dropped on the window: the unsaved-changes question
    // first, then as Load. A name that is no existing file does nothing.
    void OpenFileFromOutside(const QString &path);
    void btnSaveClick();
    void btnSaveAsClick();
    void btnExportClick();
    // True when the window may close.
    bool FormCloseQuery();

    // What each showing of a dialog asks for.
    static TFileDialogRequest OpenRequest();
    static TFileDialogRequest SaveRequest();
    static TFileDialogRequest ExportRequest();

private:
    // The CSV import's replacing of the list, recorded for undo.
    void ReplaceByImport(THybridDataArray hybrids);
    // The unsaved-changes question: true when the command may go on.
    bool ConfirmUnsavedChanges(const QString &caption);

    THybridList &m_document;
    TUserPrompts &m_prompts;
    TFileHistory *m_history = nullptr;
};

} // namespace qrn
