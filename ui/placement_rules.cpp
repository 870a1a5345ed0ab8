#include "ui/placement_rules.h"

#include <algorithm>

namespace qrn {

namespace {

// A hand-edited number beyond any window size counts as absent, which also keeps the sums
// below from overflowing.
std::optional<int> Coordinate(const std::optional<std::int64_t> &value)
{
    constexpr std::int64_t largest = TPlacementInputs::kLargestSize;
    if (!value || *value < -largest || *value > largest)
        return std::nullopt;
    return static_cast<int>(*value);
}

QRect TitleBarStrip(const QRect &outer)
{
    return {outer.left(), outer.top(), std::max(outer.width(), 1), kTitleBarStrip};
}

bool TitleBarOnAScreen(const QRect &outer, const std::vector<QRect> &screens)
{
    const QRect strip = TitleBarStrip(outer);
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QRect &area) { return area.intersects(strip); });
}

int Overlap(const QRect &a, const QRect &b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : both.width() * both.height();
}

// The screen that holds the window: the one with most of its title bar, else the one with most
// of the window, else the primary.
std::optional<QRect> ScreenHolding(const QRect &outer, const std::vector<QRect> &screens)
{
    if (screens.empty())
        return std::nullopt;
    const QRect strip = TitleBarStrip(outer);
    for (const QRect &part : {strip, outer}) {
        const auto best = std::max_element(screens.begin(), screens.end(), [&](const QRect &a, const QRect &b) {
            return Overlap(a, part) < Overlap(b, part);
        });
        if (Overlap(*best, part) > 0)
            return *best;
    }
    return screens.front();
}

// Puts [start, start + length) inside [low, high), the start first when it cannot fit.
int Within(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length)); }

TStateChange StateChange(TPersistKind kind, std::int64_t stored)
{
    switch (stored) {
    case 0:
        return TStateChange::Normal;
    case 1:
        return TStateChange::Minimised;
    case 2:
        return TStateChange::Maximised;
    default:
        return kind == TPersistKind::MainWindow ? TStateChange::LeaveMinimised : TStateChange::Keep;
    }
}

} // namespace

TPlacement DecidePlacement(const TPlacementInputs &in)
{
    TPlacement out;
    const QMargins &frame = in.frame;
    QRect outer = in.client.marginsAdded(frame);

    if (in.normal) {
        const auto width = Coordinate(in.stored.width);
        const auto height = Coordinate(in.stored.height);
        const QSize smallest = in.minClient.expandedTo(QSize(0, 0));
        bool sized = false;
        if (in.kind == TPersistKind::MainWindow && width && height && *width >= 0 && *height >= 0) {
            // The limits are client sizes; the stored size is outer.
            const QSize client = QSize(*width, *height).shrunkBy(frame).boundedTo(in.maxClient).expandedTo(smallest);
            outer.setSize(client.grownBy(frame));
            sized = true;
        }

        const auto left = Coordinate(in.stored.left);
        const auto top = Coordinate(in.stored.top);
        if (left && top) {
            // A position from a screen that is gone would open the window out of sight.
            const QRect candidate(QPoint(*left, *top), outer.size());
            if (TitleBarOnAScreen(candidate, in.screens))
                outer = candidate;
        }

        // A size that does not fit the screen would put the window's far parts out of reach;
        // cut down to the screen, the window is also put wholly on it.
        if (const auto area = ScreenHolding(outer, in.screens); sized && area) {
            const QSize fitted =
                outer.size().boundedTo(area->size()).shrunkBy(frame).expandedTo(smallest).grownBy(frame);
            if (fitted != outer.size()) {
                outer.setSize(fitted);
                outer.moveTo(Within(outer.left(), fitted.width(), area->left(), area->right() + 1),
                             Within(outer.top(), fitted.height(), area->top(), area->bottom() + 1));
            }
        }
    }
    out.outer = outer;

    if (const auto state = in.stored.state)
        out.state = StateChange(in.kind, *state);
    out.topmost = in.stored.topmost;
    return out;
}

} // namespace qrn
