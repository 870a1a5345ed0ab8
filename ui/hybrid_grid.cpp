#include "ui/hybrid_grid.h"

// Stand-in until the grid lands: an empty view with the right name and surface.
namespace qrn {

THybridGrid::THybridGrid(THybridList &document, QWidget *parent) : QTableView(parent), m_document(document)
{
    setObjectName(QStringLiteral("stgHybrids"));
}

THybridGrid::~THybridGrid() = default;

void THybridGrid::RefreshHybridGrid() {}

std::optional<std::size_t> THybridGrid::FocusedEntry() const { return std::nullopt; }

bool THybridGrid::HasSelectedRow() const { return false; }

int THybridGrid::CurrentColumn() const { return 0; }

} // namespace qrn
