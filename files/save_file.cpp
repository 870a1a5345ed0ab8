#include "files/save_file.h"

#include <QFile>
#include <QSaveFile>
#include <new>

namespace qrn {

std::optional<QString> SaveFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Writing in place would destroy the old file on failure; refuse instead.
    file.setDirectWriteFallback(false);
    // Unbuffered, so that every short write is seen here: QSaveFile's commit does not notice a
    // buffer that its final flush could not write (a full disk), and would rename a cut file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const char *data = bytes.constData();
    for (qint64 left = bytes.size(); left > 0;) {
        // A short write carries no reason; writing the rest again fails with the system's one.
        const qint64 written = file.write(data, left);
        if (written <= 0) {
            QString error = file.errorString();
            file.cancelWriting();
            return error;
        }
        data += written;
        left -= written;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

TReadResult ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc &) {
        // A file larger than the memory left must not end the program.
        return {std::nullopt, QStringLiteral("Not enough memory to read the file")};
    }
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    return {std::move(bytes), QString()};
}

} // namespace qrn
