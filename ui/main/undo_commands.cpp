#include "ui/main/undo_commands.h"

#include <QUndoCommand>
#include <utility>

#include "model/scoring.h"

namespace qrn {

namespace {

// A command whose first redo() is the action itself, done before it was pushed: push() runs
// redo() once, which must not do the action a second time.
class TDoneCommand : public QUndoCommand {
protected:
    bool FirstRedo() { return !std::exchange(m_done, true); }

private:
    bool m_done = false;
};

// An entry appended at the end (Add, a blend drop): undo removes the last entry.
class TAppendCommand final : public QUndoCommand {
public:
    TAppendCommand(THybridList &document, THybridData hybrid) : m_document(document), m_hybrid(hybrid) {}
    void redo() override { m_document.Append(m_hybrid); }
    void undo() override { m_document.DeleteHybrid(m_document.size() - 1); }

private:
    THybridList &m_document;
    THybridData m_hybrid;
};

class TRemoveCommand final : public QUndoCommand {
public:
    TRemoveCommand(THybridList &document, std::size_t entry)
        : m_document(document), m_entry(entry), m_hybrid(document[entry])
    {
    }
    void redo() override { m_document.Remove(m_entry); }
    void undo() override { m_document.Insert(m_entry, m_hybrid); }

private:
    THybridList &m_document;
    std::size_t m_entry;
    THybridData m_hybrid;
};

// Holds the entries of the list it cleared, moved out of the document: once, never copied.
class TClearCommand final : public QUndoCommand {
public:
    explicit TClearCommand(THybridList &document) : m_document(document) {}
    void redo() override
    {
        m_cleared = m_document.TakeHybrids();
        m_document.SetHybridChanges(true);
    }
    void undo() override { m_document.PutBackHybrids(std::move(m_cleared)); }

private:
    THybridList &m_document;
    THybridList::TTakenHybrids m_cleared;
};

class TSourceCommand final : public QUndoCommand {
public:
    TSourceCommand(THybridList &document, std::size_t entry, std::int32_t source)
        : m_document(document), m_entry(entry), m_source(source), m_oldStatus(document[entry].Status)
    {
    }
    void redo() override { m_document.SetSource(m_entry, m_source); }
    void undo() override { m_document.SetStatus(m_entry, m_oldStatus); }

private:
    THybridList &m_document;
    std::size_t m_entry;
    std::int32_t m_source;
    std::int32_t m_oldStatus;
};

// An edit's value, CY and Status, before and after; the row changes in place both ways.
class TEditCommand final : public TDoneCommand {
public:
    TEditCommand(THybridList &document, std::size_t entry, const THybridData &before)
        : m_document(document), m_entry(entry), m_before(before), m_after(document[entry])
    {
    }
    void redo() override
    {
        if (!FirstRedo())
            m_document.SetEntry(m_entry, m_after);
    }
    void undo() override { m_document.SetEntry(m_entry, m_before); }

private:
    THybridList &m_document;
    std::size_t m_entry;
    THybridData m_before;
    THybridData m_after;
};

// The list before a CSV import and the list it brought, each with its current file; whichever
// is not shown is held here. The file goes with its list: a Save As after the import names the
// imported list, one before its redo the list it replaced.
class TImportCommand final : public TDoneCommand {
public:
    TImportCommand(THybridList &document, THybridList::TTakenHybrids before, std::string file)
        : m_document(document), m_other(std::move(before)), m_otherFile(std::move(file))
    {
    }
    void redo() override
    {
        if (!FirstRedo())
            Swap();
    }
    void undo() override { Swap(); }

private:
    void Swap()
    {
        std::string shownFile = m_document.HybridsFile();
        m_document.SetHybridsFile(std::exchange(m_otherFile, std::move(shownFile)));
        m_other = m_document.PutBackHybrids(std::move(m_other));
    }

    THybridList &m_document;
    THybridList::TTakenHybrids m_other;
    std::string m_otherFile;
};

} // namespace

THybridHistory::THybridHistory(THybridList &document, QObject *parent) : QObject(parent), m_document(document)
{
    connect(&m_stack, &QUndoStack::canUndoChanged, this, &THybridHistory::canUndoRedoChanged);
    connect(&m_stack, &QUndoStack::canRedoChanged, this, &THybridHistory::canUndoRedoChanged);
}

void THybridHistory::Push(QUndoCommand *command) { m_stack.push(command); }

void THybridHistory::Add(std::int32_t kind)
{
    if (IsKnownKind(kind))
        Push(new TAppendCommand(m_document, NewHybridData(kind)));
}

void THybridHistory::Remove(std::optional<std::size_t> focused)
{
    if (focused && *focused < m_document.size())
        Push(new TRemoveCommand(m_document, *focused));
    else
        m_document.Remove(std::nullopt);
}

void THybridHistory::Clear() { Push(new TClearCommand(m_document)); }

void THybridHistory::SetSource(std::size_t entry, std::int32_t source)
{
    if (entry < m_document.size() && (source == hsSpawned || source == hsBlended))
        Push(new TSourceCommand(m_document, entry, source));
}

bool THybridHistory::Edit(std::size_t entry, int column, std::string_view text)
{
    if (entry >= m_document.size())
        return m_document.ApplyEdit(std::nullopt, column, text);
    const THybridData before = m_document[entry];
    if (!m_document.ApplyEdit(entry, column, text))
        return false;
    // A retyped value changes nothing the user could undo (a stale score put right stays so).
    if (ColumnValue(m_document[entry], column) != ColumnValue(before, column))
        Push(new TEditCommand(m_document, entry, before));
    return true;
}

void THybridHistory::AppendBlended(const THybridData &hybrid)
{
    if (IsValidHybrid(hybrid))
        Push(new TAppendCommand(m_document, hybrid));
}

void THybridHistory::Undo()
{
    if (!m_stack.canUndo())
        return;
    m_stack.undo();
    m_document.SetHybridChanges(!m_stack.isClean());
}

void THybridHistory::Redo()
{
    if (!m_stack.canRedo())
        return;
    m_stack.redo();
    m_document.SetHybridChanges(!m_stack.isClean());
}

void THybridHistory::CsvImported(THybridList::TTakenHybrids before, std::string file)
{
    Push(new TImportCommand(m_document, std::move(before), std::move(file)));
}

void THybridHistory::StartNewHistory()
{
    m_stack.clear();
    // Changes still unsaved (a failed load keeps the flag) have no saved state to go back to.
    if (m_document.HybridChanges())
        m_stack.resetClean();
}

void THybridHistory::MarkSaved() { m_stack.setClean(); }

void THybridHistory::ForgetSavedState() { m_stack.resetClean(); }

} // namespace qrn
