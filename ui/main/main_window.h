#pragma once
// The main window: the list of hybrids in the grid, the buttons that change it, the status bar
// with the current file. It holds the document, forwards the list commands to it and shows
// what the document announces.

#include <QKeySequence>
#include <QList>
#include <QWidget>
#include <memory>
#include <vector>

#include "model/hybrid_list.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;

namespace qrn {

class TFileCommands;
class TFormPersist;
class THybridGrid;
class THybridHistory;
class TSettingsStore;
class TUserPrompts;
class TfrmBlender;

class TfrmQRNMain : public QWidget {
    Q_OBJECT
public:
    // With a settings store, the window's state, size and position are kept in it (section
    // frmQRNMain).
    explicit TfrmQRNMain(TUserPrompts &prompts, TSettingsStore *settings = nullptr, QWidget *parent = nullptr);
    ~TfrmQRNMain() override;

    THybridList &document() { return *m_document; }
    THybridGrid *grid() const { return m_grid; }
    TUserPrompts &prompts() const { return m_prompts; }

    // Rebuilds the grid from the list; runs whenever the document announces a change that
    // needs it.
    void RefreshHybridGrid();

    // The blender window that "Blend" shows; it is created after the main window.
    // Its window keys for the blender (slots, output, the sheet of keys) work there too.
    void SetBlender(TfrmBlender *blender);
    TFileCommands &fileCommands() { return *m_fileCommands; }
    // Every change the user makes to the list, to undo and redo.
    THybridHistory &history() { return *m_history; }

    // The copy of the entry a grid row drag carries.
    THybridData recDragHybrid;

    // --- List commands ---
    void mnuHybridsOnClick(QAction *item);
    void btnRemoveClick();
    void RemoveFocusedHybrid();
    void btnClearClick();
    void mnuSourceClick(QAction *item);
    void btnHelpClick();
    void btnExitClick();

    // --- Commands filled in by the file and blender work ---
    void btnLoadClick();
    void btnSaveClick();
    void btnSaveAsClick();
    void btnExportClick();
    void btnBlenderClick();

    // --- Keys ---
    // The Add menu, dropped down at the Add button as a click drops it.
    void btnAddKey();
    // Clear in the active window: the list, recorded for undo, or the blender's slots.
    void ClearKey();
    // The focused row's hybrid into blender input n, as if that row were dropped there; the
    // blender is shown when hidden.
    void PutFocusedIntoInput(int n);
    // The blender's output appended to the list, as by a drop of it on the grid.
    void AppendBlenderOutput();
    // The sheet of keys: one line per command, its keys and what it does.
    QString ShortcutsText() const;
    void ShowShortcuts();

    // --- Close question ---
    // True when the window may close.
    bool FormCloseQuery();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void BuildHybridMenu();
    // The window's keyboard commands, each a QAction on the window.
    void CreateControls();
    // The command keys, the undo and redo keys first.
    void CreateActions();
    void CreateUndoActions();
    void PutFocusedIntoInput1();
    void PutFocusedIntoInput2();
    // Places every control for the current client height: the bottom-anchored ones keep their
    // distance to the bottom edge, the grid takes up the difference.
    void PlaceControls();

    TUserPrompts &m_prompts;
    // Shared with the grid: the document outlives every widget that may still write to it,
    // even one torn down after this window's members (an edit ending in ~QWidget).
    std::shared_ptr<THybridList> m_document;
    std::unique_ptr<THybridHistory> m_history;
    std::unique_ptr<TFileCommands> m_fileCommands;
    std::unique_ptr<TFormPersist> m_persist;
    TfrmBlender *m_blender = nullptr;

    // A control that follows the window's height, with its place at the design's height.
    struct TAnchored {
        QWidget *widget;
        QRect place;
        bool grows; // anchored at top and bottom; else it moves with the bottom edge
    };
    std::vector<TAnchored> m_anchored;
    struct TSheetLine {
        QString does;
        QList<QKeySequence> keys;
    };
    std::vector<TSheetLine> m_sheet;
    QList<QAction *> m_blenderActions;

    THybridGrid *m_grid = nullptr;
    QToolButton *m_btnAdd = nullptr;
    QStatusBar *m_stbMain = nullptr;
    QLabel *m_filePanel = nullptr;
    QMenu *m_mnuHybrids = nullptr;
    QMenu *m_mnuSource = nullptr;
    QAction *m_actUndo = nullptr;
    QAction *m_actRedo = nullptr;
};

} // namespace qrn
