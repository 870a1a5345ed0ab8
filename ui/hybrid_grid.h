#pragma once
// The hybrid grid: a table model over the document, which owns the row order, shown in a
// table view with its own in-place editing, sorting and drag and drop.

#include <QTableView>
#include <cstddef>
#include <optional>

#include "model/hybrid_list.h"

namespace qrn {

class THybridGridModel;

class THybridGrid : public QTableView {
    Q_OBJECT
public:
    // The object name is stgHybrids.
    THybridGrid(THybridList &document, QWidget *parent = nullptr);
    ~THybridGrid() override;

    // Rebuilds every row from the list and sorts them the current way; drops focus and
    // selection and scrolls to the top.
    void RefreshHybridGrid();

    // The list index (tag) of the focused row, if a row has the focus.
    std::optional<std::size_t> FocusedEntry() const;
    bool HasSelectedRow() const;
    // The current column by identity (0 Hybrid .. 7 Res), wherever the user moved it.
    int CurrentColumn() const;

    THybridGridModel *gridModel() const { return m_model; }

signals:
    // A right click focused and selected the row under the mouse: the caller opens mnuSource.
    void sourceMenuRequested(const QPoint &globalPos);
    // The blender's output was dropped on the grid: the caller appends it.
    void blendedHybridDropped(const qrn::THybridData &hybrid);
    // A row drag started with this copy of its entry (recDragHybrid).
    void rowDragStarted(const qrn::THybridData &hybrid);

private:
    THybridList &m_document;
    THybridGridModel *m_model = nullptr;
};

} // namespace qrn
