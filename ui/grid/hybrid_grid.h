#pragma once
// The hybrid grid: a table model over the document, which owns the row order, shown in a
// table view. Edits go through the model and the delegate's editor; the view keeps the keys
// and clicks that start and end them, the sorting clicks and the dragging.

#include <QImage>
#include <QPointer>
#include <QTableView>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "model/hybrid_list.h"
#include "ui/grid/hybrid_grid_delegate.h"

class QDrag;

namespace qrn {

class THybridGridModel;

class THybridGrid : public QTableView {
    Q_OBJECT
public:
    // The object name is stgHybrids. The grid shares the document, so that it lives as long as
    // any edit that may still end into it.
    THybridGrid(std::shared_ptr<THybridList> document, QWidget *parent = nullptr);
    ~THybridGrid() override;

    // Rebuilds every row from the list and sorts them the current way; drops focus and
    // selection and scrolls to the top. An edit still open is dropped unapplied: the list may
    // already have changed under it.
    void RefreshHybridGrid();
    // The entry just appended to the list: the grid shows what RefreshHybridGrid would, with
    // the new row put in its place when the order allows instead of every row rebuilt.
    void EntryAppended(std::size_t entry);

    // The list index (tag) of the focused row, if a row has the focus.
    std::optional<std::size_t> FocusedEntry() const;
    bool HasSelectedRow() const;
    // The current column by identity (0 Hybrid .. 7 Res), wherever the user moved it.
    int CurrentColumn() const;

    // The in-place editor (object name edtInPlace) is open.
    bool IsEditing() const { return m_editing; }
    // An entry's values changed outside an edit: its row shows them, in its place.
    void RefreshEntry(std::size_t entry);
    // Ends an open edit as losing the focus does; for commands that must not run beside one.
    void FinishEdit();

    THybridGridModel *gridModel() const { return m_model; }
    // How many heading sections were painted from the pixels kept for their look.
    std::size_t HeadingSectionsCopied() const;
    void doItemsLayout() override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // Runs a row drag; tests replace it, since a real drag waits on the mouse.
    using TDragRunner = std::function<void(QDrag &)>;
    void SetDragRunner(TDragRunner runner) { m_dragRunner = std::move(runner); }

signals:
    // An edit opened or closed (the window's undo keys give way to the editor's).
    void editingChanged(bool editing);
    // A right click focused and selected the row under the mouse: the caller opens mnuSource.
    void sourceMenuRequested(const QPoint &globalPos);
    // The blender's output was dropped on the grid: the caller appends it.
    void blendedHybridDropped(const qrn::THybridData &hybrid);
    // A row drag started with this copy of its entry (recDragHybrid).
    void rowDragStarted(const qrn::THybridData &hybrid);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = {}) override;
    void paintEvent(QPaintEvent *event) override;
    void updateEditorGeometries() override;
    bool viewportEvent(QEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void keyboardSearch(const QString &search) override;

private:
    void StartEdit(const QString *typed);
    // The selection is the one whole row given, and nothing else.
    bool SelectionIsRow(int row) const;
    void UpdateFocusedRow();
    // Whether the style draws the frame differently while the grid has the focus.
    bool FrameShowsFocus();
    void EndEdit(TEditEnd how, QKeyEvent *arrow = nullptr);
    // Closes the open editor without applying it.
    void DropEdit();
    void CloseEditor(QWidget *editor, const QModelIndex &cell);
    void DropEditorLayoutRequest();
    void SetCurrentColumn(int column);
    // Tab and Shift+Tab: the next or previous editable cell, wrapping over rows.
    void TabToEditableCell(bool forward);
    void StartRowDrag();
    void HeadingClicked(int column);
    bool AcceptsDrop(const QMimeData *mime) const;
    // A part of a paint's region cut to the grid's cells, and the visual rows and columns it
    // meets; none when it meets no cell.
    struct TDirtySpan {
        QRect dirty;
        int left, right, top, bottom;
    };
    std::optional<TDirtySpan> DirtySpan(QRect dirty) const;
    // Paints the cells of the region as the view paints them, but together. False, having painted
    // nothing, where only the view can.
    bool PaintCellsTogether(QPaintEvent *event);
    // Whether the style paints nothing of a row under a cell neither selected nor hovered.
    bool StyleLeavesPlainRowsBare(const QStyleOptionViewItem &option);
    // How the style paints the panels of a cell of this size and marks: within the cell or not,
    // and whether as nothing or one opaque colour filling it.
    struct TPanelsProbe {
        QSize size;
        QStyle::State marks;
        bool name;
        qreal ratio;
        bool kept, byStyle;
        QRgb fill;
    };
    const TPanelsProbe &StylePanels(const QStyleOptionViewItem &option, QSize size, QStyle::State marks, int column,
                                    qreal ratio);
    void FillGridLines(QPaintEvent *event);

    std::shared_ptr<THybridList> m_document;
    THybridGridModel *m_model = nullptr;
    THybridGridDelegate *m_delegate = nullptr;
    QWidget *m_editor = nullptr;
    QPersistentModelIndex m_editCell;
    TDragRunner m_dragRunner;
    bool m_editing = false;
    int m_currentColumn = ColHybrid;
    // A left press: where, and whether it hit the cell that was already current.
    QPoint m_pressPos;
    bool m_leftPressOnRow = false;
    bool m_pressOnCurrentCell = false;
    QPointer<QStyle> m_frameStyle;
    bool m_frameShowsFocus = true;
    // The layout that follows an insert changes nothing in view: the scroll bar alone repaints.
    bool m_quietLayout = false;
    // The layout that follows a sort: the rows repaint, nothing else moved.
    bool m_rowsReordered = false;
    // The cell under the mouse, followed as the view follows it.
    QPersistentModelIndex m_hover;
    // What StyleLeavesPlainRowsBare last found, and for which style, palette and state.
    QPointer<QStyle> m_rowStyle;
    qint64 m_rowPalette = 0;
    QStyle::State m_rowState;
    bool m_rowsBare = false;
    // The device pixel ratio the row pictures were last rendered for.
    qreal m_picturesRatio = 0;
    // What StylePanels found, for the same style, palette and state.
    std::vector<TPanelsProbe> m_panelsProbes;
    // Kept for their room from one paint to the next.
    std::vector<THybridGridDelegate::TCell> m_cells;
    std::vector<int> m_markedRows;
    std::vector<bool> m_cellDrawn;
    // A column in view: its logical index, whether hidden, and where its cells stand across.
    struct TColumnInView {
        int column;
        bool hidden;
        int x, width;
    };
    std::vector<TColumnInView> m_columnsInView;
    std::vector<QRect> m_gridLines;
    // The pixel the grid's line colour becomes in the image last painted.
    struct TLinePixel {
        QColor colour;
        QImage::Format format;
        QRgb pixel;
    };
    std::optional<TLinePixel> m_linePixel;
};

} // namespace qrn
