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
#include <vector>

#include "model/cores.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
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

// Opens a temporary file beside path, lets write put the bytes into it and commits; write gives
// the error's text when it fails, and the old file is then left as it was.
template <class Write>
std::optional<QString> SaveWith(const QString &path, TLinks links, Write &&write)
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
    std::optional<QString> error;
    try {
        error = write(file);
    } catch (const std::bad_alloc &) {
        error = NotEnoughMemoryText();
    }
    if (error) {
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> WriteAll(QSaveFile &file, const char *data, qint64 size)
{
    while (size > 0) {
        // A short write carries no reason; writing the rest again fails with the system's one.
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return file.errorString();
        data += written;
        size -= written;
    }
    return std::nullopt;
}

struct TSlice {
    const char *data;
    std::size_t size;
};

// Writes the slices in order, in as few calls as the system allows.
std::optional<QString> WriteSlices(QSaveFile &file, TSlice *slices, std::size_t count)
{
#ifdef Q_OS_UNIX
    iovec vectors[16];
    const int fd = file.handle();
    while (count > 0) {
        const std::size_t n = std::min(count, std::size(vectors));
        for (std::size_t i = 0; i < n; ++i)
            vectors[i] = {const_cast<char *>(slices[i].data), slices[i].size};
        const ssize_t written = ::writev(fd, vectors, int(n));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return SystemErrorText(written < 0 ? errno : EIO);
        // Past the slices written whole, into the one written in part.
        for (std::size_t left = std::size_t(written); left > 0;) {
            const std::size_t step = std::min(left, slices->size);
            slices->data += step;
            slices->size -= step;
            left -= step;
            if (slices->size == 0) {
                ++slices;
                --count;
            }
        }
        while (count > 0 && slices->size == 0) {
            ++slices;
            --count;
        }
    }
#else
    for (std::size_t i = 0; i < count; ++i)
        if (std::optional<QString> error = WriteAll(file, slices[i].data, qint64(slices[i].size)))
            return error;
#endif
    return std::nullopt;
}

// Each run of items is made into one slot of a ring, on the helpers or on the writer when it
// has nothing to write; the writer writes the slots in order, and a slot's place is made again
// only once what it held has been written.
constexpr std::size_t SlotBytes = std::size_t(256) << 10;
constexpr std::size_t RingSlots = 16;
constexpr unsigned MaxHelpers = 3;
#ifdef Q_OS_LINUX
// After this much has been written the system is asked to start putting it on the disk, so that
// the sync at the end finds most of it there already.
constexpr std::size_t WritebackBytes = std::size_t(1) << 20;
#endif

// Threads lent to one save at a time, started by the first and kept for the life of the
// process: starting three threads took about as long as writing a MB.
class TSaveHelpers {
public:
    // Never destroyed: its threads wait for work until the process ends.
    static TSaveHelpers &Shared()
    {
        static TSaveHelpers *pool = new TSaveHelpers;
#ifdef Q_OS_UNIX
        // A child made by fork has none of its parent's threads, and their waits may have left
        // the pool's locks in any state: the child starts a pool of its own.
        if (pool->m_process != ::getpid())
            pool = new TSaveHelpers(pool);
#endif
        return *pool;
    }

    // Has up to `wanted` helpers each run work once, until Recall; how many there are. None
    // when another save has them.
    unsigned Lend(unsigned wanted, const std::function<void()> &work)
    {
        if (!m_busy.try_lock())
            return 0;
        const std::lock_guard lock(m_mutex);
        try {
            for (; m_threads < wanted; ++m_threads)
                std::thread([this] { Help(); }).detach();
        } catch (const std::system_error &) {
            // No more threads to be had: the ones there are do the work.
        }
        m_work = &work;
        m_seats = std::min(wanted, m_threads);
        if (m_seats > 0)
            m_wake.notify_all();
        else
            m_busy.unlock();
        return m_seats;
    }
    // Takes back what Lend gave: no helper starts on the work after this, and those that did
    // are done with it on return.
    void Recall()
    {
        std::unique_lock lock(m_mutex);
        m_work = nullptr;
        m_seats = 0;
        m_done.wait(lock, [&] { return m_active == 0; });
        m_busy.unlock();
    }

private:
    TSaveHelpers() = default;
#ifdef Q_OS_UNIX
    explicit TSaveHelpers(TSaveHelpers *parents) : m_parents(parents) {}
#endif

    void Help()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_work != nullptr && m_seats > 0; });
            --m_seats;
            ++m_active;
            const std::function<void()> &work = *m_work;
            lock.unlock();
            work();
            lock.lock();
            if (--m_active == 0)
                m_done.notify_all();
        }
    }

    std::mutex m_busy; // held by the save the helpers are lent to
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    const std::function<void()> *m_work = nullptr;
    unsigned m_threads = 0, m_seats = 0, m_active = 0;
#ifdef Q_OS_UNIX
    const pid_t m_process = ::getpid();
    [[maybe_unused]] TSaveHelpers *const m_parents = nullptr; // kept, not freed: its threads live on in the parent
#endif
};

class TSlotRing {
public:
    explicit TSlotRing(const TTextParts &text) : m_text(text)
    {
        const std::size_t ends = text.Head().size() + text.Tail().size();
        m_perSlot = std::max<std::size_t>(1, (SlotBytes > ends ? SlotBytes - ends : 0) / text.MaxItemBytes());
        m_slotRoom = ends + m_perSlot * text.MaxItemBytes();
        m_slots = std::max<std::size_t>(1, (text.Count() + m_perSlot - 1) / m_perSlot);
        m_places = std::min(RingSlots, m_slots);
        m_memory.reset(new char[m_places * m_slotRoom]);
        m_sizes.assign(m_places, 0);
        m_holds.assign(m_places, NoSlot);
    }
    ~TSlotRing() { StopHelpers(); }

    // Helpers that make slots ahead of the writer, as many as the machine and the text allow.
    void StartHelpers()
    {
        const unsigned cores = UsableCores();
        const std::size_t wanted = std::min<std::size_t>({MaxHelpers, cores > 1 ? cores - 1 : 0, m_slots - 1});
        if (wanted > 0)
            m_helpers = TSaveHelpers::Shared().Lend(unsigned(wanted), m_helperWork);
    }

    // Writes every slot in order; the error's text when a write fails. The helpers are done
    // with the file on return.
    std::optional<QString> WriteTo(QSaveFile &file)
    {
        const auto stop = qScopeGuard([this] { StopHelpers(); });
        TSlice slices[RingSlots];
#ifdef Q_OS_LINUX
        {
            const std::lock_guard lock(m_mutex);
            m_file = file.handle();
        }
        std::size_t bytes = 0;
#endif
        for (std::size_t next = 0; next < m_slots;) {
            std::unique_lock lock(m_mutex);
            std::size_t ready = 0;
            while (next + ready < m_slots && ready < m_places && m_holds[(next + ready) % m_places] == next + ready)
                ++ready;
            if (ready == 0) {
                if (m_failure)
                    std::rethrow_exception(m_failure);
                if (CanClaim()) {
                    MakeClaimed(lock);
                } else {
                    m_writerWaits = true;
                    m_made.wait(lock, [&] { return m_failure || m_holds[next % m_places] == next; });
                    m_writerWaits = false;
                }
                continue;
            }
            lock.unlock();
            for (std::size_t i = 0; i < ready; ++i)
                slices[i] = {Place(next + i), m_sizes[(next + i) % m_places]};
            if (std::optional<QString> error = WriteSlices(file, slices, ready))
                return error;
#ifdef Q_OS_LINUX
            for (std::size_t i = 0; i < ready; ++i)
                bytes += m_sizes[(next + i) % m_places];
#endif
            next += ready;
            lock.lock();
            m_written = next;
#ifdef Q_OS_LINUX
            m_writtenBytes = bytes;
            // Alone, the writer hands the bytes over itself; else a helper with nothing to
            // make does, while this thread goes on writing.
            if (m_helpers == 0 && bytes - m_handedOver >= WritebackBytes)
                StartWriteback(lock);
#endif
            if (m_helpersWaiting > 0)
                m_freed.notify_all();
        }
        return std::nullopt;
    }

private:
    static constexpr std::size_t NoSlot = ~std::size_t(0);

    char *Place(std::size_t slot) { return m_memory.get() + slot % m_places * m_slotRoom; }

    // The text of one slot: its run of items, after the head in the first, before the tail in
    // the last.
    std::size_t Make(std::size_t slot)
    {
        char *const start = Place(slot);
        char *out = start;
        if (slot == 0)
            out = std::copy(m_text.Head().begin(), m_text.Head().end(), out);
        const std::size_t from = slot * m_perSlot, to = std::min(m_text.Count(), from + m_perSlot);
        if (from < to)
            out = m_text.PutItems(out, from, to);
        if (slot + 1 == m_slots)
            out = std::copy(m_text.Tail().begin(), m_text.Tail().end(), out);
        return std::size_t(out - start);
    }

    bool CanClaim() const { return m_claimed < m_slots && m_claimed < m_written + m_places; }

    // Takes the next slot and makes it with the lock let go.
    void MakeClaimed(std::unique_lock<std::mutex> &lock)
    {
        const std::size_t slot = m_claimed++;
        lock.unlock();
        const std::size_t size = Make(slot);
        lock.lock();
        m_sizes[slot % m_places] = size;
        m_holds[slot % m_places] = slot;
        if (m_writerWaits)
            m_made.notify_one();
    }

#ifdef Q_OS_LINUX
    bool WritebackDue() const { return m_file >= 0 && m_writtenBytes - m_handedOver >= WritebackBytes; }
    // Asks the system to start writing out what was written since the last time; a hint only,
    // as the sync at the commit is what makes the file durable.
    void StartWriteback(std::unique_lock<std::mutex> &lock)
    {
        const std::size_t from = m_handedOver, to = m_writtenBytes;
        m_handedOver = to;
        lock.unlock();
        ::sync_file_range(m_file, off64_t(from), off64_t(to - from), SYNC_FILE_RANGE_WRITE);
        lock.lock();
    }
#endif

    void HelperLoop()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop && !m_failure) {
#ifdef Q_OS_LINUX
            if (WritebackDue()) {
                StartWriteback(lock);
                continue;
            }
#endif
            if (!CanClaim()) {
                ++m_helpersWaiting;
                m_freed.wait(lock, [&] {
#ifdef Q_OS_LINUX
                    if (WritebackDue())
                        return true;
#endif
                    return m_stop || CanClaim();
                });
                --m_helpersWaiting;
                continue;
            }
            try {
                MakeClaimed(lock);
            } catch (...) {
                if (!lock.owns_lock())
                    lock.lock();
                m_failure = std::current_exception();
                m_made.notify_one();
            }
        }
    }

    void StopHelpers()
    {
        if (m_helpers == 0)
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_freed.notify_all();
        TSaveHelpers::Shared().Recall();
        m_helpers = 0;
    }

    const TTextParts &m_text;
    std::size_t m_perSlot = 1, m_slotRoom = 0, m_slots = 1, m_places = 1;
    std::unique_ptr<char[]> m_memory;
    std::vector<std::size_t> m_sizes, m_holds; // per place: the bytes made, and the slot they are
    const std::function<void()> m_helperWork = [this] { HelperLoop(); };
    unsigned m_helpers = 0;
    std::mutex m_mutex;
    std::condition_variable m_made, m_freed;
    std::size_t m_claimed = 0, m_written = 0;
    unsigned m_helpersWaiting = 0;
    bool m_writerWaits = false, m_stop = false;
    std::exception_ptr m_failure;
#ifdef Q_OS_LINUX
    int m_file = -1;
    std::size_t m_writtenBytes = 0, m_handedOver = 0;
#endif
};

} // namespace

std::optional<QString> SaveFileAtomically(const QString &path, const QByteArray &bytes, TLinks links)
{
    return SaveWith(path, links, [&](QSaveFile &file) { return WriteAll(file, bytes.constData(), bytes.size()); });
}

std::optional<QString> SaveFileInParts(const QString &path, const TWriteSome &nextPart, TLinks links)
{
    return SaveWith(path, links, [&](QSaveFile &file) -> std::optional<QString> {
        const std::unique_ptr<char[]> buffer(new char[SavePartBytes]);
        for (std::size_t size; (size = nextPart(buffer.get(), SavePartBytes)) > 0;)
            if (std::optional<QString> error = WriteAll(file, buffer.get(), qint64(size)))
                return error;
        return std::nullopt;
    });
}

TTextParts::TTextParts(std::string_view head, std::string_view tail, std::size_t count, std::size_t maxItemBytes,
                       TPutItems putItems)
    : m_head(head), m_tail(tail), m_count(count), m_maxItemBytes(std::max<std::size_t>(1, maxItemBytes)),
      m_putItems(std::move(putItems))
{
}

std::size_t TTextParts::operator()(char *to, std::size_t room)
{
    char *out = to;
    if (!m_started) {
        out = std::copy(m_head.begin(), m_head.end(), out);
        m_started = true;
    }
    const std::size_t left = room - std::size_t(out - to);
    const std::size_t fit = left > m_tail.size() ? (left - m_tail.size()) / m_maxItemBytes : 0;
    const std::size_t end = std::min(m_count, m_next + fit);
    if (end > m_next)
        out = m_putItems(out, m_next, end);
    m_next = end;
    if (m_next == m_count && !m_ended) {
        out = std::copy(m_tail.begin(), m_tail.end(), out);
        m_ended = true;
    }
    return std::size_t(out - to);
}

std::optional<QString> SaveFileInParts(const QString &path, const TTextParts &text, TLinks links)
{
    std::optional<TSlotRing> ring;
    try {
        ring.emplace(text);
    } catch (const std::bad_alloc &) {
        return NotEnoughMemoryText();
    }
    // The helpers start on the first slots while the file is being opened.
    ring->StartHelpers();
    return SaveWith(path, links, [&](QSaveFile &file) { return ring->WriteTo(file); });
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
