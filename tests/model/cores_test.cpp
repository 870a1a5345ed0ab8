/*
 * Checks how the count of runnable threads is read from a load average line, first on fixed texts
 * and then on the running system.
 */
#include "model/cores.h"

#include <gtest/gtest.h>

namespace qrn {
namespace {

TEST(Cores, RunnableThreadsAreTheFourthFieldOfTheLoadAverage)
{
    const struct {
        const char *text;
        std::optional<unsigned> runnable;
    } cases[] = {
        {"0.50 1.33 1.89 2/238 26258\n", 2u},
        {"12.01 9.46 7.02 123/4567 1\n", 123u},
        {"0.00 0.00 0.00 0/1 1", 0u},
        {"0.50 1.33 1.89 /238 26258\n", std::nullopt},   // no digits
        {"0.50 1.33 1.89 2 238 26258\n", std::nullopt},  // no slash after them
        {"0.50 1.33 1.89 2", std::nullopt},              // cut off
        {"0.50 1.33", std::nullopt},
        {"", std::nullopt},
        {"0.50 1.33 1.89 99999999999/238 1\n", std::nullopt}, // more digits than a count has
    };
    for (const auto &c : cases)
        EXPECT_EQ(RunnableInLoadAverage(c.text), c.runnable) << c.text;
}

#if defined(__linux__)
// The thread that asks is itself running, so a count of 0 would mean the wrong number was read.
// The value depends on the machine's load, hence only a lower limit is checked.
TEST(Cores, RunnableThreadsCountTheCaller)
{
    const std::optional<unsigned> runnable = RunnableThreads();
    ASSERT_TRUE(runnable.has_value());
    EXPECT_GE(*runnable, 1u);
}
#endif

} // namespace
} // namespace qrn
