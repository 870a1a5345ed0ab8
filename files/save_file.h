#pragma once
// Writes a user's file so that a failure never leaves it half written: a temporary file in the
// same folder, committed by rename.

#include <QByteArray>
#include <QString>
#include <optional>

namespace qrn {

// Nothing on success; the error's text on failure (the old file is then untouched).
std::optional<QString> SaveFileAtomically(const QString &path, const QByteArray &bytes);

// The whole file, or the error's text.
struct TReadResult {
    std::optional<QByteArray> bytes;
    QString error;
};
TReadResult ReadWholeFile(const QString &path);

} // namespace qrn
