#pragma once
// The readers whose lists the document takes as they are: each refuses every entry the
// document would, as it reads it, so nothing passes over the entries a second time.

#include <QString>
#include <optional>

#include "model/hybrid_list.h"

namespace qrn {

// Only the readers below make one; a list from anywhere else is checked as it enters the document.
class TReaderKey {
    TReaderKey() = default;
    friend std::optional<TCheckedHybrids> ReadCheckedHybridsFile(const QString &path);
};

// ReadHybridsFile's list, which holds no entry of an unknown kind or a Status outside 0..3,
// with its kinds as the reader counted them.
std::optional<TCheckedHybrids> ReadCheckedHybridsFile(const QString &path);

} // namespace qrn
