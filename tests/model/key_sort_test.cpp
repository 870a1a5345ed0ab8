#include "model/key_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <thread>

namespace qrn {
namespace {

// The entries 0..n-1 as std::stable_sort orders them by key.
std::vector<std::uint32_t> Expected(const std::vector<std::uint32_t> &keys, bool descending = false)
{
    std::vector<std::uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return descending ? keys[a] > keys[b] : keys[a] < keys[b];
    });
    return order;
}

TEST(KeySort, OrdersEntriesStablyForNarrowAndWideKeysInAnyNumberOfParts)
{
    const struct {
        const char *what;
        std::uint32_t low, high;
        std::size_t count;
    } cases[] = {
        {"none", 0, 0, 0},
        {"one", 5, 5, 1},
        {"all equal", 7, 7, 100},
        {"0..999, many ties", 0, 999, 5000},
        {"nine kinds near the middle", 0x80000000u, 0x80000008u, 3000},
        {"across a 16-bit boundary", 0x1FFF0u, 0x2000Fu, 3000},
        {"exactly one digit wide", 100, 100 + 0xFFFF, 3000},
        {"one more than a digit", 100, 100 + 0x10000, 3000},
        {"the whole range", 0, 0xFFFFFFFFu, 3000},
    };
    std::mt19937 rng(3);
    // Twice over, so that each sort follows both narrower and wider ones on the kept counts.
    for (int pass = 0; pass < 2; ++pass)
    for (const auto &c : cases) {
        std::uniform_int_distribution<std::uint32_t> value(c.low, c.high);
        std::vector<std::uint32_t> keys(c.count);
        for (std::uint32_t &k : keys)
            k = value(rng);
        if (c.count >= 2) {
            keys.front() = c.low; // both ends of the range present
            keys.back() = c.high;
        }
        for (const std::size_t parts : {1, 3, 8}) {
            std::vector<std::uint32_t> order = {42}; // replaced whole
            const auto key = [&](std::size_t e) { return keys[e]; };
            OrderByKey(keys.size(), key, order, parts);
            EXPECT_EQ(order, Expected(keys)) << c.what << ", parts " << parts;
            // Gathered once and kept: ordered again both ways, more than once, from the same keys.
            TGatheredKeys gathered;
            GatherKeys(keys.size(), key, gathered, parts);
            for (int again = 0; again < 2; ++again)
                for (const bool descending : {true, false}) {
                    OrderByGatheredKeys(gathered, descending, order);
                    EXPECT_EQ(order, Expected(keys, descending))
                        << c.what << ", parts " << parts << ", descending " << descending << ", again " << again;
                }
        }
    }
}

// Sorts on several threads at once: each gets its own order, whether or not the helper threads
// were free for it.
TEST(KeySort, SortsOnSeveralThreadsAtOnce)
{
    std::vector<std::vector<std::uint32_t>> keys(4);
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::uint32_t> value(0, 999);
    for (std::vector<std::uint32_t> &k : keys) {
        k.resize(20000);
        for (std::uint32_t &v : k)
            v = value(rng);
    }
    std::vector<std::vector<std::uint32_t>> orders(keys.size());
    std::vector<std::thread> sorting;
    for (std::size_t t = 0; t < keys.size(); ++t)
        sorting.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                OrderByKey(keys[t].size(), [&](std::size_t e) { return keys[t][e]; }, orders[t], 3);
        });
    for (std::thread &t : sorting)
        t.join();
    for (std::size_t t = 0; t < keys.size(); ++t)
        EXPECT_EQ(orders[t], Expected(keys[t])) << "thread " << t;
}

} // namespace
} // namespace qrn
