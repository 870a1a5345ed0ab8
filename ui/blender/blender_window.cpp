/*
 * Lays out and runs the window that blends two hybrids. m_state holds the two inputs, the output
 * and the blend message, and the controls are redrawn from it after a change. Drag, mouse and menu
 * events of the controls pass through eventFilter, which acts on the role SetDropRole gave the
 * control. A dropped record is checked, stored, shown and then blended by PutIntoInput, which
 * callers can also use directly; a changed quantity leads to a new blend too. Inputs are numbered
 * 1 and 2, while slots count from 0. BuildLayout must run before a slot is shown or cleared, since
 * both write to the controls it makes.
 */
#include "ui/blender/blender_window.h"

#include "ui/look.h"
#include "ui/window_placement.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QToolButton>
#include <algorithm>

#include "assets/pictures.h"
#include "model/integer_rule.h"
#include "model/scoring.h"
#include "ui/blender/blender_shape.h"
#include "ui/hybrid_mime.h"
#include "ui/picture_button.h"
#include "ui/prompts.h"

namespace qrn {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be visible in this file alone.
const QString BlenderInstructionText = QStringLiteral("Drag hybrids to the inputs on the left.\r\n"
                                                      "\r\n"
                                                      "If you want to keep the output, \r\n"
                                                      "drag it into your hybrids list.");

namespace {

constexpr int OutputSlot = 2;
constexpr int ClientWidth = 624;
constexpr int ClientHeight = 360;
// A gauge frame starts at x = 81 in its box and has a 1-pixel outline, so the bars begin at 82.
// The dots are placed from the same origin and must move with it.
constexpr int BarLeft = 82;
constexpr int DotSize = 5;
constexpr int EmptyOutputPicture = 9;
constexpr int ClosePicture = 16;
// The maximum announced for a gauge. Bars and dots use one pixel per 10 units, so this full scale
// comes to 100 pixels.
constexpr int AspectScale = 1000;
const QString EmptySlotText = QStringLiteral("empty");

// Per slot: shape, picture, quantity label, group box (left, top; sizes are common), the names.
struct TSlotPlace {
    // Upper left corners, all in the window's coordinates: these four controls are children of the
    // window, not of the box. The picture is inset by 8 pixels from its square, as 16 + 8 = 24 for
    // the first input.
    QPoint shape, picture, quantity, box;
    const char *spokenName, *shapeName, *pictureName, *boxName, *suffix;
    bool navyCaption;
    std::array<const char *, AspectCount> frameNames;
};
// The index is the slot number, so the output's entry must stay at OutputSlot. The frame names in
// an entry follow the order of the aspects, top row first.
constexpr std::array<TSlotPlace, 3> SlotPlaces = {{
    {{16, 96}, {24, 104}, {44, 144}, {96, 16}, "Input 1", "shpInput1", "imgInput1", "gbxInput1", "1", true,
     {"Shape27", "Shape26", "Shape25", "Shape24", "Shape23"}},
    {{16, 208}, {24, 216}, {44, 256}, {96, 200}, "Input 2", "shpInput2", "imgInput2", "gbxInput2", "2", false,
     {"Shape7", "Shape6", "Shape3", "Shape2", "Shape1"}},
    {{336, 152}, {344, 160}, {364, 199}, {416, 104}, "Output", "shpOutput", "imgOutput", "gbxOutput", "Out", false,
     {"Shape50", "Shape49", "Shape48", "Shape47", "Shape46"}},
}};
// Inside a gauge frame's 1-pixel outline, in the bar's coordinates.
constexpr QRect GaugeInside{0, 0, 98, 17};

// Joins a control's base name and its slot's suffix: "QtyLabel" and "Out" give "QtyLabelOut".
QString Name(const char *prefix, const char *suffix) { return QLatin1String(prefix) + QLatin1String(suffix); }

// The arrow is a symbol font's right arrow; without that font, the nearest arrow that renders.
QString ArrowText(QFont &font)
{
    // Changes the caller's font as well as returning the text. The two belong together, so the
    // caller must put this font on the label that shows the arrow.
    font.setPixelSize(27);
    font.setBold(true);
    const QString symbolFamily = QStringLiteral("Wingdings");
    // Loaded before the lookup, so that a family among the bundled fonts is found by it.
    LoadBundledFonts();
    if (QFontDatabase::hasFamily(symbolFamily)) {
        QFont symbol = font;
        symbol.setFamily(symbolFamily);
        const QRawFont raw = QRawFont::fromFont(symbol);
        // Asks the font really in use for its family, since font matching may put another in its
        // place. In an ordinary font 0xE8 is the letter è, which would then appear instead of the
        // arrow.
        if (raw.familyName() == symbolFamily && raw.supportsCharacter(QChar(0xE8))) {
            font = symbol;
            return QString(QChar(0xE8));
        }
    }
    const QChar heavyArrow(0x2794);
    return QFontMetrics(font).inFont(heavyArrow) ? QString(heavyArrow) : QString(QChar(0x2192));
}

constexpr int AspectLabelWidth = 57;
constexpr int QuantityLabelWidth = 32;

// A right-aligned label keeps its right edge and grows to the left when its text is wider than
// the layout allows, so a long quantity or a wide substitute font is never cut off.
void SetRightAlignedText(QLabel *label, const QString &text, int layoutWidth)
{
    // The right edge is taken before the geometry changes and is the fixed point of the
    // calculation. An aspect label at x = 16, 57 wide, has its edge at 73; a text 69 wide makes it
    // 70 wide at x = 3, and a later short text brings it back to 57 at x = 16.
    const int right = label->x() + label->width();
    const int width = std::max(layoutWidth, label->fontMetrics().horizontalAdvance(text) + 1);
    label->setGeometry(right - width, label->y(), width, label->height());
    label->setText(text);
}

// The length is passed along because a string_view need not end in a null character.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A record the slots can show: a kind with a name, bounds and picture.
std::optional<THybridData> DroppableHybrid(const QMimeData *mime)
{
    // ShowSlot uses HybridID as an index into HybridNames and for the picture and the aspect
    // bounds, so an unknown kind must be stopped before it reaches a slot.
    const std::optional<THybridDrag> drag = ReadHybridMimeData(mime);
    if (!drag || !IsKnownKind(drag->hybrid.HybridID))
        return std::nullopt;
    return drag->hybrid;
}

} // namespace

// The order in the body matters. Font and palette come before BuildLayout, which copies the font
// for the arrow and reads the window's text colours for the labels. FormCreate then fills the
// finished controls. The prompts are held by reference and must outlive the window.
TfrmBlender::TfrmBlender(TUserPrompts &prompts, QWidget *mainWindow, TSettingsStore *settings)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint), m_prompts(prompts)
{
    setObjectName(QStringLiteral("frmBlender"));
    setWindowTitle(QStringLiteral("Hybrid Blender"));
    setWindowIcon(ApplicationIcon());
    setFixedSize(ClientWidth, ClientHeight);
    setFont(TahomaFont(true));
    UseLightPalette(*this);
    setAcceptDrops(true);
    m_dragRunner = [](QDrag &drag) { drag.exec(Qt::CopyAction); };
    BuildLayout();
    FormCreate();
    if (settings)
        m_persist = std::make_unique<TFormPersist>(this, *settings, QStringLiteral("frmBlender"), TPersistKind::ToolWindow);
}

// m_persist is null when no settings store was given. Storing happens in the destructor's body,
// while the window and its members still exist.
TfrmBlender::~TfrmBlender()
{
    if (m_persist)
        m_persist->StoreIfNeeded();
}

void TfrmBlender::ShowAndRaise()
{
    // A blender the user minimised has no task-bar button to come back from.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// A window already on screen is left as it is, not even raised.
void TfrmBlender::ShowWithoutActivating()
{
    if (isVisible() && !isMinimized())
        return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // Qt reads this attribute while showing the window. The earlier value is put back afterwards,
    // so a later ShowAndRaise can activate the window as usual.
    const bool quiet = testAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    raise();
    setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

// The runner must return only when the drag is over, because StartOutputDrag marks the drag as
// ended right after the call. An empty function must not be passed: calling it would throw.
void TfrmBlender::SetDragRunner(TDragRunner runner) { m_dragRunner = std::move(runner); }

// Controls that refuse drops must accept drops as far as Qt is concerned. Qt hands a drag over any
// other widget to the nearest ancestor that accepts drops, which here would be the window, and its
// background accepts the program's records.
void TfrmBlender::SetDropRole(QWidget *control, TDropRole role)
{
    control->setAcceptDrops(true);
    control->installEventFilter(this);
    m_dropRoles.insert(control, role);
}

// Makes one slot's controls and returns pointers to them; Qt's parent and child ownership deletes
// them with the window. The slot must be 0, 1 or 2. Texts, bar widths and the dots' horizontal
// places are only starting values until ShowSlot or ShowSlotEmpty sets them.
TfrmBlender::TSlotControls TfrmBlender::BuildSlot(int slot)
{
    const TSlotPlace &place = SlotPlaces[slot];
    const QString spoken = QLatin1String(place.spokenName);
    TSlotControls c;
    c.shape = new TShapeWidget(TShapeWidget::Kind::RoundSquare, this);
    c.shape->setObjectName(QLatin1String(place.shapeName));
    c.shape->setGeometry(QRect(place.shape, QSize(65, 65)));
    c.shape->setAccessibleRole(QAccessible::Graphic);
    c.shape->setAccessibleName(spoken);

    c.picture = new QLabel(this);
    c.picture->setObjectName(QLatin1String(place.pictureName));
    c.picture->setGeometry(QRect(place.picture, QSize(48, 48)));
    c.picture->setAlignment(Qt::AlignCenter);
    c.picture->setAccessibleName(spoken + QStringLiteral(" picture"));

    c.quantity = new QLabel(this);
    c.quantity->setObjectName(Name("QtyLabel", place.suffix));
    c.quantity->setGeometry(QRect(place.quantity, QSize(QuantityLabelWidth, 16)));
    c.quantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c.quantity->setAccessibleName(spoken + QStringLiteral(" quantity"));

    c.box = new QGroupBox(this);
    c.box->setObjectName(QLatin1String(place.boxName));
    c.box->setGeometry(QRect(place.box, QSize(193, 145)));
    c.box->setStyle(GroupBoxStyle());
    c.box->setAutoFillBackground(false);
    if (place.navyCaption) {
        // The styles draw a group box title in Text or WindowText; the box's labels keep the window's.
        QPalette navy;
        navy.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
        navy.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
        c.box->setPalette(navy);
    }
    // Children inherit the box's palette, so the navy would spread to the aspect labels. These two
    // roles, copied from the window, undo that where a caption is navy.
    QPalette plain;
    plain.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    plain.setColor(QPalette::Text, palette().color(QPalette::Text));
    for (int r = 0; r < AspectCount; ++r) {
        const QByteArray aspect(AspectNames[r].data(), static_cast<qsizetype>(AspectNames[r].size()));
        // Builds an object name from aspect, role and slot suffix, so the names of the output's
        // aspect labels end in "LabelOut".
        auto named = [&](QWidget *w, const char *role) {
            w->setObjectName(QLatin1String(aspect) + QLatin1String(role) + QLatin1String(place.suffix));
        };
        QLabel *label = new QLabel(c.box);
        named(label, "Label");
        label->setGeometry(16, 24 + 22 * r, AspectLabelWidth, 16);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (place.navyCaption)
            label->setPalette(plain);
        c.aspectLabels[r] = label;

        auto *frame = new TShapeWidget(TShapeWidget::Kind::Rectangle, c.box);
        frame->setObjectName(QLatin1String(place.frameNames[r]));
        frame->setGeometry(81, 20 + 22 * r, 100, 19);
        frame->setAccessibleRole(QAccessible::ProgressBar);
        frame->setAccessibleName(spoken + QLatin1Char(' ') + QLatin1String(aspect));
        c.gauges[r] = frame;

        // Made after the frame and before the dots: later siblings lie on top, so the bar covers
        // the frame's inside and the dots stay visible over the bar.
        auto *bar = new TShapeWidget(TShapeWidget::Kind::Rectangle, c.box);
        named(bar, "Value");
        bar->setPenWidth(0);
        bar->setFill(QColor(0xC0, 0xC0, 0xC0));
        // One pixel right of and below the frame's corner, with no width yet. Rows are 22 pixels
        // apart, so the third row (r = 2) starts at y = 21 + 44 = 65.
        bar->setGeometry(BarLeft, 21 + 22 * r, 0, 18);
        // The bar lies on its frame; it leaves the frame's outline showing, also at full width.
        bar->setMask(QRegion(0, 0, GaugeInside.width(), GaugeInside.height()));
        c.valueBars[r] = bar;

        // Minimum and maximum dots start at the same place. Later moves change only x, so the
        // height set here is final: 5 pixels from y = 34 end at 38, the bottom line of the first
        // frame.
        for (auto [dots, role] : {std::pair{&c.minDots, "MinDot"}, std::pair{&c.maxDots, "MaxDot"}}) {
            auto *dot = new TShapeWidget(TShapeWidget::Kind::Circle, c.box);
            named(dot, role);
            dot->setFill(Qt::black);
            dot->setGeometry(BarLeft - 2, 34 + 22 * r, DotSize, DotSize);
            (*dots)[r] = dot;
        }
    }

    const TDropRole role = slot == OutputSlot ? TDropRole::Output : slot == 0 ? TDropRole::Input1 : TDropRole::Input2;
    // These three overlap on the slot's square. Each gets the role, so a drag is treated alike
    // whichever of them lies under the pointer.
    for (QWidget *w : {static_cast<QWidget *>(c.shape), static_cast<QWidget *>(c.picture),
                       static_cast<QWidget *>(c.quantity)})
        SetDropRole(w, role);
    // The labels, gauges and dots inside the box accept no drops themselves, so a drag over them
    // reaches the box and is refused there.
    SetDropRole(c.box, TDropRole::Refuse);
    return c;
}

void TfrmBlender::BuildLayout()
{
    enum class Kind { Slot, Bar, Arrow, Text, Button };
    // One row of the layout table. For a slot only kind and index are used; its name there is just
    // for the reader. A handler is needed for buttons alone.
    struct TControl {
        Kind kind;
        const char *name;
        QRect place;
        int index = 0; // a slot's number from 0, a button's picture
        QString text = {};
        void (TfrmBlender::*handler)() = nullptr;
    };
    // In the layout's order, which is also the stacking order: each quantity label lies over its
    // picture, and the bars over the rims of the input shapes. A slot's places are in SlotPlaces.
    const TControl controls[] = {
        {Kind::Slot, "Input 1", {}, 0},
        {Kind::Slot, "Input 2", {}, 1},
        {Kind::Bar, "Shape45", {46, 159, 5, 52}},
        {Kind::Bar, "Shape44", {44, 180, 265, 5}},
        {Kind::Arrow, "Label19", {296, 168, 30, 30}},
        {Kind::Slot, "Output", {}, OutputSlot},
        {Kind::Text, "Label2", {344, 16, 247, 64}, 0, DisplayText(BlenderInstructionText)},
        {Kind::Text, "lblError", {344, 264, 177, 32}},
        {Kind::Button, "btnClear", {440, 318, 75, 29}, NoPicture, QStringLiteral("Clear"), &TfrmBlender::btnClearClick},
        {Kind::Button, "btnClose", {528, 318, 75, 29}, ClosePicture, QStringLiteral(" Close"), &TfrmBlender::btnCloseClick},
    };

    for (const TControl &control : controls) {
        QWidget *made = nullptr;
        switch (control.kind) {
        case Kind::Slot:
            // BuildSlot has already named, placed and given roles to its controls, so the common
            // steps after the switch are skipped; made is still null here.
            m_slots[control.index] = BuildSlot(control.index);
            continue;
        case Kind::Bar: {
            auto *shape = new TShapeWidget(TShapeWidget::Kind::Rectangle, this);
            // As wide as the bar is thick, so the outline alone fills it. The upright bar runs
            // from y = 159 to 211 and so overlaps the first input, which ends at 161, by 2 pixels
            // and the second, which starts at 208, by 3.
            shape->setPenWidth(5);
            made = shape;
            break;
        }
        case Kind::Arrow: {
            auto *arrow = new QLabel(this);
            QFont arrowFont = font();
            // ArrowText changes this copy to suit the character it returns; the window's own font
            // stays as it is.
            arrow->setText(ArrowText(arrowFont));
            arrow->setFont(arrowFont);
            arrow->setAccessibleName(QStringLiteral("Arrow"));
            made = arrow;
            break;
        }
        case Kind::Text: {
            auto *label = new QLabel(control.text, this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            made = label;
            break;
        }
        case Kind::Button: {
            QToolButton *button =
                NewPictureButton(this, {control.name, control.place, control.index, control.text, {}, {}});
            connect(button, &QToolButton::clicked, this, control.handler);
            made = button;
            break;
        }
        }
        made->setObjectName(QLatin1String(control.name));
        made->setGeometry(control.place);
        SetDropRole(made, TDropRole::Refuse);
    }
    // Found by the object name set in the loop above, so this must come after it and the name must
    // match the table.
    m_lblError = findChild<QLabel *>(QStringLiteral("lblError"));
    m_lblError->hide();

    m_mnuBlender = new QMenu(this);
    m_mnuBlender->setObjectName(QStringLiteral("mnuBlender"));
    UseLightPalette(*m_mnuBlender);
    m_mnuAdjustQty = m_mnuBlender->addAction(QStringLiteral("Adjust quantity"));
    m_mnuAdjustQty->setObjectName(QStringLiteral("mnuAdjustQty"));
    connect(m_mnuAdjustQty, &QAction::triggered, this, &TfrmBlender::mnuAdjustQtyClick);

    auto *closeKey = new QAction(this);
    closeKey->setObjectName(QStringLiteral("actBlenderClose"));
    // The platform's standard cancel key, normally Esc. The action works as a shortcut only
    // because it is added to the window below.
    closeKey->setShortcut(QKeySequence::Cancel);
    connect(closeKey, &QAction::triggered, this, &TfrmBlender::btnCloseClick);
    addAction(closeKey);

    // The slot menu has no key of its own to open it (the slots take no focus): a key per input.
    for (int n : {1, 2}) {
        auto *adjustKey = new QAction(this);
        adjustKey->setObjectName(QStringLiteral("actAdjustQty%1").arg(n));
        adjustKey->setShortcut(QKeySequence(Qt::ALT | (n == 1 ? Qt::Key_1 : Qt::Key_2)));
        connect(adjustKey, &QAction::triggered, this, [this, n] {
            // mnuAdjustQtyClick reads its slot from m_menuSlot, so the key sets it just as the
            // context menu does.
            m_menuSlot = n;
            mnuAdjustQtyClick();
        });
        addAction(adjustKey);
    }
}

void TfrmBlender::FormCreate()
{
    m_state.FOutputDragging = false;
    ClearInputs();
    ClearOutput();
}

// Leaves the output and the message alone and does not blend; callers clear the output themselves.
void TfrmBlender::ClearInputs()
{
    m_state.ClearInputs();
    ShowSlotEmpty(0);
    ShowSlotEmpty(1);
}

void TfrmBlender::ClearOutput()
{
    m_state.ClearOutput();
    ShowSlotEmpty(OutputSlot);
}

// The state is blended first; the message and the output slot are then both refreshed from it, so
// neither keeps anything from an earlier blend when the inputs no longer give an output.
void TfrmBlender::Blend()
{
    m_state.Blend();
    ShowBlendMessage();
    if (m_state.HasOutput())
        ShowSlot(OutputSlot, m_state.OutputHybrid);
    else
        ShowSlotEmpty(OutputSlot);
}

void TfrmBlender::ShowBlendMessage()
{
    m_lblError->setText(DisplayText(Text(m_state.sMessage)));
    m_lblError->setVisible(m_state.fMessageVisible);
}

// Turns the input number into a slot index: input 1 is slot 0.
void TfrmBlender::ShowInput(int n) { ShowSlot(n - 1, m_state.Input(n)); }

// Fills a slot from a record whose HybridID must be a known kind, since it serves as an index
// unchecked here. The accessible texts are copied from the visible labels, so they must be set
// after them, and the repaint comes last.
void TfrmBlender::ShowSlot(int slot, const THybridData &h)
{
    TSlotControls &c = m_slots[slot];
    c.box->setTitle(Text(HybridNames[h.HybridID]) + QLatin1Char(' ') + QString::number(h.CY));
    SetRightAlignedText(c.quantity, Text(QuantityText(h.Quantity, QLocale().decimalPoint().toStdString())),
                        QuantityLabelWidth);
    for (int r = 0; r < AspectCount; ++r) {
        // An aspect of 437 gives a bar 43 pixels wide, as the division drops the remainder, while
        // the label and the screen reader get the full 437. The description below copies the
        // label, so the label's text comes first.
        const std::int32_t aspect = AspectAt(h.Aspects, r);
        SetRightAlignedText(c.aspectLabels[r], Text(AspectNames[r]) + QStringLiteral(": ") + QString::number(aspect),
                            AspectLabelWidth);
        // Out-of-range aspects would overrun the 100-pixel frame or go negative: keep them inside.
        c.valueBars[r]->resize(std::clamp(aspect / 10, 0, 100), c.valueBars[r]->height());
        c.gauges[r]->setAccessibleValue(aspect, AspectScale);
        c.gauges[r]->setAccessibleDescription(c.aspectLabels[r]->text());
    }
    // The 2 taken off centres the 5-pixel dot on its mark. A minimum of 300 puts the dot at x = 30
    // + 82 - 2 = 110, with its middle column at 112, exactly 30 pixels from the bar's start.
    for (int r = 0; r < AspectCount; ++r)
        c.minDots[r]->move(AspectMin(h.HybridID, r) / 10 + BarLeft - 2, c.minDots[r]->y());
    for (int r = 0; r < AspectCount; ++r)
        c.maxDots[r]->move(AspectMax(h.HybridID, r) / 10 + BarLeft - 2, c.maxDots[r]->y());
    c.picture->setPixmap(Picture(PictureList::Hybrids48, h.HybridID, devicePixelRatioF()));
    c.picture->show();
    // The colour table is read one place past the tier, so tier 0 takes entry 1, the same entry an
    // empty slot uses.
    c.shape->setFill(BgrColour(CYTierColours[CYTier(h.CY) + 1]));
    // A filled output has the thick outline. For an input this also removes the highlight that
    // HighlightInput set while the drag was over it.
    c.shape->setPenWidth(slot == OutputSlot ? 3 : 1);
    c.picture->setAccessibleDescription(Text(HybridNames[h.HybridID]));
    DescribeSlot(slot);
    RepaintSlot(slot);
}

// Undoes what ShowSlot put into the controls, without a repaint at once; Qt redraws them when
// control returns to the event loop.
void TfrmBlender::ShowSlotEmpty(int slot)
{
    TSlotControls &c = m_slots[slot];
    c.box->setTitle(QString());
    SetRightAlignedText(c.quantity, QString(), QuantityLabelWidth);
    for (int r = 0; r < AspectCount; ++r)
        SetRightAlignedText(c.aspectLabels[r], Text(AspectNames[r]) + QStringLiteral(": 0"), AspectLabelWidth);
    for (TShapeWidget *bar : c.valueBars)
        bar->resize(0, bar->height());
    for (int r = 0; r < AspectCount; ++r) {
        c.gauges[r]->setAccessibleValue(0, AspectScale);
        c.gauges[r]->setAccessibleDescription(c.aspectLabels[r]->text());
    }
    for (auto *dots : {&c.minDots, &c.maxDots})
        for (TShapeWidget *dot : *dots)
            dot->move(BarLeft - 2, dot->y());
    // An empty output keeps a visible placeholder picture. An empty input hides its picture, which
    // leaves the quantity label as the only place where its context menu opens.
    if (slot == OutputSlot) {
        c.picture->setPixmap(Picture(PictureList::Hybrids48, EmptyOutputPicture, devicePixelRatioF()));
        c.picture->show();
        c.shape->setPenWidth(1);
    } else {
        c.picture->hide();
    }
    c.shape->setFill(BgrColour(CYTierColours[1]));
    c.picture->setAccessibleDescription(EmptySlotText);
    DescribeSlot(slot);
}

// What a screen reader says of the slot: its caption and quantity, as the window shows them.
void TfrmBlender::DescribeSlot(int slot)
{
    const TSlotControls &c = m_slots[slot];
    // A title and quantity "12" give the title followed by ", quantity 12"; with neither, the
    // result is just "empty". Title and quantity label must therefore be up to date before this is
    // called.
    QString description = c.box->title().isEmpty() ? EmptySlotText : c.box->title();
    if (!c.quantity->text().isEmpty())
        description += QStringLiteral(", quantity ") + c.quantity->text();
    c.shape->setAccessibleDescription(description);
    c.quantity->setAccessibleDescription(c.quantity->text());
}

// Paints the changed slot before the handler returns. A repaint of just these controls cannot
// run other events the way processing the whole event queue could.
void TfrmBlender::RepaintSlot(int slot)
{
    const TSlotControls &c = m_slots[slot];
    if (isVisible())
        repaint(QRegion(c.shape->geometry()) + c.box->geometry());
}

void TfrmBlender::btnCloseClick() { close(); }

void TfrmBlender::btnClearClick()
{
    ClearInputs();
    ClearOutput();
    // Clearing does not blend, so nothing else would take away the message of the last blend.
    m_lblError->hide();
}

void TfrmBlender::Clear() { btnClearClick(); }

void TfrmBlender::mnuAdjustQtyClick()
{
    // Copied once, so the prompt, the label and the description all concern the same input even if
    // m_menuSlot changes while the prompt is open.
    const int n = m_menuSlot;
    THybridData &input = m_state.Input(n);
    const std::optional<QString> text = m_prompts.InputQuery(
        QStringLiteral("Adjust quantity"), QStringLiteral("Enter the new quantity"), QString::number(input.Quantity));
    // No text means the prompt was cancelled: nothing changes and no blend takes place.
    if (!text)
        return;
    // The present quantity is passed as the default, to be kept when the text is not a number.
    input.Quantity = StrToIntDef(text->toStdString(), input.Quantity);
    // The typed number as it is, also from a million up.
    SetRightAlignedText(m_slots[n - 1].quantity, QString::number(input.Quantity), QuantityLabelWidth);
    // Blend refreshes only the message and the output slot, so the input's label and description
    // are brought up to date here.
    DescribeSlot(n - 1);
    Blend();
}

void TfrmBlender::HighlightInput(int n)
{
    // At most one input is highlighted; 0 matches neither and clears both.
    m_slots[0].shape->setPenWidth(n == 1 ? 3 : 1);
    m_slots[1].shape->setPenWidth(n == 2 ? 3 : 1);
}

void TfrmBlender::InputDragOver(int n, QDragMoveEvent *event)
{
    // The highlight follows the pointer even when the record is then refused.
    HighlightInput(n);
    if (DroppableHybrid(event->mimeData()))
        AcceptDropAsCopy(event);
    else
        event->ignore();
}

void TfrmBlender::InputDragDrop(int n, QDropEvent *event)
{
    // The record is read and checked again from the drop itself; nothing is remembered from the
    // moves before it.
    const std::optional<THybridData> hybrid = DroppableHybrid(event->mimeData());
    if (!hybrid) {
        event->ignore();
        return;
    }
    AcceptDropAsCopy(event);
    PutIntoInput(n, *hybrid);
}

bool TfrmBlender::PutIntoInput(int n, const THybridData &hybrid)
{
    // Checked before anything is touched, so a refused record leaves the slot, the output and the
    // message as they were. True means that the input took the record, not that the blend gave an
    // output.
    if ((n != 1 && n != 2) || !IsKnownKind(hybrid.HybridID))
        return false;
    m_state.Input(n) = hybrid;
    ShowInput(n);
    Blend();
    return true;
}

// Anything but a valid record of the program's own is refused as it enters.
void TfrmBlender::dragEnterEvent(QDragEnterEvent *event) { event->setAccepted(ReadHybridMimeData(event->mimeData()).has_value()); }

// The bare background: no slot is highlighted there, and a drop there does nothing.
void TfrmBlender::dragMoveEvent(QDragMoveEvent *event)
{
    HighlightInput(0);
    // Only the program's own records: accepting a foreign drag would tell its source that
    // something was taken.
    if (ReadHybridMimeData(event->mimeData()))
        AcceptDropAsCopy(event);
    else
        event->ignore();
}

bool TfrmBlender::eventFilter(QObject *watched, QEvent *event)
{
    const auto found = m_dropRoles.constFind(watched);
    if (found == m_dropRoles.cend())
        return QWidget::eventFilter(watched, event);
    const TDropRole role = *found;
    // The output counts as 0 here, just like a refusing control, so drags over it are turned down
    // by the same branches.
    const int input = role == TDropRole::Input1 ? 1 : role == TDropRole::Input2 ? 2 : 0;
    // The cast holds because SetDropRole, which takes a QWidget, is what fills the table.
    auto *control = static_cast<QWidget *>(watched);

    switch (event->type()) {
    case QEvent::DragEnter:
        // Every control answers for itself: an ignored enter would pass the drag on to the
        // control's parent. The move that always follows the enter gives the real answer for
        // a valid record; anything else is refused here.
        event->setAccepted(ReadHybridMimeData(static_cast<QDragEnterEvent *>(event)->mimeData()).has_value());
        // Returning true ends the handling here, so the control's own handler does not see the
        // event.
        return true;
    case QEvent::DragMove:
        if (input)
            InputDragOver(input, static_cast<QDragMoveEvent *>(event));
        else
            event->ignore();
        return true;
    case QEvent::Drop:
        if (input)
            InputDragDrop(input, static_cast<QDropEvent *>(event));
        else
            event->ignore();
        return true;
    case QEvent::ContextMenu:
        // The slot menu belongs to the picture and the quantity label, not to the shape.
        if (input && control != m_slots[input - 1].shape) {
            // popup returns at once and the choice arrives later through the action, so the slot
            // has to be noted beforehand.
            m_menuSlot = input;
            m_mnuBlender->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // The square around the output's picture starts no drag; its mouse events take the normal
        // path.
        if (role == TDropRole::Output && control != m_slots[OutputSlot].shape)
            return OutputMouseEvent(control, event);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// The output's picture and quantity label start a drag of the output once the pressed mouse moves.
bool TfrmBlender::OutputMouseEvent(QWidget *control, QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A press only arms the drag. The position is relative to the control, as are those of the
        // moves it is compared with.
        m_outputPressed = true;
        m_outputPressPos = mouse->position().toPoint();
        return true;
    case QEvent::MouseMove:
        if (!m_outputPressed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        // The distance is the sum of both directions: with a threshold of 10, a move of 3 across
        // and 4 down gives 7 and is swallowed without starting a drag.
        if ((mouse->position().toPoint() - m_outputPressPos).manhattanLength() < QApplication::startDragDistance())
            return true;
        // Disarmed before the drag starts, since running it can process events; a further move
        // needs a new press to start another.
        m_outputPressed = false;
        StartOutputDrag(control);
        return true;
    case QEvent::MouseButtonRelease:
        m_outputPressed = false;
        return false;
    default:
        return false;
    }
}

void TfrmBlender::StartOutputDrag(QWidget *source)
{
    // The pointer becomes null if the drag object is deleted while the runner is at work, and the
    // cleanup at the end depends on that. The mime data set next belongs to the drag.
    QPointer<QDrag> drag = new QDrag(source);
    drag->setMimeData(NewHybridMimeData(m_state.OutputHybrid, DragOrigin::BlenderOutput));
    const QPixmap picture = m_slots[OutputSlot].picture->pixmap();
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        // The hot spot is given in device-independent pixels: a pixmap 96 pixels wide at a ratio
        // of 2 measures 48, so the pointer holds it at 24, its middle.
        const QSizeF size = picture.deviceIndependentSize();
        drag->setHotSpot(QPoint(qRound(size.width() / 2), qRound(size.height() / 2)));
    }
    // Set only for the length of the runner's call, so code that runs during the drag can tell
    // from the state that the output is its source.
    m_state.FOutputDragging = true;
    m_dragRunner(*drag);
    // Dropped or cancelled, the drag is over once the runner returns.
    m_state.FOutputDragging = false;
    if (drag)
        drag->deleteLater();
}

void TfrmBlender::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Repeats the background picture over the whole client area; the child controls are painted on
    // top of it.
    p.drawTiledPixmap(rect(), BackgroundPicture());
}

} // namespace qrn
