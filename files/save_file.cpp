#include "files/save_file.h"

#include <QFile>
#include <QSaveFile>

namespace qrn {

std::optional<QString> SaveFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Writing in place would destroy the old file on failure; refuse instead.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    // A full disk often shows only here, when the buffer is flushed and synced.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

TReadResult ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    return {std::move(bytes), QString()};
}

} // namespace qrn
