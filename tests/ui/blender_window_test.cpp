/*
 * Drives the blender window with synthetic Qt events and compares what its controls show with the
 * state behind them. The fixture finds controls by object name and supplies the drags, drops,
 * right-clicks and prompt answers; a drop travels as enter, move and drop events carrying an
 * encoded record. Tests then read captions, labels, bar widths, dot places, outlines and state().
 * Many of them build on one worked pair of Ferrite inputs whose blend is known. Tests that change
 * the application's palette or default locale put the old one back at their end.
 */
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "assets/pictures.h"
#include "model/scoring.h"
#include "tests/support/sample_hybrids.h"
#include "tests/ui/scripted_prompts.h"
#include "ui/blender/blender_shape.h"
#include "ui/look.h"
#include "ui/blender/blender_window.h"
#include "ui/hybrid_mime.h"
#include "ui/prompts.h"

using namespace qrn;

namespace {

using test::Ferrite;

// The two inputs of the worked blend: 100 and 300 Ferrite give 380 of CY 486.
const THybridData WorkedInput1 = Ferrite({700, 300, 600, 50, 100}, 100);
// The expected output of this pair fits a mean weighted by quantity: Con is (100 * 700 + 300 *
// 800) / 400 = 775. Its quantity, 380, is 95 percent of the 400 put in.
const THybridData WorkedInput2 = Ferrite({800, 400, 700, 100, 50}, 300);

// Where Ferrite's bounds put the dots, Con to Res.
constexpr std::array<int, AspectCount> FerriteMinDots = {141, 106, 133, 80, 81};
// Gauges of an empty slot have their dots at x 80, so these places are offsets from there: Con's
// dots lie 61 and 98 pixels to the right, and Rea's lower one does not move at all.
constexpr std::array<int, AspectCount> FerriteMaxDots = {178, 127, 162, 93, 94};

// A filled slot takes entry CYTier(CY) + 1 of this table, so an empty slot has the same colour as
// one of tier 0.
const QColor EmptyFill = BgrColour(CYTierColours[1]);

// Pictures are compared as QImage, whose equality looks at the pixels; QPixmap offers no such
// comparison.
QImage PictureImage(int index) { return Picture(PictureList::Hybrids48, index).toImage(); }

// googletest builds a new fixture for each test, so every test starts with a hidden blender, empty
// slots and no recorded prompts.
class BlenderWindowTest : public ::testing::Test {
protected:
    // The order of these members matters. They are destroyed in reverse, so the blender goes
    // before its parent mainWindow; the other way round, the parent would delete a child that is a
    // member and not on the heap. The prompts outlive the blender, which is constructed with them.
    QWidget mainWindow;
    test::TScriptedPrompts prompts;
    TfrmBlender blender{prompts, &mainWindow};

    // A drag-over left without a drop leaves the toolkit pointing at one of this window's
    // controls; a leave lets go of it before the window goes.
    void TearDown() override
    {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&blender, &leave);
    }

    // A missing control is reported here by name, but the null pointer is still returned. Callers
    // that use the result at once, such as TextOf and Outline, need the control to exist.
    template <typename T = QWidget> T *Get(const char *name)
    {
        T *w = blender.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString TextOf(const char *name) { return Get<QLabel>(name)->text(); }
    // The pen width is how the window marks a slot: 1 is plain, 3 is highlighted. On shpOutput, 3
    // means that there is a blend to show.
    int Outline(const char *name) { return Get<TShapeWidget>(name)->penWidth(); }

    // A drag-over as the toolkit delivers it to the control under the cursor; true when accepted.
    // The enter comes first: the toolkit sends later moves to the widget that took the enter.
    static bool DragOver(QWidget *target, const QMimeData *mime, Qt::DropActions actions = Qt::CopyAction)
    {
        QDragEnterEvent enter(target->rect().center(), actions, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(target->rect().center(), actions, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        // The answer is that of the move, not of the enter, so a target counts as accepting when
        // it would still take the drop at its centre.
        return move.isAccepted();
    }
    bool DragOver(QWidget *target, const THybridData &h, DragOrigin origin = DragOrigin::GridRow)
    {
        // There is no QDrag here to take ownership of the mime data, so the unique_ptr frees it
        // once the events have been handled synchronously.
        std::unique_ptr<QMimeData> mime(NewHybridMimeData(h, origin));
        return DragOver(target, mime.get());
    }
    // Runs a complete drag-over first and sends no drop when that is refused, as in a real drag.
    // Even a refused call can therefore move the highlight. The payload is encoded a second time
    // because the one used for the drag-over is already freed.
    bool DropOn(QWidget *target, const THybridData &h, DragOrigin origin = DragOrigin::GridRow)
    {
        if (!DragOver(target, h, origin))
            return false;
        std::unique_ptr<QMimeData> mime(NewHybridMimeData(h, origin));
        QDropEvent drop(QPointF(target->rect().center()), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    // One record lands on a slot's shape and the other on a slot's picture, so both kinds of
    // target are used. A failed ASSERT leaves this helper only; the calling test goes on.
    void DropWorkedPair()
    {
        ASSERT_TRUE(DropOn(Get("shpInput1"), WorkedInput1));
        ASSERT_TRUE(DropOn(Get("imgInput2"), WorkedInput2));
    }

    // The context menu event is sent directly, because a simulated right-button press does not
    // produce one by itself. It carries the same point twice, in widget and in screen coordinates.
    void RightClick(const char *name)
    {
        QWidget *w = Get(name);
        QContextMenuEvent event(QContextMenuEvent::Mouse, w->rect().center(), w->mapToGlobal(w->rect().center()));
        QCoreApplication::sendEvent(w, &event);
    }
    // Right-clicks the control and chooses "Adjust quantity" from the menu it opened.
    void AdjustQuantity(const char *name, std::optional<QString> answer)
    {
        // The answer has to be queued before the action is triggered: trigger() runs the handler
        // at once, and the handler asks for the quantity before it returns. An empty optional
        // stands for a cancelled prompt.
        prompts.inputs.push_back(answer);
        RightClick(name);
        QMenu *menu = Get<QMenu>("mnuBlender");
        ASSERT_TRUE(menu->isVisible());
        menu->findChild<QAction *>(QStringLiteral("mnuAdjustQty"))->trigger();
        // Triggering the action from code does not close the popup, so it is hidden here and
        // cannot stay open into the next step.
        menu->hide();
    }

    // Slot suffix "1", "2" or "Out": caption, quantity, aspect labels, bar widths and dot places.
    struct TSlotLook {
        QString caption, quantity;
        std::array<int, AspectCount> aspects, bars, minDots, maxDots;
    };
    // Control names are put together from aspect, part and suffix: for Con and "1" they are
    // ConLabel1, ConValue1, ConMinDot1 and ConMaxDot1. The output's box breaks the pattern, being
    // gbxOutput and not gbxInputOut, hence the case for it.
    TSlotLook LookOf(const QString &suffix)
    {
        TSlotLook look;
        const QString box = suffix == QLatin1String("Out") ? QStringLiteral("gbxOutput") : QStringLiteral("gbxInput") + suffix;
        look.caption = blender.findChild<QGroupBox *>(box)->title();
        look.quantity = blender.findChild<QLabel *>(QStringLiteral("QtyLabel") + suffix)->text();
        for (int r = 0; r < AspectCount; ++r) {
            // The name is built from pointer and length, so it does not rely on a terminating
            // zero.
            const QString aspect = QString::fromLatin1(AspectNames[r].data(), AspectNames[r].size());
            const QString label = blender.findChild<QLabel *>(aspect + QStringLiteral("Label") + suffix)->text();
            EXPECT_TRUE(label.startsWith(aspect + QStringLiteral(": "))) << label.toStdString();
            // Skips the three letters, the colon and the space: "Con: 700" gives 700. toInt()
            // yields 0 for text that is no number, so the prefix is checked first.
            look.aspects[r] = label.mid(5).toInt();
            look.bars[r] = blender.findChild<QWidget *>(aspect + QStringLiteral("Value") + suffix)->width();
            look.minDots[r] = blender.findChild<QWidget *>(aspect + QStringLiteral("MinDot") + suffix)->x();
            look.maxDots[r] = blender.findChild<QWidget *>(aspect + QStringLiteral("MaxDot") + suffix)->x();
        }
        return look;
    }
    // An empty slot has blank texts, but its aspect labels still read 0 and both dots of each
    // gauge rest at x 80, one pixel left of the frame.
    void ExpectEmptyGauges(const QString &suffix)
    {
        const TSlotLook look = LookOf(suffix);
        EXPECT_EQ(look.caption, QString());
        EXPECT_EQ(look.quantity, QString());
        for (int r = 0; r < AspectCount; ++r) {
            EXPECT_EQ(look.aspects[r], 0);
            EXPECT_EQ(look.bars[r], 0);
            EXPECT_EQ(look.minDots[r], 80);
            EXPECT_EQ(look.maxDots[r], 80);
        }
    }
    // Visibility is asked relative to the blender, because the window itself is hidden in most
    // tests and isVisible() would then be false for every control. An empty input hides its
    // picture, while the empty output keeps showing picture 9.
    void ExpectEmptyDisplay()
    {
        for (const char *suffix : {"1", "2", "Out"})
            ExpectEmptyGauges(QString::fromLatin1(suffix));
        EXPECT_FALSE(Get("imgInput1")->isVisibleTo(&blender));
        EXPECT_FALSE(Get("imgInput2")->isVisibleTo(&blender));
        EXPECT_TRUE(Get("imgOutput")->isVisibleTo(&blender));
        EXPECT_EQ(Get<QLabel>("imgOutput")->pixmap().toImage(), PictureImage(9));
        for (const char *shape : {"shpInput1", "shpInput2", "shpOutput"})
            EXPECT_EQ(Get<TShapeWidget>(shape)->fill(), EmptyFill) << shape;
        EXPECT_EQ(Outline("shpOutput"), 1);
        EXPECT_FALSE(Get("lblError")->isVisibleTo(&blender));
        EXPECT_FALSE(blender.state().HasOutput());
    }
};

TEST_F(BlenderWindowTest, IsAHiddenFixedSizeToolWindowOfTheMainWindow)
{
    EXPECT_EQ(blender.objectName(), QStringLiteral("frmBlender"));
    EXPECT_EQ(blender.windowTitle(), QStringLiteral("Hybrid Blender"));
    EXPECT_EQ(blender.parentWidget(), &mainWindow);
    EXPECT_TRUE(blender.isWindow());
    EXPECT_EQ(blender.windowType(), Qt::Tool);
    EXPECT_TRUE(blender.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(blender.isVisible());
    EXPECT_EQ(blender.size(), QSize(624, 360));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(blender.minimumSize(), blender.maximumSize());
    EXPECT_EQ(blender.font().pixelSize(), 13);
    EXPECT_TRUE(blender.font().bold());
}

TEST_F(BlenderWindowTest, ControlsSitWhereTheLayoutPutsThem)
{
    struct Place {
        const char *name, *parent;
        QRect geometry;
    };
    // Geometry is relative to the parent, so gauge rows are measured from their group box. Rows
    // are 22 pixels apart: the labels of Con, Mal and Res sit at y 24, 68 and 112. A bar starts
    // one pixel right of and below its frame's corner, 82, 21 against 81, 20, and has no width
    // while the slot is empty.
    const Place places[] = {
        {"shpInput1", "frmBlender", {16, 96, 65, 65}},    {"imgInput1", "frmBlender", {24, 104, 48, 48}},
        {"QtyLabel1", "frmBlender", {44, 144, 32, 16}},   {"gbxInput1", "frmBlender", {96, 16, 193, 145}},
        {"shpInput2", "frmBlender", {16, 208, 65, 65}},   {"imgInput2", "frmBlender", {24, 216, 48, 48}},
        {"QtyLabel2", "frmBlender", {44, 256, 32, 16}},   {"gbxInput2", "frmBlender", {96, 200, 193, 145}},
        {"Shape45", "frmBlender", {46, 159, 5, 52}},      {"Shape44", "frmBlender", {44, 180, 265, 5}},
        {"Label19", "frmBlender", {296, 168, 30, 30}},    {"shpOutput", "frmBlender", {336, 152, 65, 65}},
        {"imgOutput", "frmBlender", {344, 160, 48, 48}},  {"QtyLabelOut", "frmBlender", {364, 199, 32, 16}},
        {"gbxOutput", "frmBlender", {416, 104, 193, 145}}, {"Label2", "frmBlender", {344, 16, 247, 64}},
        {"lblError", "frmBlender", {344, 264, 177, 32}},  {"btnClear", "frmBlender", {440, 318, 75, 29}},
        {"btnClose", "frmBlender", {528, 318, 75, 29}},
        // Gauges, inside their slot's box: the first and the last row of each slot.
        {"ConLabel1", "gbxInput1", {16, 24, 57, 16}},     {"Shape27", "gbxInput1", {81, 20, 100, 19}},
        {"ConValue1", "gbxInput1", {82, 21, 0, 18}},      {"ConMinDot1", "gbxInput1", {80, 34, 5, 5}},
        {"ResLabel2", "gbxInput2", {16, 112, 57, 16}},    {"Shape1", "gbxInput2", {81, 108, 100, 19}},
        {"ResValue2", "gbxInput2", {82, 109, 0, 18}},     {"ResMaxDot2", "gbxInput2", {80, 122, 5, 5}},
        {"MalLabelOut", "gbxOutput", {16, 68, 57, 16}},   {"Shape48", "gbxOutput", {81, 64, 100, 19}},
        {"ReaValueOut", "gbxOutput", {82, 87, 0, 18}},    {"ResMinDotOut", "gbxOutput", {80, 122, 5, 5}},
    };
    for (const Place &p : places) {
        QWidget *w = Get(p.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), p.geometry) << p.name;
        EXPECT_EQ(w->parentWidget()->objectName(), QLatin1String(p.parent)) << p.name;
    }
    for (const char *label : {"QtyLabel1", "QtyLabel2", "QtyLabelOut", "ConLabel1", "ResLabelOut"})
        EXPECT_TRUE(Get<QLabel>(label)->alignment() & Qt::AlignRight) << label;
    EXPECT_EQ(Get<TShapeWidget>("Shape27")->fill(), QColor(Qt::white));
    EXPECT_EQ(Get<TShapeWidget>("Shape27")->penWidth(), 1);
    EXPECT_EQ(Get<TShapeWidget>("Shape44")->penWidth(), 5);
    // A widget passes its palette on to its children. Only the first input's caption is navy, and
    // ConLabel1 inside that box must not pick the colour up.
    const QColor navy(0, 0, 0x80);
    EXPECT_EQ(Get<QGroupBox>("gbxInput1")->palette().color(QPalette::WindowText), navy);
    EXPECT_NE(Get<QGroupBox>("gbxInput2")->palette().color(QPalette::WindowText), navy);
    EXPECT_NE(Get("ConLabel1")->palette().color(QPalette::WindowText), navy);
}

TEST_F(BlenderWindowTest, FixedTextsButtonsAndMenu)
{
    // The text's four lines have 39, 0, 32 and 31 characters, 102 in all, and the three CR LF
    // pairs add 6. The label is split at LF alone, so a CR left in it would stay in a piece and
    // fail the comparison.
    EXPECT_EQ(BlenderInstructionText.size(), 108);
    EXPECT_EQ(BlenderInstructionText.count(QStringLiteral("\r\n")), 3);
    EXPECT_EQ(TextOf("Label2").split(QLatin1Char('\n')),
              QStringList({"Drag hybrids to the inputs on the left.", "", "If you want to keep the output, ",
                           "drag it into your hybrids list."}));
    EXPECT_EQ(Get<QToolButton>("btnClear")->text(), QStringLiteral("Clear"));
    EXPECT_TRUE(Get<QToolButton>("btnClear")->icon().isNull());
    EXPECT_EQ(Get<QToolButton>("btnClose")->text(), QStringLiteral(" Close"));
    EXPECT_FALSE(Get<QToolButton>("btnClose")->icon().isNull());
    EXPECT_FALSE(TextOf("Label19").isEmpty());
    EXPECT_EQ(Get("Label19")->font().pixelSize(), 27);
    QAction *adjust = Get<QMenu>("mnuBlender")->findChild<QAction *>(QStringLiteral("mnuAdjustQty"));
    ASSERT_NE(adjust, nullptr);
    EXPECT_EQ(adjust->text(), QStringLiteral("Adjust quantity"));
}

TEST_F(BlenderWindowTest, StartsWithThreeEmptySlots) { ExpectEmptyDisplay(); }

// Each case checks the answer to the drag and both input outlines, since a target can refuse a
// record and still move the highlight. The highlight is exclusive: marking one input sets the
// other back to 1.
TEST_F(BlenderWindowTest, DragOverHighlightsTheSlotUnderTheCursor)
{
    const THybridData row = WorkedInput1;
    const THybridData emptyOutput = EmptyHybrid();
    THybridData unknownKind = WorkedInput1;
    unknownKind.HybridID = 9;
    struct Case {
        const char *target;
        THybridData hybrid;
        DragOrigin origin;
        bool accepted;
        int outline1, outline2;
    };
    const Case cases[] = {
        {"shpInput2", row, DragOrigin::GridRow, true, 1, 3},
        {"imgInput1", row, DragOrigin::GridRow, true, 3, 1},
        {"QtyLabel2", row, DragOrigin::BlenderOutput, true, 1, 3},
        // The empty output is refused but still moves the highlight; a record of no kind is
        // refused as it enters, so no slot is marked.
        {"QtyLabel1", emptyOutput, DragOrigin::BlenderOutput, false, 3, 1},
        {"shpInput2", unknownKind, DragOrigin::GridRow, false, 2, 2},
        // The bare background accepts and un-highlights both; the output and other controls refuse.
        {"frmBlender", row, DragOrigin::GridRow, true, 1, 1},
        {"imgOutput", row, DragOrigin::GridRow, false, 2, 2},
        {"shpOutput", row, DragOrigin::BlenderOutput, false, 2, 2},
        {"gbxInput1", row, DragOrigin::GridRow, false, 2, 2},
        {"ConLabel2", row, DragOrigin::GridRow, false, 2, 2}, // inside a box: the box answers
        {"Shape44", row, DragOrigin::GridRow, false, 2, 2},
        {"btnClear", row, DragOrigin::GridRow, false, 2, 2},
    };
    for (const Case &c : cases) {
        // Each case is a drag of its own: the last one has left.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&blender, &leave);
        // 2 is no outline the window sets: it shows an outline left untouched.
        Get<TShapeWidget>("shpInput1")->setPenWidth(2);
        Get<TShapeWidget>("shpInput2")->setPenWidth(2);
        // findChild() searches below a widget and would not find the window itself, so the
        // blender's own name is handled apart.
        QWidget *target = QLatin1String(c.target) == QLatin1String("frmBlender") ? &blender : Get(c.target);
        EXPECT_EQ(DragOver(target, c.hybrid, c.origin), c.accepted) << c.target;
        EXPECT_EQ(Outline("shpInput1"), c.outline1) << c.target;
        EXPECT_EQ(Outline("shpInput2"), c.outline2) << c.target;
    }
}

TEST_F(BlenderWindowTest, ForeignDataIsRefusedEverywhere)
{
    // The text happens to name a kind, but it is offered as plain text and not under the program's
    // own type, which is what counts. Move is offered beside Copy, so the refusal cannot come from
    // a missing action.
    QMimeData text;
    text.setText(QStringLiteral("Ferrite"));
    for (QWidget *target : {Get("shpInput1"), static_cast<QWidget *>(&blender)})
        EXPECT_FALSE(DragOver(target, &text, Qt::CopyAction | Qt::MoveAction));
}

// A record another process offers under the program's type is refused as it enters, on every
// slot and on the window, unless it is one the list could hold.
TEST_F(BlenderWindowTest, InvalidRecordsAreRefusedAtTheEnter)
{
    // Encodes the record straight into the mime data, so kind and status can take values that the
    // program's own lists would not hold. Everything else stays that of a valid input, which ties
    // each refusal to the one changed field.
    const auto payload = [](std::int32_t kind, std::int32_t status) {
        THybridData h = WorkedInput1;
        h.HybridID = kind;
        h.Status = status;
        auto mime = std::make_unique<QMimeData>();
        mime->setData(QString::fromLatin1(HybridMimeType), EncodeDragPayload(h, DragOrigin::GridRow));
        return mime;
    };
    const struct {
        const char *what;
        std::unique_ptr<QMimeData> mime;
        bool accepted;
    } rows[] = {
        {"valid", payload(WorkedInput1.HybridID, hsSpawned), true},
        {"Status 7", payload(WorkedInput1.HybridID, 7), false},
        {"kind 42", payload(42, hsSpawned), false},
    };
    for (const auto &row : rows)
        for (QWidget *target : {Get("shpInput1"), Get("shpInput2"), static_cast<QWidget *>(&blender)}) {
            QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, row.mime.get(), Qt::LeftButton, Qt::NoModifier);
            // The event starts out as refused, so it ends up accepted only if a handler accepts
            // it. The fixture's DragOver is no use here because it reports the later move and not
            // the enter.
            enter.setAccepted(false);
            QCoreApplication::sendEvent(target, &enter);
            EXPECT_EQ(enter.isAccepted(), row.accepted) << row.what << " on " << target->objectName().toStdString();
        }
    // Entering alone stores nothing, not even for the valid record: a slot is filled by the drop.
    EXPECT_EQ(blender.state().Input(1), EmptyHybrid());
}

TEST_F(BlenderWindowTest, OneInputAsksForAnother)
{
    THybridData h = WorkedInput1;
    h.CY = 772; // the slot shows the record's own CY, never a recomputed one
    ASSERT_TRUE(DropOn(Get("QtyLabel1"), h));

    const TSlotLook look = LookOf(QStringLiteral("1"));
    EXPECT_EQ(look.caption, QStringLiteral("Ferrite 772"));
    EXPECT_EQ(look.quantity, QStringLiteral("100"));
    EXPECT_EQ(look.aspects, (std::array<int, 5>{700, 300, 600, 50, 100}));
    // A bar has one pixel for every ten points of its aspect, so 700 gives 70 and 50 gives 5.
    EXPECT_EQ(look.bars, (std::array<int, 5>{70, 30, 60, 5, 10}));
    EXPECT_EQ(look.minDots, FerriteMinDots);
    EXPECT_EQ(look.maxDots, FerriteMaxDots);
    EXPECT_TRUE(Get("imgInput1")->isVisibleTo(&blender));
    EXPECT_EQ(Get<QLabel>("imgInput1")->pixmap().toImage(), PictureImage(5));
    // The colour also follows the record's own CY of 772 and not the value its aspects would give.
    EXPECT_EQ(Get<TShapeWidget>("shpInput1")->fill(), BgrColour(CYTierColours[CYTier(772) + 1]));
    EXPECT_EQ(Outline("shpInput1"), 1);

    EXPECT_TRUE(Get("lblError")->isVisibleTo(&blender));
    EXPECT_EQ(TextOf("lblError"), QStringLiteral("Please add another hybrid"));
    EXPECT_EQ(blender.state().Input(1), h);
    EXPECT_FALSE(blender.state().HasOutput());
    ExpectEmptyGauges(QStringLiteral("Out"));
}

// A second kind is not refused as a drop: the slot takes the record and shows it, and only the
// blend fails. The message then explains the empty output.
TEST_F(BlenderWindowTest, TwoKindsCannotBeBlended)
{
    ASSERT_TRUE(DropOn(Get("shpInput1"), WorkedInput1));
    ASSERT_TRUE(DropOn(Get("shpInput2"), NewHybridData(0)));
    EXPECT_EQ(LookOf(QStringLiteral("2")).caption, QStringLiteral("Azurite 0"));
    EXPECT_TRUE(Get("lblError")->isVisibleTo(&blender));
    // The message's single CR is a line break on screen.
    EXPECT_EQ(blender.state().sMessage, CrossBlendMessage);
    EXPECT_EQ(TextOf("lblError"), QStringLiteral("There is no support for\ncross-blending at this time."));
    EXPECT_FALSE(blender.state().HasOutput());
    EXPECT_EQ(Outline("shpOutput"), 1);
}

TEST_F(BlenderWindowTest, TwoOfOneKindShowTheBlend)
{
    ASSERT_TRUE(DropOn(Get("shpInput1"), WorkedInput1));
    ASSERT_TRUE(DropOn(Get("shpInput2"), NewHybridData(0))); // shows the cross-blend message first
    // Replacing the odd record with a second Ferrite must both hide the message and produce the
    // output, with no Clear in between.
    ASSERT_TRUE(DropOn(Get("imgInput2"), WorkedInput2));

    EXPECT_FALSE(Get("lblError")->isVisibleTo(&blender));
    const THybridData &out = blender.OutputHybrid();
    EXPECT_EQ(out.HybridID, 5);
    EXPECT_EQ(out.Status, hsBlended);
    EXPECT_EQ(out.Quantity, 380);
    EXPECT_EQ(out.CY, 486);

    const TSlotLook look = LookOf(QStringLiteral("Out"));
    EXPECT_EQ(look.caption, QStringLiteral("Ferrite 486"));
    EXPECT_EQ(look.quantity, QStringLiteral("380"));
    // Rea is (100 * 50 + 300 * 100) / 400 = 87.5 and shows as 88, while Res is (100 * 100 + 300 *
    // 50) / 400 = 62.5 and shows as 62. Exact halves thus go to the even neighbour; rounding them
    // up would give 63 for Res.
    EXPECT_EQ(look.aspects, (std::array<int, 5>{775, 375, 675, 88, 62}));
    // Bars drop the remainder instead of rounding: 775 gives 77 pixels and 88 gives 8.
    EXPECT_EQ(look.bars, (std::array<int, 5>{77, 37, 67, 8, 6}));
    EXPECT_EQ(look.minDots, FerriteMinDots);
    EXPECT_EQ(look.maxDots, FerriteMaxDots);
    EXPECT_EQ(Outline("shpOutput"), 3);
    EXPECT_EQ(Get<TShapeWidget>("shpOutput")->fill(), BgrColour(CYTierColours[CYTier(486) + 1]));
    EXPECT_EQ(Get<QLabel>("imgOutput")->pixmap().toImage(), PictureImage(5));
}

// The label shows the aspect as it is, while the bar is a tenth of it held between 0 and 100. So
// 999 gives 99, 1500 stops at 100, and a negative aspect gives no bar. The largest 32-bit value
// checks that the calculation does not wrap round.
TEST_F(BlenderWindowTest, BarsStayInsideTheirFrame)
{
    struct Case {
        std::int32_t aspect;
        int bar;
    };
    const Case cases[] = {{-50, 0}, {-9, 0}, {0, 0}, {999, 99}, {1000, 100}, {1500, 100}, {2147483647, 100}};
    for (const Case &c : cases) {
        THybridData h = WorkedInput1;
        h.Aspects.Con = c.aspect;
        ASSERT_TRUE(DropOn(Get("shpInput1"), h));
        EXPECT_EQ(LookOf(QStringLiteral("1")).aspects[0], c.aspect);
        EXPECT_EQ(LookOf(QStringLiteral("1")).bars[0], c.bar) << c.aspect;
    }
}

TEST_F(BlenderWindowTest, OutputDraggedOntoSlotOneBlendsAgain)
{
    DropWorkedPair();
    const THybridData output = blender.OutputHybrid();

    bool draggingDuringDrag = false;
    std::optional<THybridDrag> payload;
    // The runner is handed the prepared QDrag and makes the drop itself, so the drop arrives while
    // the output still counts as being dragged. The flag and payload are copied out because both
    // are checked after the drag has ended.
    blender.SetDragRunner([&](QDrag &drag) {
        draggingDuringDrag = blender.state().FOutputDragging;
        payload = ReadHybridMimeData(drag.mimeData());
        // A failed ASSERT inside a lambda leaves only the lambda. That is why the payload is
        // asserted again below, before it is read there.
        ASSERT_TRUE(payload);
        EXPECT_TRUE(DropOn(Get("QtyLabel1"), payload->hybrid, payload->origin));
    });
    QWidget *img = Get("imgOutput");
    // The move covers 30 pixels each way, well past the distance at which Qt takes a press and
    // move for a drag.
    QTest::mousePress(img, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(img, QPoint(40, 40));
    QTest::mouseRelease(img, Qt::LeftButton, {}, QPoint(40, 40));

    EXPECT_TRUE(draggingDuringDrag);
    EXPECT_FALSE(blender.state().FOutputDragging);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->origin, DragOrigin::BlenderOutput);
    EXPECT_EQ(payload->hybrid, output);
    EXPECT_EQ(blender.state().Input(1), output);
    EXPECT_EQ(LookOf(QStringLiteral("1")).caption, QStringLiteral("Ferrite 486"));

    // The expected result comes from a separate state, blended from the old output and the
    // untouched second input. Comparing with the old output as well shows that a new blend took
    // place.
    TBlenderState expected;
    expected.Input(1) = output;
    expected.Input(2) = WorkedInput2;
    expected.Blend();
    EXPECT_EQ(blender.OutputHybrid(), expected.OutputHybrid);
    EXPECT_NE(blender.OutputHybrid(), output);
}

TEST_F(BlenderWindowTest, OutputDragStartsOnlyFromPictureAndLabelAndEndsWhenCancelled)
{
    int drags = 0;
    blender.SetDragRunner([&](QDrag &drag) {
        ++drags;
        // An empty output can be dragged too; it carries the empty record.
        EXPECT_EQ(ReadHybridMimeData(drag.mimeData())->hybrid, EmptyHybrid());
    });
    // Three controls are tried but two drags are counted: the shape around the output starts none.
    // The move goes beyond startDragDistance() whatever the platform sets it to, so distance
    // cannot be the reason.
    for (const char *name : {"imgOutput", "QtyLabelOut", "shpOutput"}) {
        QWidget *w = Get(name);
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseMove(w, QPoint(2 + QApplication::startDragDistance() + 2, 8));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(20, 8));
        EXPECT_FALSE(blender.state().FOutputDragging) << name;
    }
    EXPECT_EQ(drags, 2);
    // A click without a move starts nothing.
    QTest::mouseClick(Get("imgOutput"), Qt::LeftButton);
    EXPECT_EQ(drags, 2);
}

TEST_F(BlenderWindowTest, DropsThatCannotBeShownChangeNothing)
{
    DropWorkedPair();
    const THybridData output = blender.OutputHybrid();
    THybridData unknownKind = WorkedInput1;
    unknownKind.HybridID = 9;
    // Sends the drop even though the drag-over was refused. DropOn would stop before that point,
    // and this test is about the drop handler's own check.
    for (const THybridData &h : {EmptyHybrid(), unknownKind}) {
        std::unique_ptr<QMimeData> mime(NewHybridMimeData(h, DragOrigin::BlenderOutput));
        DragOver(Get("shpInput1"), mime.get());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Get("shpInput1"), &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
    EXPECT_FALSE(DropOn(Get("imgOutput"), WorkedInput1));
    EXPECT_FALSE(DropOn(&blender, WorkedInput2)); // accepted over the background, but drops nothing
    EXPECT_EQ(blender.state().Input(1), WorkedInput1);
    EXPECT_EQ(blender.state().Input(2), WorkedInput2);
    EXPECT_EQ(blender.OutputHybrid(), output);
}

TEST_F(BlenderWindowTest, AdjustQuantity)
{
    struct Case {
        const char *control;
        std::optional<QString> answer;
        int slot;
        std::int32_t quantity;
        QString label;
        std::int32_t outputQuantity;
    };
    // The rows build on each other, since the slots keep their values between them. "abc" is no
    // number and leaves 2000000 in place; "$10" is read as hexadecimal, 16. The outputs fit 95
    // percent of the summed quantities: 2000300 gives 1900285, and 2000016 gives 1900015.2, cut to
    // 1900015. The last one, 1899996, fits a sum that still contains the -4.
    const Case cases[] = {
        {"imgInput1", QStringLiteral("2000000"), 1, 2000000, QStringLiteral("2000000"), 1900285},
        {"QtyLabel1", QStringLiteral("abc"), 1, 2000000, QStringLiteral("2000000"), 1900285},
        {"QtyLabel2", QStringLiteral("$10"), 2, 16, QStringLiteral("16"), 1900015},
        {"imgInput2", QStringLiteral(" -4"), 2, -4, QStringLiteral("-4"), 1899996},
    };
    DropWorkedPair();
    for (const Case &c : cases) {
        const QString before = TextOf(c.slot == 1 ? "QtyLabel1" : "QtyLabel2");
        // Read before the change, because the prompt must open with the quantity the slot holds at
        // that moment.
        const std::int32_t current = blender.state().Input(c.slot).Quantity;
        AdjustQuantity(c.control, c.answer);
        ASSERT_FALSE(prompts.asked.empty());
        const test::TRecordedPrompt &asked = prompts.asked.back();
        EXPECT_EQ(asked.caption, QStringLiteral("Adjust quantity"));
        EXPECT_EQ(asked.text, QStringLiteral("Enter the new quantity"));
        EXPECT_EQ(asked.initialText, QString::number(current));
        EXPECT_EQ(TextOf(c.slot == 1 ? "QtyLabel1" : "QtyLabel2"), c.label) << c.control << " was " << before.toStdString();
        EXPECT_EQ(blender.OutputHybrid().Quantity, c.outputQuantity) << c.control;
    }
    // The blend raised the negative quantity to 1; the label keeps what was typed.
    EXPECT_EQ(blender.state().Input(2).Quantity, 1);
    EXPECT_EQ(TextOf("QtyLabel2"), QStringLiteral("-4"));
}

TEST_F(BlenderWindowTest, AdjustQuantityCancelledChangesNothing)
{
    DropWorkedPair();
    // With the queue emptied first, the cancelled answer is sure to be the one the prompt
    // receives.
    prompts.inputs.clear();
    AdjustQuantity("QtyLabel1", std::nullopt);
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(TextOf("QtyLabel1"), QStringLiteral("100"));
    EXPECT_EQ(blender.state().Input(1).Quantity, 100);
    EXPECT_EQ(blender.OutputHybrid().Quantity, 380);
}

TEST_F(BlenderWindowTest, AdjustQuantityOnAnEmptySlotKeepsTheOutputEmpty)
{
    AdjustQuantity("QtyLabel2", QStringLiteral("50"));
    EXPECT_EQ(TextOf("QtyLabel2"), QStringLiteral("50"));
    // The typed quantity is stored even without a hybrid, but the slot keeps kind -1 and so still
    // counts as empty for the blend.
    EXPECT_EQ(blender.state().Input(2).HybridID, -1);
    EXPECT_EQ(blender.state().Input(2).Quantity, 50);
    EXPECT_FALSE(blender.state().HasOutput());
    EXPECT_FALSE(Get("lblError")->isVisibleTo(&blender)); // both slots still of one "kind": none
}

// Only the slot's picture and quantity label open the menu in these tests; a right-click on the
// shape around them must neither open it nor lead to a prompt.
TEST_F(BlenderWindowTest, SlotShapesOpenNoMenu)
{
    RightClick("shpInput1");
    EXPECT_FALSE(Get<QMenu>("mnuBlender")->isVisible());
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(BlenderWindowTest, LargeQuantitiesShowInMillionsWithTheLocaleSeparator)
{
    struct Case {
        QLocale locale;
        std::int32_t quantity;
        QString text;
    };
    // The short form starts somewhere above 999999 and has one decimal: 1250000 is 1.25 million
    // and shows as 1,3M, the half rounded up. The decimal sign follows the default locale, a comma
    // for German.
    const Case cases[] = {
        {QLocale::c(), 2000000, QStringLiteral("2.0M")},
        {QLocale::c(), 999999, QStringLiteral("999999")},
        {QLocale(QLocale::German, QLocale::Germany), 1250000, QStringLiteral("1,3M")},
    };
    // A default-constructed QLocale is a copy of the current default, so this keeps the one to go
    // back to. Each case sets its locale before the drop, since the label's text is made when the
    // record is shown.
    const QLocale saved;
    for (const Case &c : cases) {
        QLocale::setDefault(c.locale);
        THybridData h = WorkedInput1;
        h.Quantity = c.quantity;
        ASSERT_TRUE(DropOn(Get("shpInput2"), h));
        EXPECT_EQ(TextOf("QtyLabel2"), c.text);
    }
    QLocale::setDefault(saved);
}

TEST_F(BlenderWindowTest, LongLabelTextsGrowToTheLeft)
{
    // The smallest 32-bit integer is valid input here and gives a text too wide for the 32 pixels
    // of the layout.
    AdjustQuantity("QtyLabel1", QStringLiteral("-2147483648"));
    THybridData h = WorkedInput1;
    h.Aspects.Res = -2147483647;
    ASSERT_TRUE(DropOn(Get("shpInput2"), h));
    for (const char *name : {"QtyLabel1", "ResLabel2"}) {
        QLabel *label = Get<QLabel>(name);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
    }
    // QRect::right() is x + width - 1, so the original right edges are 75 and 72. Holding them
    // still while the width grows means that x moves left by the same amount.
    EXPECT_EQ(Get("QtyLabel1")->geometry().right(), 44 + 32 - 1);
    EXPECT_EQ(Get("ResLabel2")->geometry().right(), 16 + 57 - 1);
    // Short texts go back to the layout's width.
    Get<QToolButton>("btnClear")->click();
    EXPECT_EQ(Get("ResLabel2")->geometry(), QRect(16, 112, 57, 16));
}

TEST_F(BlenderWindowTest, ClearEmptiesEverythingButKeepsTheHighlight)
{
    DropWorkedPair();
    // Kind 3 against a Ferrite brings up the message, so Clear has a visible error and an old
    // blend to remove as well as two inputs.
    ASSERT_TRUE(DropOn(Get("shpInput2"), NewHybridData(3))); // shows a message
    // This last drag-over marks the second input. Clear resets contents and leaves the outlines of
    // the inputs alone, so the 3 and 1 set here are still found afterwards.
    DragOver(Get("imgInput2"), WorkedInput1);
    Get<QToolButton>("btnClear")->click();
    ExpectEmptyDisplay();
    EXPECT_EQ(blender.state().Input(1), EmptyHybrid());
    EXPECT_EQ(blender.state().Input(2), EmptyHybrid());
    EXPECT_EQ(Outline("shpInput2"), 3);
    EXPECT_EQ(Outline("shpInput1"), 1);
}

TEST_F(BlenderWindowTest, HidingAndShowingKeepsTheSlots)
{
    mainWindow.show();
    blender.ShowAndRaise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&blender));
    DropWorkedPair();
    const TSlotLook before = LookOf(QStringLiteral("Out"));

    // Close hides the window and does not destroy it, so the slots and the blend are still there
    // when it is shown again. The main window must stay open meanwhile.
    QTest::mouseClick(Get("btnClose"), Qt::LeftButton);
    EXPECT_FALSE(blender.isVisible());
    EXPECT_TRUE(mainWindow.isVisible());
    blender.ShowAndRaise();
    EXPECT_TRUE(blender.isVisible());

    const TSlotLook after = LookOf(QStringLiteral("Out"));
    EXPECT_EQ(after.caption, before.caption);
    EXPECT_EQ(after.quantity, before.quantity);
    EXPECT_EQ(after.bars, before.bars);
    EXPECT_EQ(blender.state().Input(1), WorkedInput1);
    EXPECT_EQ(blender.OutputHybrid().Quantity, 380);
    EXPECT_EQ(Outline("shpOutput"), 3);
    blender.hide();
    mainWindow.hide();
}

} // namespace

namespace {

// The frame is 100 pixels wide including its outline, and a bar for 1000 is 100 wide but starts
// one pixel further in. It therefore reaches over the right edge, and at 18 high also over the
// bottom one. The outline has to be painted on top to stay visible.
TEST_F(BlenderWindowTest, AFullGaugeStillShowsItsWholeOutline)
{
    THybridData h = WorkedInput1;
    h.Aspects.Con = 1000;
    ASSERT_TRUE(DropOn(Get("shpInput1"), h));
    const QImage shot = blender.grab().toImage();
    QWidget *frame = Get("Shape27");
    // Points are given in the frame's own coordinates, where the right outline is x 99 and the
    // bottom one y 18. The picture is of the whole window, so mapTo() converts them.
    auto pixel = [&](int x, int y) { return QColor(shot.pixel(frame->mapTo(&blender, QPoint(x, y)))); };
    // Bottom outline, right outline, and the bar inside them.
    for (const QPoint at : {QPoint(50, 18), QPoint(1, 18), QPoint(99, 9), QPoint(98, 18)})
        EXPECT_EQ(pixel(at.x(), at.y()), QColor(Qt::black)) << at.x() << ", " << at.y();
    // These points lie one pixel inside the outline and must show the bar's grey, which proves
    // that the bar is really full and the outline just one pixel thick.
    for (const QPoint at : {QPoint(50, 17), QPoint(98, 9), QPoint(1, 1)})
        EXPECT_EQ(pixel(at.x(), at.y()), QColor(0xC0, 0xC0, 0xC0)) << at.x() << ", " << at.y();
}

TEST_F(BlenderWindowTest, SlotBoxesShareTheMainWindowsGroupBoxLook)
{
    for (const char *box : {"gbxInput1", "gbxInput2", "gbxOutput"}) {
        // Compares pointers: the boxes must use the one shared style object and not merely a
        // similar style.
        EXPECT_EQ(Get(box)->style(), GroupBoxStyle()) << box;
        EXPECT_FALSE(Get(box)->autoFillBackground()) << box;
    }
}

TEST_F(BlenderWindowTest, PuttingAHybridIntoASlotIsADropOfIt)
{
    // A second blender is filled through PutIntoInput while the fixture's one gets the same
    // records by drag and drop. Both must end with equal outputs and captions, so the two ways in
    // stay interchangeable.
    TfrmBlender dropped{prompts, &mainWindow};
    ASSERT_TRUE(DropOn(Get("shpInput1"), WorkedInput1));
    ASSERT_TRUE(DropOn(Get("shpInput2"), WorkedInput2));

    ASSERT_TRUE(dropped.PutIntoInput(1, WorkedInput1));
    EXPECT_EQ(dropped.state().Input(1), WorkedInput1);
    EXPECT_FALSE(dropped.state().HasOutput());
    ASSERT_TRUE(dropped.PutIntoInput(2, WorkedInput2));
    EXPECT_EQ(dropped.state().Input(2), WorkedInput2);
    EXPECT_EQ(dropped.OutputHybrid(), blender.OutputHybrid());
    auto caption = [](TfrmBlender &w, const char *box) { return w.findChild<QGroupBox *>(QLatin1String(box))->title(); };
    for (const char *box : {"gbxInput1", "gbxInput2", "gbxOutput"})
        EXPECT_EQ(caption(dropped, box), caption(blender, box)) << box;

    // What a drop refuses changes nothing.
    THybridData unknown = WorkedInput2;
    unknown.HybridID = 9;
    EXPECT_FALSE(dropped.PutIntoInput(1, unknown));
    EXPECT_FALSE(dropped.PutIntoInput(1, EmptyHybrid()));
    // Slots are numbered 1 and 2; another number is refused with false, even for a record that
    // would be valid.
    EXPECT_FALSE(dropped.PutIntoInput(3, WorkedInput2));
    EXPECT_EQ(dropped.state().Input(1), WorkedInput1);
    EXPECT_EQ(dropped.OutputHybrid(), blender.OutputHybrid());
}

TEST_F(BlenderWindowTest, EscapeClosesTheWindow)
{
    mainWindow.show();
    blender.ShowAndRaise();
    // A tool window counts as active with its main window: wait for the blender itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &blender; }));
    QTest::keyClick(&blender, Qt::Key_Escape);
    EXPECT_FALSE(blender.isVisible());
    mainWindow.hide();
}

TEST_F(BlenderWindowTest, SlotsTellScreenReadersWhatTheyShow)
{
    // Asks for the accessible interface on each call, so name and description are those of the
    // moment and can be compared before and after a change.
    auto spoken = [this](const char *name) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(Get(name));
        return std::pair{a->text(QAccessible::Name), a->text(QAccessible::Description)};
    };
    using P = std::pair<QString, QString>;
    EXPECT_EQ(spoken("shpInput1"), P("Input 1", "empty"));
    EXPECT_EQ(spoken("shpOutput"), P("Output", "empty"));
    DropWorkedPair();
    // Input 2 speaks the full number after this. The output's text is compared with its own
    // caption and quantity label, so it follows whatever form the label uses.
    AdjustQuantity("QtyLabel2", QStringLiteral("2000000"));
    EXPECT_EQ(spoken("shpInput1"), P("Input 1", QStringLiteral("Ferrite %1, quantity 100").arg(WorkedInput1.CY)));
    EXPECT_EQ(spoken("shpInput2"), P("Input 2", QStringLiteral("Ferrite %1, quantity 2000000").arg(WorkedInput2.CY)));
    EXPECT_EQ(spoken("shpOutput").second, LookOf(QStringLiteral("Out")).caption + ", quantity " +
                                              LookOf(QStringLiteral("Out")).quantity);
    EXPECT_EQ(spoken("imgInput1"), P("Input 1 picture", "Ferrite"));
    EXPECT_EQ(spoken("QtyLabel1"), P("Input 1 quantity", "100"));

    // A gauge is read as a bar with the aspect as its value.
    QAccessibleInterface *gauge = QAccessible::queryAccessibleInterface(Get("Shape26")); // Den of input 1
    EXPECT_EQ(gauge->role(), QAccessible::ProgressBar);
    EXPECT_EQ(gauge->text(QAccessible::Name), "Input 1 Den");
    ASSERT_NE(gauge->valueInterface(), nullptr);
    EXPECT_EQ(gauge->valueInterface()->currentValue().toInt(), WorkedInput1.Aspects.Den);
    EXPECT_EQ(gauge->valueInterface()->maximumValue().toInt(), 1000);

    QTest::mouseClick(Get("btnClear"), Qt::LeftButton);
    EXPECT_EQ(spoken("shpInput2"), P("Input 2", "empty"));
    EXPECT_EQ(gauge->valueInterface()->currentValue().toInt(), 0);
}

// Covers the blender without a real main window: its parent is a plain QWidget, so the light
// colours cannot come from there. The navy caption of the first input must survive too, not just
// the black texts.
TEST(BlenderLook, ADarkDesktopPaletteLeavesTheDesignedColours)
{
    const QPalette before = QApplication::palette();
    QPalette dark(QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    QApplication::setPalette(dark);
    {
        // These objects live in an inner block so that they are gone before the application's
        // former palette is set again.
        QWidget mainWindow;
        test::TScriptedPrompts prompts;
        TfrmBlender blender{prompts, &mainWindow};
        auto colour = [&](const char *name, QPalette::ColorRole role) {
            return blender.findChild<QWidget *>(QLatin1String(name))->palette().color(role);
        };
        EXPECT_EQ(colour("ConLabel1", QPalette::WindowText), QColor(Qt::black));
        EXPECT_EQ(colour("Label2", QPalette::WindowText), QColor(Qt::black));
        EXPECT_EQ(colour("gbxInput1", QPalette::WindowText), QColor(0, 0, 0x80));
        EXPECT_EQ(colour("gbxInput2", QPalette::WindowText), QColor(Qt::black));
        EXPECT_EQ(colour("btnClose", QPalette::ButtonText), QColor(Qt::black));
        EXPECT_EQ(colour("mnuBlender", QPalette::Text), QColor(Qt::black));
        EXPECT_EQ(colour("mnuBlender", QPalette::Window), LightPalette().color(QPalette::Window));
    }
    QApplication::setPalette(before);
}

} // namespace
