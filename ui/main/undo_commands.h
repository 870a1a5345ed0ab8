#pragma once
// Undo and redo of every change the user makes to the list: one command per user action, each
// over the document's operations, on one QUndoStack whose clean state is the saved state.

#include <QObject>
#include <QUndoStack>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/hybrid_list.h"
#include "ui/main/file_commands.h"

namespace qrn {

class THybridHistory final : public QObject, public TFileHistory {
    Q_OBJECT
public:
    explicit THybridHistory(THybridList &document, QObject *parent = nullptr);

    QUndoStack &stack() { return m_stack; }
    bool CanUndo() const { return m_stack.canUndo(); }
    bool CanRedo() const { return m_stack.canRedo(); }

    // Each does the user's action and records it.
    void Add(std::int32_t kind);
    // Removes the focused entry; without one it only sets the flag, which nothing undoes.
    void Remove(std::optional<std::size_t> focused);
    void Clear();
    void SetSource(std::size_t entry, std::int32_t source);
    // The edit rule for a text typed into an entry's column; an accepted edit that changes
    // the stored value is recorded. True when the text was accepted.
    bool Edit(std::size_t entry, int column, std::string_view text);
    // The blender's output dropped on the grid.
    void AppendBlended(const THybridData &hybrid);

    // Undo and redo leave the unsaved-changes flag set exactly when the list is not in its
    // saved state.
    void Undo();
    void Redo();

    // From the file commands.
    void CsvImported(THybridList::TTakenHybrids before, std::string file) override;
    void StartNewHistory() override;
    void MarkSaved() override;
    void ForgetSavedState() override;

signals:
    // Whether Undo or Redo has anything to do changed.
    void canUndoRedoChanged();

private:
    void Push(QUndoCommand *command);

    THybridList &m_document;
    QUndoStack m_stack;
};

} // namespace qrn
