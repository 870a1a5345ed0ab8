#pragma once
// The hybrids file: one compact JSON text holding the whole list.

#include <QByteArray>
#include <optional>
#include <string_view>

#include "model/hybrid.h"

namespace qrn {

// The exact bytes of the file for a list: {"Hybrids":[{...},...]}, no whitespace.
QByteArray WriteHybridsText(const THybridDataArray &hybrids);

// The list a file holds, or nothing when the bytes are not a hybrids file.
std::optional<THybridDataArray> ReadHybridsText(std::string_view bytes);
// The same, parsing the list that many entries at a time (0: the whole text at once). The reader
// uses a few hundred, so that memory stays near the size of the text; tests compare sizes.
std::optional<THybridDataArray> ReadHybridsTextInChunks(std::string_view bytes, std::size_t entriesPerChunk);

} // namespace qrn
