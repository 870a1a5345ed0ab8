/*
 * Turns a successful read of a hybrids file into a list marked as checked.
 */
#include "files/checked_read.h"

#include <utility>

#include "files/hybrids_file.h"

namespace qrn {

std::optional<TCheckedHybrids> ReadCheckedHybridsFile(const QString &path)
{
    THybridKindRuns kindRuns;
    std::optional<THybridDataArray> hybrids = ReadHybridsFile(path, &kindRuns);
    if (!hybrids)
        return std::nullopt;
    // TReaderKey's constructor is private; this function makes one as its friend.
    return TCheckedHybrids(TReaderKey(), std::move(*hybrids), std::move(kindRuns));
}

} // namespace qrn
