#pragma once
// Where a top-level window goes as the program shows it: what its settings section holds, the
// frame around it, its size limits and the screens go in; its normal outer rectangle and the
// state to take come out. No window is touched here.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

namespace qrn {

enum class TPersistKind {
    MainWindow, // state, position and size; any unknown State restores from minimised
    ToolWindow, // state and position (fixed size); an unknown State is ignored
};

// A section's entries as read: a whole number, or absent (text counts as absent).
struct TStoredPlacement {
    std::optional<std::int64_t> state{}, width{}, height{}, left{}, top{};
    bool topmost = false;
};

enum class TStateChange {
    Keep,
    Normal,
    Minimised,
    Maximised,
    LeaveMinimised, // back from minimised, maximised if it was
};

struct TPlacementInputs {
    TPersistKind kind = TPersistKind::MainWindow;
    TStoredPlacement stored;
    bool normal = true;        // neither minimised nor maximised as it is shown
    QRect client;              // the client area as it is now: the designed placement
    QMargins frame;            // the window manager's frame around the client area
    QSize minClient{0, 0};     // the window's own size limits, client sizes
    QSize maxClient{kLargestSize, kLargestSize};
    std::vector<QRect> screens; // every screen's available area, the primary first

    // The toolkit's largest window size; no stored number beyond it can be a place or a size.
    static constexpr int kLargestSize = 16777215;
};

struct TPlacement {
    QRect outer; // the normal outer rectangle: where the window goes, and returns to
    TStateChange state = TStateChange::Keep;
    bool topmost = false;
};

// Height of the top strip of the frame that must land on a screen for a stored position to be
// used: with it the title bar can always be reached.
inline constexpr int kTitleBarStrip = 30;

TPlacement DecidePlacement(const TPlacementInputs &in);

} // namespace qrn
