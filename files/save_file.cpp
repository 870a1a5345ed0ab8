#include "files/save_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <new>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qrn {

void IgnoreFileSizeLimitSignal()
{
#ifdef Q_OS_UNIX
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

QString NotEnoughMemoryText() { return QStringLiteral("Not enough memory"); }

QString NotAFileText(TPathKind kind)
{
    switch (kind) {
    case TPathKind::Folder: return QStringLiteral("Is a directory");
    case TPathKind::Link: return QStringLiteral("Is a symbolic link");
    default: return QStringLiteral("Not a regular file");
    }
}

#ifdef Q_OS_UNIX
namespace {

TPathKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return TPathKind::RegularFile;
    if (S_ISDIR(mode))
        return TPathKind::Folder;
    if (S_ISLNK(mode))
        return TPathKind::Link;
    return TPathKind::Other;
}

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

TPathKind PathKind(const QString &path, TLinks links)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if ((links == TLinks::Follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return errno == ENOENT || errno == ENOTDIR ? TPathKind::Missing : TPathKind::Other;
    return KindOfMode(st.st_mode);
}
#else
TPathKind PathKind(const QString &path, TLinks links)
{
    const QFileInfo info(path);
    if (links == TLinks::Refuse && (info.isSymLink() || info.isJunction()))
        return TPathKind::Link;
    if (!info.exists())
        return TPathKind::Missing;
    if (info.isDir())
        return TPathKind::Folder;
    return info.isFile() ? TPathKind::RegularFile : TPathKind::Other;
}
#endif

std::optional<QString> SaveFileAtomically(const QString &path, const QByteArray &bytes, TLinks links)
{
    // QSaveFile would rename its file over a FIFO or a device node: refuse what is not a file.
    if (const TPathKind kind = PathKind(path, links); kind != TPathKind::Missing && kind != TPathKind::RegularFile)
        return NotAFileText(kind);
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

std::optional<QString> SaveFileAtomically(const QString &path, const std::function<QByteArray()> &makeBytes, TLinks links)
{
    try {
        return SaveFileAtomically(path, makeBytes(), links);
    } catch (const std::bad_alloc &) {
        return NotEnoughMemoryText();
    }
}

TReadResult ReadWholeFile(const QString &path, TLinks links)
{
    QFile file;
#ifdef Q_OS_UNIX
    // Opened without waiting, so that a FIFO cannot block here; its type is then that of what
    // was opened, not of what the name named a moment before.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (links == TLinks::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP && links == TLinks::Refuse)
            return {std::nullopt, NotAFileText(TPathKind::Link), false};
        return {std::nullopt, SystemErrorText(error), error == ENOENT};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const TPathKind kind = KindOfMode(st.st_mode);
        ::close(fd);
        return {std::nullopt, NotAFileText(kind), false};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {std::nullopt, file.errorString(), false};
#else
    if (const TPathKind kind = PathKind(path, links); kind != TPathKind::RegularFile)
        return {std::nullopt, kind == TPathKind::Missing ? QStringLiteral("No such file or directory") : NotAFileText(kind),
                kind == TPathKind::Missing};
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString(), false};
#endif
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc &) {
        // A file larger than the memory left must not end the program.
        return {std::nullopt, QStringLiteral("Not enough memory to read the file"), false};
    }
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString(), false};
    return {std::move(bytes), QString(), false};
}

} // namespace qrn
