#include "files/save_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <memory>
#include <system_error>
#include <new>
#include <utility>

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

namespace {

// Writes what each call of nextPart gives, then commits; nextPart returns the part's bytes,
// empty at the end.
template <class NextPart>
std::optional<QString> SaveParts(const QString &path, TLinks links, NextPart &&nextPart)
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
    for (;;) {
        std::pair<const char *, qint64> part;
        try {
            part = nextPart();
        } catch (const std::bad_alloc &) {
            file.cancelWriting();
            return NotEnoughMemoryText();
        }
        if (part.second == 0)
            break;
        const char *data = part.first;
        for (qint64 left = part.second; left > 0;) {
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
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

std::optional<QString> SaveFileAtomically(const QString &path, const QByteArray &bytes, TLinks links)
{
    bool given = false;
    return SaveParts(path, links, [&] {
        const qint64 size = given ? 0 : bytes.size();
        given = true;
        return std::pair(bytes.constData(), size);
    });
}

std::optional<QString> SaveFileInParts(const QString &path, const TWriteSome &nextPart, TLinks links)
{
    // Two buffers: one helper thread makes the next part while this one writes the last. The
    // helper is started once for the whole file, and the first parts are small, so that the
    // writing starts early and a small file needs little memory.
    std::unique_ptr<char[]> buffers[2];
    std::size_t room[2] = {}, sizes[2] = {};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t made = 0, released = 0; // parts made by the helper, parts done with by the writer
    bool stop = false;
    std::exception_ptr failure;
    const auto make = [&](std::size_t part) {
        const std::size_t k = part % 2;
        const std::size_t want = part < 8 ? std::min(SavePartBytes, FirstSavePartBytes << part) : SavePartBytes;
        if (room[k] < want) {
            buffers[k].reset();
            buffers[k].reset(new char[want]);
            room[k] = want;
        }
        return nextPart(buffers[k].get(), room[k]);
    };
    const auto helperLoop = [&] {
        for (std::size_t part = 0;; ++part) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || part < released + 2; });
                if (stop)
                    return;
            }
            std::size_t size = 0;
            try {
                size = make(part);
            } catch (...) {
                const std::lock_guard lock(mutex);
                failure = std::current_exception();
                changed.notify_all();
                return;
            }
            const std::lock_guard lock(mutex);
            sizes[part % 2] = size;
            made = part + 1;
            changed.notify_all();
            if (size == 0)
                return;
        }
    };
    std::thread helper;
    try {
        helper = std::thread(helperLoop);
    } catch (const std::system_error &) {
        // No thread to be had: each part is made here, just before it is written.
    }
    // However the save ends, it waits for the part being made before the buffers go.
    const auto joinHelper = qScopeGuard([&] {
        if (!helper.joinable())
            return;
        {
            const std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        helper.join();
    });
    std::size_t taken = 0;
    return SaveParts(path, links, [&]() -> std::pair<const char *, qint64> {
        if (!helper.joinable()) {
            const std::size_t size = make(taken);
            return {buffers[taken++ % 2].get(), qint64(size)};
        }
        std::unique_lock lock(mutex);
        released = taken; // the part given last has been written
        changed.notify_all();
        changed.wait(lock, [&] { return made > taken || failure; });
        if (made <= taken)
            std::rethrow_exception(failure);
        const std::size_t k = taken++ % 2;
        return {buffers[k].get(), qint64(sizes[k])};
    });
}

std::optional<QString> SaveFileAtomically(const QString &path, const std::function<QByteArray()> &makeBytes, TLinks links)
{
    try {
        return SaveFileAtomically(path, makeBytes(), links);
    } catch (const std::bad_alloc &) {
        return NotEnoughMemoryText();
    }
}

std::optional<TReadResult> OpenForReading(QFile &file, const QString &path, TLinks links, QIODevice::OpenMode mode)
{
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
            return TReadResult{std::nullopt, NotAFileText(TPathKind::Link), false};
        return TReadResult{std::nullopt, SystemErrorText(error), error == ENOENT};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const TPathKind kind = KindOfMode(st.st_mode);
        ::close(fd);
        return TReadResult{std::nullopt, NotAFileText(kind), false};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly | mode, QFileDevice::AutoCloseHandle))
        return TReadResult{std::nullopt, file.errorString(), false};
#else
    if (const TPathKind kind = PathKind(path, links); kind != TPathKind::RegularFile)
        return TReadResult{std::nullopt,
                           kind == TPathKind::Missing ? QStringLiteral("No such file or directory") : NotAFileText(kind),
                           kind == TPathKind::Missing};
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | mode))
        return TReadResult{std::nullopt, file.errorString(), false};
#endif
    return std::nullopt;
}

TReadResult ReadWholeFile(const QString &path, TLinks links)
{
    QFile file;
    if (std::optional<TReadResult> failed = OpenForReading(file, path, links))
        return std::move(*failed);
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
