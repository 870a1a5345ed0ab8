#include "ui/window_placement.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <unistd.h>

static void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
static void PrintTo(const QPoint &p, std::ostream *os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace qrn {
namespace {

// Plain windows shaped like the program's two: the main window's client is 552 wide (fixed)
// and at least 481 high; the blender's is a fixed 624 x 360. Both are given their client area's
// place before they are shown, as the program centres its main window.
struct TWindows {
    QWidget main;
    QWidget blender;
    TWindows()
    {
        main.setWindowTitle(QStringLiteral("main"));
        main.setFixedWidth(552);
        main.setMinimumHeight(481);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        main.setGeometry(QRect(screen.center() - QPoint(552 / 2, 552 / 2), QSize(552, 552)));
        blender.setWindowTitle(QStringLiteral("blender"));
        blender.setFixedSize(624, 360);
        blender.setGeometry(QRect(QPoint(120, 90), blender.size()));
    }
};

// The frame the platform puts around a shown window (a couple of pixels even offscreen).
QMargins Frame(const QWidget &w) { return w.windowHandle()->frameMargins(); }

// The outer rectangle as the window system has it. (A widget's own frame rectangle may lag
// behind a window manager that frames a window without moving its client area.)
QRect OuterNow(const QWidget &w) { return w.geometry().marginsAdded(Frame(w)); }

// Outer sizes in the store are client sizes grown by the frame.
QSize Outer(const QWidget &w, QSize client) { return client.grownBy(Frame(w)); }

// Shows the window and waits, when the platform frames it only once it is on screen, until
// then: that is when what its section holds is applied.
[[nodiscard]] bool ShowPlaced(QWidget &w)
{
    w.show();
    return !Frame(w).isNull() || QTest::qWaitForWindowExposed(&w);
}

class WindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override { QDir::setCurrent(oldCwd); }

    QByteArray FileBytes() const
    {
        QFile f(dir.filePath(QStringLiteral("settings.ini")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    void WriteFile(const QByteArray &bytes) const
    {
        QFile f(dir.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir dir;
    QString oldCwd;
};

// The program's life in small: read at start, the blender shown and closed, the main window
// closed, written at the end. A new file lists the blender first.
TEST_F(WindowPlacementTest, NewFileHoldsBothSectionsInExitOrder)
{
    TSettingsFile file;
    file.Load();
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("settings.ini"))));
    EXPECT_EQ(FileBytes(), QByteArray());

    TWindows w;
    TFormPersist mainPersist(&w.main, file.Store(), QStringLiteral("frmQRNMain"),
                             TPersistKind::MainWindow);
    TFormPersist blenderPersist(&w.blender, file.Store(), QStringLiteral("frmBlender"),
                                TPersistKind::ToolWindow);
    ASSERT_TRUE(ShowPlaced(w.main));
    ASSERT_TRUE(ShowPlaced(w.blender));
    w.blender.move(100, 50);
    w.blender.hide();
    w.main.move(30, 40);
    w.main.resize(552, 600);
    const QSize outer = Outer(w.main, QSize(552, 600)); // while the frame is on screen
    w.main.hide();
    blenderPersist.StoreIfNeeded();
    mainPersist.StoreIfNeeded();
    file.SaveIfModified();

    EXPECT_EQ(FileBytes(), ";Automatically generated file. DO NOT MODIFY!!!\r\n"
                           "\r\n[frmBlender]\r\nState=0\r\nLeft=100\r\nTop=50\r\n"
                           "\r\n[frmQRNMain]\r\nState=0\r\nWidth=" +
                               QByteArray::number(outer.width()) +
                               "\r\nHeight=" + QByteArray::number(outer.height()) +
                               "\r\nLeft=30\r\nTop=40\r\n");
}

TEST_F(WindowPlacementTest, NothingStoredLeavesTheFileAlone)
{
    const QByteArray handWritten = "; mine\r\n[frmBlender]\r\nLeft=5\r\n";
    WriteFile(handWritten);
    TSettingsFile file;
    file.Load();
    TWindows w;
    TFormPersist blenderPersist(&w.blender, file.Store(), QStringLiteral("frmBlender"),
                                TPersistKind::ToolWindow);
    // Never shown: its section stays as it was, and with nothing stored there is no write.
    blenderPersist.StoreIfNeeded();
    file.SaveIfModified();
    EXPECT_EQ(FileBytes(), handWritten);
}

// Destroying a shown window stores once; a window that stored on hiding does not store again.
TEST_F(WindowPlacementTest, StoresOnDestroyOnlyWhenNotStoredSinceShown)
{
    TSettingsStore store;
    TWindows w;
    TFormPersist persist(&w.blender, store, QStringLiteral("frmBlender"), TPersistKind::ToolWindow);
    ASSERT_TRUE(ShowPlaced(w.blender));
    w.blender.move(70, 80);
    persist.StoreIfNeeded();
    EXPECT_EQ(store.ReadInteger(QStringLiteral("frmBlender"), QStringLiteral("Left")), 70);

    w.blender.move(90, 80);
    w.blender.hide();
    EXPECT_EQ(store.ReadInteger(QStringLiteral("frmBlender"), QStringLiteral("Left")), 90);
    w.blender.move(300, 300); // moved while hidden: captured, but not stored again
    persist.StoreIfNeeded();
    EXPECT_EQ(store.ReadInteger(QStringLiteral("frmBlender"), QStringLiteral("Left")), 90);
}

struct RestoreCase {
    const char *name;
    TPersistKind kind;
    QByteArray section;               // the section as a user or an earlier run left it
    std::optional<QPoint> pos = {};   // expected outer top-left; none: the designed one
    std::optional<int> outerHeight = {}; // expected outer height; none: the client's is kept
    int clientHeight = 0;             // expected client height when the outer one is not given
    Qt::WindowState state = Qt::WindowNoState;
    bool topmost = false;
    bool showMinimised = false;
};

void PrintTo(const RestoreCase &c, std::ostream *os) { *os << c.name; }

class RestoreTest : public WindowPlacementTest, public ::testing::WithParamInterface<RestoreCase> {
};

TEST_P(RestoreTest, AppliesWhatTheSectionHolds)
{
    const RestoreCase &c = GetParam();
    TWindows w;
    const bool isMain = c.kind == TPersistKind::MainWindow;
    QWidget &window = isMain ? w.main : w.blender;
    const QString section = isMain ? QStringLiteral("frmQRNMain") : QStringLiteral("frmBlender");
    const QRect designedClient = window.geometry();
    TSettingsStore store;
    store.Parse(c.section);
    TFormPersist persist(&window, store, section, c.kind);
    if (c.showMinimised) {
        window.showMinimized();
    } else {
        ASSERT_TRUE(ShowPlaced(window));
    }

    const Qt::WindowStates states = window.windowState() &
        (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    EXPECT_EQ(states, Qt::WindowStates(c.state));
    if (c.state == Qt::WindowNoState) {
        const QPoint designed = designedClient.topLeft() - QPoint(Frame(window).left(), Frame(window).top());
        const auto placed = [&] {
            return OuterNow(window).topLeft() == c.pos.value_or(designed) &&
                   (c.outerHeight ? OuterNow(window).height() == *c.outerHeight
                                  : window.height() == (c.clientHeight ? c.clientHeight : designedClient.height()));
        };
        // A window manager moves and resizes in its own time.
        static_cast<void>(QTest::qWaitFor(placed)); // the checks below tell what is wrong
        EXPECT_EQ(OuterNow(window).topLeft(), c.pos.value_or(designed));
        EXPECT_EQ(window.width(), designedClient.width()); // both widths are fixed
        if (c.outerHeight)
            EXPECT_EQ(OuterNow(window).height(), *c.outerHeight);
        else
            EXPECT_EQ(window.height(), c.clientHeight ? c.clientHeight : designedClient.height());
    }
    EXPECT_EQ(bool(window.windowFlags() & Qt::WindowStaysOnTopHint), c.topmost);
    EXPECT_EQ(bool(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint), c.topmost);
    window.hide();
}

constexpr auto kMain = TPersistKind::MainWindow;
constexpr auto kTool = TPersistKind::ToolWindow;

INSTANTIATE_TEST_SUITE_P(
    Sections, RestoreTest,
    ::testing::Values(
        RestoreCase{.name = "AllEntries", .kind = kMain,
                    .section = "[frmQRNMain]\nState=0\nWidth=552\nHeight=600\nLeft=10\nTop=20\n",
                    .pos = QPoint(10, 20), .outerHeight = 600},
        RestoreCase{.name = "OnlyLeftKeepsPosition", .kind = kMain,
                    .section = "[frmQRNMain]\nWidth=552\nHeight=540\nLeft=10\n", .outerHeight = 540},
        RestoreCase{.name = "OnlyHeightKeepsSize", .kind = kMain,
                    .section = "[frmQRNMain]\nHeight=600\nLeft=10\nTop=20\n", .pos = QPoint(10, 20)},
        RestoreCase{.name = "WidthStaysFixed", .kind = kMain,
                    .section = "[frmQRNMain]\nWidth=900\nHeight=560\nLeft=10\nTop=20\n",
                    .pos = QPoint(10, 20), .outerHeight = 560},
        RestoreCase{.name = "HeightAtLeastMinimum", .kind = kMain,
                    .section = "[frmQRNMain]\nWidth=552\nHeight=300\n", .clientHeight = 481},
        RestoreCase{.name = "NegativeSizeIgnored", .kind = kMain,
                    .section = "[frmQRNMain]\nWidth=552\nHeight=-600\n"},
        RestoreCase{.name = "NamesInAnyCase", .kind = kMain,
                    .section = "[FRMQRNMAIN]\nleft=10\nTOP=20\nwidth=552\nheight=600\n",
                    .pos = QPoint(10, 20), .outerHeight = 600},
        RestoreCase{.name = "LeadingBlankIsText", .kind = kMain,
                    .section = "[frmQRNMain]\nLeft= 10\nTop=20\n"},
        RestoreCase{.name = "OffScreenKeepsDesigned", .kind = kMain,
                    .section = "[frmQRNMain]\nLeft=-5000\nTop=20\n"},
        RestoreCase{.name = "BelowScreensKeepsDesigned", .kind = kTool,
                    .section = "[frmBlender]\nLeft=10\nTop=5000\n"},
        RestoreCase{.name = "HugeValuesIgnored", .kind = kMain,
                    .section = "[frmQRNMain]\nLeft=2147483647\nTop=-2147483648\n"
                               "Width=552\nHeight=2147483647\n"},
        RestoreCase{.name = "TitleBarPartlyOnScreen", .kind = kMain,
                    .section = "[frmQRNMain]\nLeft=-500\nTop=20\n", .pos = QPoint(-500, 20)},
        RestoreCase{.name = "MainMaximised", .kind = kMain, .section = "[frmQRNMain]\nState=2\n",
                    .state = Qt::WindowMaximized},
        RestoreCase{.name = "MainMinimised", .kind = kMain, .section = "[frmQRNMain]\nState=1\n",
                    .state = Qt::WindowMinimized},
        RestoreCase{.name = "MainOtherStateRestores", .kind = kMain,
                    .section = "[frmQRNMain]\nState=7\n", .showMinimised = true},
        RestoreCase{.name = "BlenderPosition", .kind = kTool,
                    .section = "[frmBlender]\nState=0\nLeft=40\nTop=60\n", .pos = QPoint(40, 60)},
        RestoreCase{.name = "BlenderSizeNeverRestored", .kind = kTool,
                    .section = "[frmBlender]\nWidth=900\nHeight=900\nLeft=40\nTop=60\n",
                    .pos = QPoint(40, 60)},
        RestoreCase{.name = "BlenderMaximised", .kind = kTool, .section = "[frmBlender]\nState=2\n",
                    .state = Qt::WindowMaximized},
        RestoreCase{.name = "BlenderOtherStateIgnored", .kind = kTool,
                    .section = "[frmBlender]\nState=7\n", .state = Qt::WindowMinimized,
                    .showMinimised = true},
        RestoreCase{.name = "TopmostNumber", .kind = kMain, .section = "[frmQRNMain]\nTopmost=1\n",
                    .topmost = true},
        RestoreCase{.name = "TopmostTrue", .kind = kTool, .section = "[frmBlender]\nTopmost=True\n",
                    .topmost = true},
        RestoreCase{.name = "TopmostZero", .kind = kTool, .section = "[frmBlender]\nTopmost=0\n"}),
    [](const ::testing::TestParamInfo<RestoreCase> &info) { return std::string(info.param.name); });

// Maximised before its first showing, the window must still return to the stored rectangle;
// and hidden while maximised it stores that rectangle, not the maximised one.
TEST_F(WindowPlacementTest, MaximisedKeepsTheStoredNormalRectangle)
{
    TSettingsStore store;
    store.Parse("[frmQRNMain]\r\nState=2\r\nWidth=552\r\nHeight=600\r\nLeft=10\r\nTop=20\r\n");
    TWindows w;
    TFormPersist persist(&w.main, store, QStringLiteral("frmQRNMain"), TPersistKind::MainWindow);
    // A window manager maximises and restores in its own time: each step waits for the state
    // the next one needs.
    const auto maximisedOnScreen = [&] {
        return w.main.isMaximized() && OuterNow(w.main).topLeft() != QPoint(10, 20);
    };
    w.main.show();
    ASSERT_TRUE(QTest::qWaitFor(maximisedOnScreen));

    w.main.hide();
    const auto read = [&](const char *name) {
        return store.ReadInteger(QStringLiteral("frmQRNMain"), QString::fromLatin1(name));
    };
    EXPECT_EQ(read("State"), 2);
    EXPECT_EQ(read("Height"), 600);
    EXPECT_EQ(read("Left"), 10);
    EXPECT_EQ(read("Top"), 20);

    w.main.show();
    ASSERT_TRUE(QTest::qWaitFor(maximisedOnScreen));
    w.main.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !w.main.isMaximized() && OuterNow(w.main) == persist.LastNormalPlacement() &&
               OuterNow(w.main).topLeft() == QPoint(10, 20);
    }));
    const QRect normal = OuterNow(w.main);
    EXPECT_EQ(normal.topLeft(), QPoint(10, 20));
    EXPECT_EQ(normal.height(), 600);
    EXPECT_EQ(w.main.width(), 552);
    EXPECT_EQ(read("Width"), normal.width()) << "stored while maximised: the outer normal width";
    EXPECT_EQ(persist.LastNormalPlacement(), normal);
}

// Shown without a frame known yet (frameless here, as a window manager frames a window only
// once it is on screen), the section applies once the window is on screen; hidden before
// that, the window stores where it was going.
TEST_F(WindowPlacementTest, WithoutAFrameYetAppliesOnceOnScreen)
{
    TSettingsStore store;
    store.Parse("[frmBlender]\r\nState=0\r\nLeft=40\r\nTop=60\r\n");
    TWindows w;
    w.blender.setWindowFlag(Qt::FramelessWindowHint);
    TFormPersist persist(&w.blender, store, QStringLiteral("frmBlender"), TPersistKind::ToolWindow);
    const auto read = [&](const char *name) {
        return store.ReadInteger(QStringLiteral("frmBlender"), QString::fromLatin1(name));
    };
    w.blender.show();
    ASSERT_TRUE(Frame(w.blender).isNull());
    w.blender.hide();
    EXPECT_EQ(read("Left"), 40);
    EXPECT_EQ(read("Top"), 60);

    ASSERT_TRUE(ShowPlaced(w.blender));
    EXPECT_TRUE(QTest::qWaitFor([&] { return OuterNow(w.blender).topLeft() == QPoint(40, 60); }));
    w.blender.move(70, 80);
    EXPECT_TRUE(QTest::qWaitFor([&] { return OuterNow(w.blender).topLeft() == QPoint(70, 80); }));
    w.blender.hide();
    EXPECT_EQ(read("Left"), 70);
    EXPECT_EQ(read("Top"), 80);
}

// Root writes through file modes, so the write runs with an ordinary user's rights, and the
// saved root identity brings them back afterwards.
class TOrdinaryUser {
public:
    static constexpr uid_t kNobody = 65534;
    TOrdinaryUser() : m_wasRoot(geteuid() == 0)
    {
        if (m_wasRoot)
            m_active = setresgid(kNobody, kNobody, 0) == 0 && setresuid(kNobody, kNobody, 0) == 0;
    }
    ~TOrdinaryUser()
    {
        if (m_wasRoot) {
            [[maybe_unused]] const int u = setresuid(0, 0, 0);
            [[maybe_unused]] const int g = setresgid(0, 0, 0);
        }
    }
    bool Ok() const { return m_active || !m_wasRoot; }
    TOrdinaryUser(const TOrdinaryUser &) = delete;
    TOrdinaryUser &operator=(const TOrdinaryUser &) = delete;

private:
    bool m_wasRoot;
    bool m_active = false;
};

TEST_F(WindowPlacementTest, ReadOnlyFileIsReadAndLeftUnchanged)
{
    const QByteArray handWritten = "[frmBlender]\r\nLeft=40\r\nTop=60\r\n";
    WriteFile(handWritten);
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    if (geteuid() == 0) {
        // The folder and the file belong to the ordinary user, as a user's own folder would.
        ASSERT_EQ(chown(QFile::encodeName(dir.path()).constData(), TOrdinaryUser::kNobody,
                        TOrdinaryUser::kNobody), 0);
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), TOrdinaryUser::kNobody,
                        TOrdinaryUser::kNobody), 0);
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    TSettingsFile file;
    TWindows w;
    {
        TOrdinaryUser user;
        if (!user.Ok())
            GTEST_SKIP() << "cannot take an ordinary user's identity here";
        file.Load();
    }
    TFormPersist persist(&w.blender, file.Store(), QStringLiteral("frmBlender"),
                         TPersistKind::ToolWindow);
    ASSERT_TRUE(ShowPlaced(w.blender));
    EXPECT_EQ(OuterNow(w.blender).topLeft(), QPoint(40, 60));
    w.blender.move(200, 100);
    w.blender.hide();
    {
        TOrdinaryUser user;
        ASSERT_TRUE(user.Ok());
        file.SaveIfModified();
    }
    EXPECT_EQ(FileBytes(), handWritten);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("settings.ini")});
}

} // namespace
} // namespace qrn
