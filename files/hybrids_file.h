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

} // namespace qrn
