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
// The same; parses in place, without a copy, when the bytes carry ReadPadding spare capacity
// (as ReadWholeFile's do).
std::optional<THybridDataArray> ReadHybridsText(const QByteArray &bytes);

} // namespace qrn
