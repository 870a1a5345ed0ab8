#include "model/key_sort.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "model/cores.h"

namespace qrn {

namespace {

constexpr std::uint32_t DigitMask = 0xFFFFu;
constexpr std::size_t DigitCount = std::size_t(DigitMask) + 1;
std::size_t PartBegin(std::size_t n, std::size_t parts, std::size_t p) { return n / parts * p + std::min(p, n % parts); }

// Helper threads kept for the parts of a sort. Starting a thread costs tens of microseconds and
// a sort runs two rounds of parts, so they wait between rounds instead: spinning a little, as
// the second round follows the first at once, then asleep. A part goes to whichever thread takes
// it first, the caller too: a helper slow to wake up leaves its part to the others rather than
// holding up the round.
class TKeyPool {
public:
    static TKeyPool &Instance()
    {
        static TKeyPool pool;
        return pool;
    }
    ~TKeyPool()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_helpers)
            t.join();
    }

    // fn(0) .. fn(parts - 1), fn(0) here and the rest wherever they are taken first; false,
    // having run nothing, when the pool is serving another caller.
    bool Run(std::size_t parts, const std::function<void(std::size_t)> &fn)
    {
        const std::unique_lock<std::mutex> use(m_use, std::try_to_lock);
        if (!use.owns_lock())
            return false;
        StartHelpers(parts - 1);
        std::uint32_t round = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            round = m_round.load(std::memory_order_relaxed) + 1;
            m_job = &fn;
            m_parts = parts;
            m_pending.store(parts, std::memory_order_relaxed);
            m_next.store(std::uint64_t(round) << 32 | 1, std::memory_order_relaxed);
            m_round.store(round, std::memory_order_release);
        }
        m_wake.notify_all();
        fn(0);
        PartDone();
        TakeParts(round, parts, fn);
        const auto done = [this] { return m_pending.load(std::memory_order_acquire) == 0; };
        if (!SpinUntil(done)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_done.wait(lock, done);
        }
        return true;
    }

private:
    // How long a thread spins for what comes next before it sleeps: a sort's second round
    // follows its first within microseconds.
    static constexpr std::chrono::microseconds SpinTime{100};

    template <class Ready>
    static bool SpinUntil(const Ready &ready)
    {
        const auto until = std::chrono::steady_clock::now() + SpinTime;
        for (int spin = 0;; ++spin) {
            if (ready())
                return true;
            if (spin % 64 == 63) {
                if (std::chrono::steady_clock::now() > until)
                    return false;
                std::this_thread::yield();
            }
        }
    }

    void StartHelpers(std::size_t wanted)
    {
        while (m_helpers.size() < wanted && !m_startFailed) {
            try {
                m_helpers.emplace_back(&TKeyPool::Serve, this, m_round.load(std::memory_order_acquire));
            } catch (const std::system_error &) {
                m_startFailed = true;
            }
        }
    }

    void PartDone()
    {
        if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done.notify_one();
        }
    }

    // Runs the parts of `round` that no thread has taken yet. A part is taken by counting it off
    // together with its round, so that a thread late for one round takes nothing of the next.
    void TakeParts(std::uint32_t round, std::size_t parts, const std::function<void(std::size_t)> &fn)
    {
        for (;;) {
            std::uint64_t next = m_next.load(std::memory_order_relaxed);
            do {
                if (next >> 32 != round || (next & 0xFFFFFFFFu) >= parts)
                    return;
            } while (!m_next.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel, std::memory_order_relaxed));
            fn(static_cast<std::size_t>(next & 0xFFFFFFFFu));
            PartDone();
        }
    }

    // Takes parts of each round after `seen`.
    void Serve(std::uint32_t seen)
    {
        for (;;) {
            SpinUntil([&] { return m_round.load(std::memory_order_acquire) != seen; });
            const std::function<void(std::size_t)> *job = nullptr;
            std::size_t parts = 0;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || m_round.load(std::memory_order_relaxed) != seen; });
                if (m_stop)
                    return;
                seen = m_round.load(std::memory_order_relaxed);
                job = m_job;
                parts = m_parts;
            }
            // The job is called only while its round has parts left, and so while its caller waits.
            TakeParts(seen, parts, *job);
        }
    }

    std::mutex m_use; // one caller at a time
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_helpers;
    bool m_startFailed = false;
    const std::function<void(std::size_t)> *m_job = nullptr;
    std::size_t m_parts = 0;
    std::atomic<std::uint32_t> m_round{0};
    // The round in the high half, the next part to take in the low.
    std::atomic<std::uint64_t> m_next{0};
    std::atomic<std::size_t> m_pending{0};
    bool m_stop = false;
};

} // namespace

std::vector<TKeyPart> &KeptKeyParts(std::size_t parts)
{
    thread_local std::vector<TKeyPart> kept;
    // The counts of the parts a sort leaves out wait for the next sort in more parts (a rebuild
    // and a heading click differ): made again, each would be 256 KB of new pages to clear.
    thread_local std::vector<std::vector<std::uint32_t>> spare;
    for (; kept.size() > parts; kept.pop_back())
        spare.push_back(std::move(kept.back().lowDigits));
    while (kept.size() < parts) {
        kept.emplace_back();
        if (!spare.empty()) {
            kept.back().lowDigits = std::move(spare.back());
            spare.pop_back();
        }
    }
    for (TKeyPart &part : kept) {
        // No range is left from the last sort: a part's keys alone make its own.
        part.low = 0xFFFFFFFFu;
        part.high = 0;
        if (part.lowDigits.size() != DigitCount)
            part.lowDigits.assign(DigitCount, 0);
    }
    return kept;
}

TGatheredKeys &ThreadGatheredKeys()
{
    thread_local TGatheredKeys gathered;
    return gathered;
}

void TGatheredKeys::Free()
{
    lowKeys.Free();
    wholeKeys.Free();
    std::vector<std::uint32_t>().swap(counts);
    n = 0;
}

std::size_t KeyPartBegin(std::size_t n, std::size_t parts, std::size_t p) { return PartBegin(n, parts, p); }

std::size_t KeyPartsFor(std::size_t n, std::size_t entriesPerPart, std::size_t mostParts)
{
    return std::clamp<std::size_t>(n / entriesPerPart, 1, std::min<std::size_t>(mostParts, UsableCores()));
}

void ForEachKeyPart(std::size_t n, std::size_t parts,
                    const std::function<void(std::size_t part, std::size_t begin, std::size_t end)> &fn)
{
    const auto part = [&](std::size_t p) { fn(p, PartBegin(n, parts, p), PartBegin(n, parts, p + 1)); };
    if (parts > 1 && TKeyPool::Instance().Run(parts, part))
        return;
    for (std::size_t p = 0; p < parts; ++p)
        part(p);
}

namespace {

// The order's room, kept at exactly n entries so that a grown list leaves no spare room behind;
// it is written in place (the keys are all that is read).
std::uint32_t *OrderRoom(std::size_t n, std::vector<std::uint32_t> &order)
{
    if (order.size() != n || order.capacity() != n)
        std::vector<std::uint32_t>(n).swap(order);
    return order.data();
}

void KeyRange(const std::vector<TKeyPart> &parts, std::uint32_t &low, std::uint32_t &high)
{
    low = 0xFFFFFFFFu;
    high = 0;
    for (const TKeyPart &part : parts) {
        low = std::min(low, part.low);
        high = std::max(high, part.high);
    }
}

// Wide keys: two stable passes of 16 bits each, low digit first, on the keys xor flip.
void OrderByWholeKeys(std::size_t n, const std::uint32_t *keys, std::uint32_t flip, std::uint32_t *sorted)
{
    std::vector<std::uint32_t> start(DigitCount + 1);
    const std::unique_ptr<std::uint32_t[]> byLow(new std::uint32_t[n]);
    for (std::size_t e = 0; e < n; ++e)
        ++start[((keys[e] ^ flip) & DigitMask) + 1];
    for (std::size_t d = 1; d < start.size(); ++d)
        start[d] += start[d - 1];
    for (std::size_t e = 0; e < n; ++e)
        byLow[start[(keys[e] ^ flip) & DigitMask]++] = std::uint32_t(e);
    std::fill(start.begin(), start.end(), 0u);
    for (std::size_t e = 0; e < n; ++e)
        ++start[((keys[e] ^ flip) >> 16) + 1];
    for (std::size_t d = 1; d < start.size(); ++d)
        start[d] += start[d - 1];
    for (std::size_t i = 0; i < n; ++i)
        sorted[start[(keys[byLow[i]] ^ flip) >> 16]++] = byLow[i];
}

} // namespace

void FinishGather(TGatheredKeys &gathered, std::vector<TKeyPart> &parts,
                  const std::function<void(std::uint32_t *keys)> &readWhole)
{
    std::uint32_t low = 0, high = 0;
    KeyRange(parts, low, high);
    gathered.low = low;
    gathered.high = high;
    gathered.narrow = gathered.n == 0 || high - low <= DigitMask;
    if (!gathered.narrow) {
        // Ordered from the whole keys, which give their digits again.
        gathered.lowKeys.Free();
        readWhole(gathered.wholeKeys.Fit(gathered.n));
        for (TKeyPart &part : parts)
            std::fill(part.lowDigits.begin(), part.lowDigits.end(), 0u);
        std::vector<std::uint32_t>().swap(gathered.counts);
        return;
    }
    gathered.wholeKeys.Free();
    // Only the digits of the range were counted: they are all there is to keep and to clear.
    const std::size_t width = gathered.n == 0 ? 0 : std::size_t(high - low) + 1;
    const std::size_t size = width * parts.size();
    if (gathered.counts.capacity() / 4 > size + 1024)
        std::vector<std::uint32_t>().swap(gathered.counts);
    gathered.counts.resize(size);
    std::uint32_t *counts = gathered.counts.data();
    for (TKeyPart &part : parts)
        for (std::size_t d = 0; d < width; ++d)
            *counts++ = std::exchange(part.lowDigits[(low + d) & DigitMask], 0u);
}

namespace {

bool Order(const TGatheredKeys &gathered, bool descending, std::vector<std::uint32_t> &order,
           const std::vector<std::uint32_t> *entries, std::vector<std::int32_t> *places)
{
    const std::size_t n = gathered.n;
    std::uint32_t *sorted = OrderRoom(n, order);
    if (entries)
        places->assign(entries->size(), -1);
    if (n == 0)
        return true;
    if (!gathered.narrow) {
        OrderByWholeKeys(n, gathered.wholeKeys.data(), descending ? 0xFFFFFFFFu : 0u, sorted);
        return false;
    }
    // Each key's first place, a part's entries after the same keys of the parts before it: in
    // each part's low-digit counts, which the scatter steps on and then clears.
    std::vector<TKeyPart> &parts = KeptKeyParts(gathered.parts);
    const std::uint32_t low = gathered.low;
    const std::size_t width = std::size_t(gathered.high - low) + 1;
    const std::uint32_t *counts = gathered.counts.data();
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t d = descending ? width - 1 - i : i;
        const std::size_t digit = (low + d) & DigitMask;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            parts[p].lowDigits[digit] = at;
            at += counts[p * width + d];
        }
    }
    const std::uint16_t *lowKeys = gathered.lowKeys.data();
    ForEachKeyPart(n, parts.size(), [&](std::size_t p, std::size_t begin, std::size_t end) {
        std::uint32_t *start = parts[p].lowDigits.data();
        std::size_t e = begin;
        // A wanted entry's place is its key's count as it is placed: the runs between them go
        // as without any.
        if (entries)
            for (auto w = std::lower_bound(entries->begin(), entries->end(), begin); w != entries->end() && *w < end;
                 ++w) {
                for (; e < *w; ++e)
                    sorted[start[lowKeys[e]]++] = std::uint32_t(e);
                const std::uint32_t place = start[lowKeys[e]]++;
                sorted[place] = std::uint32_t(e);
                (*places)[static_cast<std::size_t>(w - entries->begin())] = static_cast<std::int32_t>(place);
                ++e;
            }
        for (; e < end; ++e)
            sorted[start[lowKeys[e]]++] = std::uint32_t(e);
        for (std::size_t d = 0; d < width; ++d)
            start[(low + d) & DigitMask] = 0;
    });
    return true;
}

} // namespace

std::uint32_t *StartCountedOrder(std::size_t n, std::size_t parts, std::uint32_t low, std::uint32_t high,
                                 std::vector<std::uint32_t> counts, bool descending, TGatheredKeys &gathered,
                                 std::vector<std::uint32_t> &order, std::vector<std::uint32_t> &starts)
{
    gathered.n = n;
    gathered.parts = parts;
    gathered.low = low;
    gathered.high = high;
    gathered.narrow = true;
    gathered.wholeKeys.Free();
    gathered.lowKeys.Fit(n);
    const std::size_t width = std::size_t(high - low) + 1;
    starts.resize(width * parts);
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t d = descending ? width - 1 - i : i;
        for (std::size_t p = 0; p < parts; ++p) {
            starts[p * width + d] = at;
            at += counts[p * width + d];
        }
    }
    gathered.counts = std::move(counts);
    return OrderRoom(n, order);
}

void OrderByGatheredKeys(const TGatheredKeys &gathered, bool descending, std::vector<std::uint32_t> &order)
{
    Order(gathered, descending, order, nullptr, nullptr);
}

bool OrderByGatheredKeys(const TGatheredKeys &gathered, bool descending, std::vector<std::uint32_t> &order,
                         const std::vector<std::uint32_t> &entries, std::vector<std::int32_t> &places)
{
    if (Order(gathered, descending, order, &entries, &places))
        return true;
    places.clear();
    return false;
}

} // namespace qrn
