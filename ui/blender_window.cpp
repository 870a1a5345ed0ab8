/*
 * Runs a tool window where hybrids dropped on two input slots are combined into an output that can
 * be dragged away. An event filter looks up the role of each registered control in m_dropRoles and
 * turns drops, context menus and mouse moves into slot actions. The records live in m_state: a
 * drop or a new quantity changes an input there, Blend() recomputes the result, and ShowSlot() or
 * ShowSlotEmpty() carries it to the controls in m_slots. Slots are indexed 0 and 1 for the inputs
 * and 2 for the output, while parameters called n count the inputs from 1.
 */
#include "ui/blender_window.h"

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
#include "ui/blender_shape.h"
#include "ui/hybrid_mime.h"
#include "ui/prompts.h"

namespace qrn {

const QString BlenderInstructionText = QStringLiteral("Drag hybrids to the inputs on the left.\r\n"
                                                      "\r\n"
                                                      "If you want to keep the output, \r\n"
                                                      "drag it into your hybrids list.");

namespace {

constexpr int OutputSlot = 2;
constexpr int ClientWidth = 624;
constexpr int ClientHeight = 360;
// One pixel right of the gauge frame's left edge at 81, so a bar starts just inside the frame's
// outline.
constexpr int BarLeft = 82;
constexpr int DotSize = 5;
constexpr int EmptyOutputPicture = 9;
constexpr int ClosePicture = 16;

// Per slot: shape, picture, quantity label, group box (left, top; sizes are common).
struct TSlotPlace {
    QPoint shape, picture, quantity, box;
    const char *suffix;
    std::array<const char *, AspectCount> frameNames;
};
// Indexed like m_slots: the two inputs, then the output at OutputSlot.
constexpr std::array<TSlotPlace, 3> SlotPlaces = {{
    {{16, 96}, {24, 104}, {44, 144}, {96, 16}, "1", {"Shape27", "Shape26", "Shape25", "Shape24", "Shape23"}},
    {{16, 208}, {24, 216}, {44, 256}, {96, 200}, "2", {"Shape7", "Shape6", "Shape3", "Shape2", "Shape1"}},
    {{336, 152}, {344, 160}, {364, 199}, {416, 104}, "Out", {"Shape50", "Shape49", "Shape48", "Shape47", "Shape46"}},
}};

QString Name(const char *prefix, const char *suffix) { return QLatin1String(prefix) + QLatin1String(suffix); }

// The arrow is a symbol font's right arrow; without that font, the nearest arrow that renders.
QString ArrowText(QFont &font)
{
    font.setPixelSize(27);
    font.setBold(true);
    const QString symbolFamily = QStringLiteral("Wingdings");
    // Must come before the family lookup, so that a family loaded here is found too.
    LoadBundledFonts();
    if (QFontDatabase::hasFamily(symbolFamily)) {
        QFont symbol = font;
        symbol.setFamily(symbolFamily);
        const QRawFont raw = QRawFont::fromFont(symbol);
        // Font matching silently substitutes another family, so the family really loaded is
        // compared by name. In an ordinary font 0xE8 is the letter è, which would show in place of
        // the arrow.
        if (raw.familyName() == symbolFamily && raw.supportsCharacter(QChar(0xE8))) {
            font = symbol;
            return QString(QChar(0xE8));
        }
    }
    const QChar heavyArrow(0x2794);
    // Here the caller's font keeps its family. The last fallback is returned without testing
    // whether the font has it.
    return QFontMetrics(font).inFont(heavyArrow) ? QString(heavyArrow) : QString(QChar(0x2192));
}

constexpr int AspectLabelWidth = 57;
constexpr int QuantityLabelWidth = 32;

// A right-aligned label keeps its right edge and grows to the left when its text is wider than
// the layout allows, so a long quantity or a wide substitute font is never cut off.
void SetRightAlignedText(QLabel *label, const QString &text, int layoutWidth)
{
    // The right edge is read from the current geometry and put back unchanged, so repeated calls
    // do not drift. A quantity label at x 44 and 32 wide has its edge at 76; text 40 pixels wide
    // makes it 41 wide at x 35, and a short text later brings it back to x 44.
    const int right = label->x() + label->width();
    const int width = std::max(layoutWidth, label->fontMetrics().horizontalAdvance(text) + 1);
    label->setGeometry(right - width, label->y(), width, label->height());
    label->setText(text);
}

// A string_view need not end in a null character, so the length is passed along.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A record the slots can show: a kind with a name, bounds and picture.
std::optional<THybridData> DroppableHybrid(const QMimeData *mime)
{
    const std::optional<THybridDrag> drag = ReadHybridMimeData(mime);
    // The kind is checked here because ShowSlot() uses HybridID as an index into the names and to
    // look up bounds and picture.
    if (!drag || !IsKnownKind(drag->hybrid.HybridID))
        return std::nullopt;
    return drag->hybrid;
}

} // namespace

TfrmBlender::TfrmBlender(TUserPrompts &prompts, QWidget *mainWindow, TSettingsStore *settings)
    : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint), m_prompts(prompts)
{
    setObjectName(QStringLiteral("frmBlender"));
    setWindowTitle(QStringLiteral("Hybrid Blender"));
    setWindowIcon(ApplicationIcon());
    setFixedSize(ClientWidth, ClientHeight);
    // Set before BuildLayout(), because the arrow's font is derived from the window's font there.
    setFont(TahomaFont(true));
    setAcceptDrops(true);
    // exec() returns when the drag has ended, and StartOutputDrag() relies on that.
    m_dragRunner = [](QDrag &drag) { drag.exec(Qt::CopyAction); };
    BuildLayout();
    // Writes to the slot controls, so BuildLayout() must have created them.
    FormCreate();
    // Without a settings store m_persist stays null and nothing is restored or stored.
    if (settings)
        m_persist = std::make_unique<TFormPersist>(this, *settings, QStringLiteral("frmBlender"), TPersistKind::ToolWindow);
}

TfrmBlender::~TfrmBlender()
{
    if (m_persist)
        m_persist->StoreIfNeeded();
}

// Also serves a window that is already open but covered: show() changes nothing then, and the
// raise and activation bring it forward.
void TfrmBlender::ShowAndRaise()
{
    // A blender the user minimised has no task-bar button to come back from.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// A replacement runner must not return before the drag is over, since FOutputDragging is cleared
// right after it.
void TfrmBlender::SetDragRunner(TDragRunner runner) { m_dragRunner = std::move(runner); }

// All three steps are needed: without setAcceptDrops the drag events go to a parent instead,
// without the filter eventFilter() never sees them, and without the map entry it passes them by.
void TfrmBlender::SetDropRole(QWidget *control, TDropRole role)
{
    control->setAcceptDrops(true);
    control->installEventFilter(this);
    m_dropRoles.insert(control, role);
}

// Creates the controls of one slot and hands back plain pointers; the window or the group box owns
// them as their Qt parent. Siblings created later lie on top, so the order of creation matters.
TfrmBlender::TSlotControls TfrmBlender::BuildSlot(int slot)
{
    const TSlotPlace &place = SlotPlaces[slot];
    TSlotControls c;
    c.shape = new TShapeWidget(TShapeWidget::Kind::RoundSquare, this);
    c.shape->setObjectName(slot == OutputSlot ? QStringLiteral("shpOutput") : Name("shpInput", place.suffix));
    c.shape->setGeometry(QRect(place.shape, QSize(65, 65)));

    c.picture = new QLabel(this);
    c.picture->setObjectName(slot == OutputSlot ? QStringLiteral("imgOutput") : Name("imgInput", place.suffix));
    c.picture->setGeometry(QRect(place.picture, QSize(48, 48)));
    c.picture->setAlignment(Qt::AlignCenter);

    c.quantity = new QLabel(this);
    c.quantity->setObjectName(Name("QtyLabel", place.suffix));
    c.quantity->setGeometry(QRect(place.quantity, QSize(QuantityLabelWidth, 16)));
    c.quantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    c.box = new QGroupBox(this);
    c.box->setObjectName(Name("gbxInput", place.suffix));
    // The suffix alone would name the output's box gbxInputOut.
    if (slot == OutputSlot)
        c.box->setObjectName(QStringLiteral("gbxOutput"));
    c.box->setGeometry(QRect(place.box, QSize(193, 145)));
    for (int r = 0; r < AspectCount; ++r) {
        const QByteArray aspect(AspectNames[r].data(), static_cast<qsizetype>(AspectNames[r].size()));
        auto named = [&](QWidget *w, const char *role) {
            w->setObjectName(QLatin1String(aspect) + QLatin1String(role) + QLatin1String(place.suffix));
        };
        QLabel *label = new QLabel(c.box);
        named(label, "Label");
        // Rows are 22 pixels apart: row 0 has its label at y 24, row 4 at y 112. The label ends at
        // x 73, short of the frame at 81.
        label->setGeometry(16, 24 + 22 * r, AspectLabelWidth, 16);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        c.aspectLabels[r] = label;

        // Frame, bar and dots are created in this order so that the bar covers the frame's fill
        // and the dots stay visible on the bar. The frame is not kept in the slot because nothing
        // changes it later.
        auto *frame = new TShapeWidget(TShapeWidget::Kind::Rectangle, c.box);
        frame->setObjectName(QLatin1String(place.frameNames[r]));
        frame->setGeometry(81, 20 + 22 * r, 100, 19);

        auto *bar = new TShapeWidget(TShapeWidget::Kind::Rectangle, c.box);
        named(bar, "Value");
        // With the default outline of 1, a bar one or two pixels wide would be all outline and no
        // grey.
        bar->setPenWidth(0);
        bar->setFill(QColor(0xC0, 0xC0, 0xC0));
        bar->setGeometry(BarLeft, 21 + 22 * r, 0, 18);
        c.valueBars[r] = bar;

        for (auto [dots, role] : {std::pair{&c.minDots, "MinDot"}, std::pair{&c.maxDots, "MaxDot"}}) {
            auto *dot = new TShapeWidget(TShapeWidget::Kind::Circle, c.box);
            named(dot, role);
            dot->setFill(Qt::black);
            // Starts two pixels left of the bar's origin, so the middle pixel of the 5-pixel dot
            // falls on the zero mark. ShowSlot() and ShowSlotEmpty() use the same offset.
            dot->setGeometry(BarLeft - 2, 34 + 22 * r, DotSize, DotSize);
            (*dots)[r] = dot;
        }
    }

    const TDropRole role = slot == OutputSlot ? TDropRole::Output : slot == 0 ? TDropRole::Input1 : TDropRole::Input2;
    // The three controls overlap, so they share one role and a drop counts for the slot whichever
    // of them it hits.
    for (QWidget *w : {static_cast<QWidget *>(c.shape), static_cast<QWidget *>(c.picture),
                       static_cast<QWidget *>(c.quantity)})
        SetDropRole(w, role);
    // The labels, frames, bars and dots inside do not accept drops themselves, so a drag over them
    // arrives at the box and is refused there.
    SetDropRole(c.box, TDropRole::Refuse);
    return c;
}

void TfrmBlender::BuildLayout()
{
    // Created in the layout's order, which is also the stacking order: each quantity label lies
    // over its picture, and the bars over the rims of the input shapes.
    m_slots[0] = BuildSlot(0);
    // The styles draw a group box title in Text or WindowText; the box's labels keep the default.
    QPalette navy;
    navy.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    navy.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
    m_slots[0].box->setPalette(navy);
    QPalette plain;
    // Children inherit the box's navy palette, so the labels are given the window's own colours
    // back.
    plain.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    plain.setColor(QPalette::Text, palette().color(QPalette::Text));
    for (QLabel *label : m_slots[0].aspectLabels)
        label->setPalette(plain);
    m_slots[1] = BuildSlot(1);

    auto bar = [this](const char *name, QRect place) {
        auto *shape = new TShapeWidget(TShapeWidget::Kind::Rectangle, this);
        shape->setObjectName(QLatin1String(name));
        shape->setGeometry(place);
        // As wide as the strip is thick, so the outline leaves no interior and the strip is
        // painted solid in the pen colour.
        shape->setPenWidth(5);
        SetDropRole(shape, TDropRole::Refuse);
    };
    // Covers y 159 to 210, overlapping the first input shape, which ends at 160, and the second,
    // which starts at 208, so no gap shows.
    bar("Shape45", QRect(46, 159, 5, 52));
    bar("Shape44", QRect(44, 180, 265, 5));

    auto *arrow = new QLabel(this);
    arrow->setObjectName(QStringLiteral("Label19"));
    arrow->setGeometry(296, 168, 30, 30);
    QFont arrowFont = font();
    // ArrowText() may change arrowFont to the symbol family, so the font is applied after the
    // call; the character and the font belong together.
    arrow->setText(ArrowText(arrowFont));
    arrow->setFont(arrowFont);
    SetDropRole(arrow, TDropRole::Refuse);

    m_slots[OutputSlot] = BuildSlot(OutputSlot);

    auto *instructions = new QLabel(DisplayText(BlenderInstructionText), this);
    instructions->setObjectName(QStringLiteral("Label2"));
    instructions->setGeometry(344, 16, 247, 64);
    instructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetDropRole(instructions, TDropRole::Refuse);

    m_lblError = new QLabel(this);
    m_lblError->setObjectName(QStringLiteral("lblError"));
    m_lblError->setGeometry(344, 264, 177, 32);
    m_lblError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblError->hide();
    SetDropRole(m_lblError, TDropRole::Refuse);

    auto button = [this](const char *name, const QString &caption, QRect place) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setGeometry(place);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        // This affects drags alone: eventFilter() lets a button's mouse events through, so clicks
        // still work.
        SetDropRole(b, TDropRole::Refuse);
        return b;
    };
    m_btnClear = button("btnClear", QStringLiteral("Clear"), QRect(440, 318, 75, 29));
    m_btnClose = button("btnClose", QStringLiteral(" Close"), QRect(528, 318, 75, 29));
    m_btnClose->setIcon(QIcon(Picture(PictureList::Main, ClosePicture, devicePixelRatioF())));
    connect(m_btnClear, &QToolButton::clicked, this, &TfrmBlender::btnClearClick);
    connect(m_btnClose, &QToolButton::clicked, this, &QWidget::close);

    m_mnuBlender = new QMenu(this);
    m_mnuBlender->setObjectName(QStringLiteral("mnuBlender"));
    m_mnuAdjustQty = m_mnuBlender->addAction(QStringLiteral("Adjust quantity"));
    m_mnuAdjustQty->setObjectName(QStringLiteral("mnuAdjustQty"));
    connect(m_mnuAdjustQty, &QAction::triggered, this, &TfrmBlender::mnuAdjustQtyClick);
}

void TfrmBlender::FormCreate()
{
    // Cleared first, so the window starts with no drag marked as running.
    m_state.FOutputDragging = false;
    ClearInputs();
    ClearOutput();
}

// Leaves the output alone. Both callers follow with ClearOutput(), so that no old result stays
// beside empty inputs.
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

// To be called after every change to an input. It redraws the message and the output slot but not
// the inputs, which the caller must have shown already.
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

// n is 1 or 2, the numbering of m_state.Input(), and is turned into a slot index here.
void TfrmBlender::ShowInput(int n) { ShowSlot(n - 1, m_state.Input(n)); }

// h.HybridID must be a known kind, as it is used to look up names, bounds and picture. Dropped
// records are checked by DroppableHybrid() before they get here.
void TfrmBlender::ShowSlot(int slot, const THybridData &h)
{
    TSlotControls &c = m_slots[slot];
    c.box->setTitle(Text(HybridNames[h.HybridID]) + QLatin1Char(' ') + QString::number(h.CY));
    SetRightAlignedText(c.quantity, Text(QuantityText(h.Quantity, QLocale().decimalPoint().toStdString())),
                        QuantityLabelWidth);
    for (int r = 0; r < AspectCount; ++r) {
        const std::int32_t aspect = AspectAt(h.Aspects, r);
        SetRightAlignedText(c.aspectLabels[r], Text(AspectNames[r]) + QStringLiteral(": ") + QString::number(aspect),
                            AspectLabelWidth);
        // Out-of-range aspects would overrun the 100-pixel frame or go negative: keep them inside.
        c.valueBars[r]->resize(std::clamp(aspect / 10, 0, 100), c.valueBars[r]->height());
    }
    for (int r = 0; r < AspectCount; ++r)
        c.minDots[r]->move(AspectMin(h.HybridID, r) / 10 + BarLeft - 2, c.minDots[r]->y());
    for (int r = 0; r < AspectCount; ++r)
        c.maxDots[r]->move(AspectMax(h.HybridID, r) / 10 + BarLeft - 2, c.maxDots[r]->y());
    c.picture->setPixmap(Picture(PictureList::Hybrids48, h.HybridID, devicePixelRatioF()));
    c.picture->show();
    // The table is shifted by one, so tier 0 uses entry 1, the same colour ShowSlotEmpty() gives
    // an empty slot.
    c.shape->setFill(BgrColour(CYTierColours[CYTier(h.CY) + 1]));
    // For an input this also removes the thick outline that hovering with the drag put there.
    c.shape->setPenWidth(slot == OutputSlot ? 3 : 1);
    RepaintSlot(slot);
}

void TfrmBlender::ShowSlotEmpty(int slot)
{
    TSlotControls &c = m_slots[slot];
    c.box->setTitle(QString());
    SetRightAlignedText(c.quantity, QString(), QuantityLabelWidth);
    for (int r = 0; r < AspectCount; ++r)
        SetRightAlignedText(c.aspectLabels[r], Text(AspectNames[r]) + QStringLiteral(": 0"), AspectLabelWidth);
    for (TShapeWidget *bar : c.valueBars)
        bar->resize(0, bar->height());
    for (auto *dots : {&c.minDots, &c.maxDots})
        for (TShapeWidget *dot : *dots)
            dot->move(BarLeft - 2, dot->y());
    // An empty output keeps a placeholder picture, while an empty input hides its picture. The
    // shape underneath has the same role, so it then takes the drops aimed at the picture's place.
    if (slot == OutputSlot) {
        c.picture->setPixmap(Picture(PictureList::Hybrids48, EmptyOutputPicture, devicePixelRatioF()));
        c.picture->show();
        c.shape->setPenWidth(1);
    } else {
        c.picture->hide();
    }
    c.shape->setFill(BgrColour(CYTierColours[1]));
}

// Paints the changed slot before the handler returns. A repaint of just these controls cannot
// run other events the way processing the whole event queue could.
void TfrmBlender::RepaintSlot(int slot)
{
    const TSlotControls &c = m_slots[slot];
    // The shape's rectangle also takes in the picture and the quantity label at its normal size,
    // so two rectangles are enough.
    if (isVisible())
        repaint(QRegion(c.shape->geometry()) + c.box->geometry());
}

void TfrmBlender::btnClearClick()
{
    ClearInputs();
    ClearOutput();
    // Neither clearing call touches the message label, so a message from the last blend would
    // otherwise stay.
    m_lblError->hide();
}

void TfrmBlender::mnuAdjustQtyClick()
{
    // Set by eventFilter() when it opened the menu; it is 1 or 2.
    const int n = m_menuSlot;
    THybridData &input = m_state.Input(n);
    const std::optional<QString> text = m_prompts.InputQuery(
        QStringLiteral("Adjust quantity"), QStringLiteral("Enter the new quantity"), QString::number(input.Quantity));
    // A cancelled prompt changes nothing and starts no blend.
    if (!text)
        return;
    // The old quantity is passed as the default for text that is not an integer.
    input.Quantity = StrToIntDef(text->toStdString(), input.Quantity);
    // The typed number as it is, also from a million up.
    SetRightAlignedText(m_slots[n - 1].quantity, QString::number(input.Quantity), QuantityLabelWidth);
    Blend();
}

// Sets both outlines on each call, so moving from one input to the other also clears the first.
// Any n other than 1 or 2, such as 0, clears both.
void TfrmBlender::HighlightInput(int n)
{
    m_slots[0].shape->setPenWidth(n == 1 ? 3 : 1);
    m_slots[1].shape->setPenWidth(n == 2 ? 3 : 1);
}

void TfrmBlender::InputDragOver(int n, QDragMoveEvent *event)
{
    HighlightInput(n);
    if (DroppableHybrid(event->mimeData()))
        AcceptDropAsCopy(event);
    else
        event->ignore();
}

void TfrmBlender::InputDragDrop(int n, QDropEvent *event)
{
    // The record is read and checked again at the drop, without relying on the answer given to the
    // last move.
    const std::optional<THybridData> hybrid = DroppableHybrid(event->mimeData());
    if (!hybrid) {
        event->ignore();
        return;
    }
    AcceptDropAsCopy(event);
    // Replaces whatever the input held. The input is then shown before Blend(), so both the new
    // input and the result are drawn.
    m_state.Input(n) = *hybrid;
    ShowInput(n);
    Blend();
}

// Qt sends moves to a widget after it has accepted the enter, so this accepts everything and
// leaves the decision to dragMoveEvent().
void TfrmBlender::dragEnterEvent(QDragEnterEvent *event) { event->accept(); }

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

// Returning true ends the event here; otherwise it goes on to the control as usual.
bool TfrmBlender::eventFilter(QObject *watched, QEvent *event)
{
    const auto found = m_dropRoles.constFind(watched);
    if (found == m_dropRoles.cend())
        return QWidget::eventFilter(watched, event);
    const TDropRole role = *found;
    // 0 means the control belongs to no input. The output slot falls under it too, so drops on the
    // output are refused.
    const int input = role == TDropRole::Input1 ? 1 : role == TDropRole::Input2 ? 2 : 0;
    // The cast holds because SetDropRole() alone fills the map, and it takes widgets.
    auto *control = static_cast<QWidget *>(watched);

    switch (event->type()) {
    case QEvent::DragEnter:
        // Every control answers for itself: an ignored enter would pass the drag on to the
        // control's parent. The move that always follows the enter gives the real answer.
        event->accept();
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
            // Stored before the menu opens, because popup() returns at once and the action arrives
            // later without saying which slot it was for.
            m_menuSlot = input;
            m_mnuBlender->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // The output's shape is left out, so a press on its rim starts no drag.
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
        m_outputPressed = true;
        m_outputPressPos = mouse->position().toPoint();
        return true;
    case QEvent::MouseMove:
        if (!m_outputPressed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        // Tells a click from a drag by the sum of both distances. With a start distance of 10, a
        // move of 6 across and 3 down does nothing yet, while 6 and 4 starts the drag.
        if ((mouse->position().toPoint() - m_outputPressPos).manhattanLength() < QApplication::startDragDistance())
            return true;
        // Cleared before the drag starts, since the drag can swallow the button release; a flag
        // left set could start a second drag at a later move.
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
    // The guarded pointer becomes null if the drag object is destroyed while the runner is at
    // work.
    QPointer<QDrag> drag = new QDrag(source);
    // The drag takes ownership of the mime data.
    drag->setMimeData(NewHybridMimeData(m_state.OutputHybrid, DragOrigin::BlenderOutput));
    const QPixmap picture = m_slots[OutputSlot].picture->pixmap();
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        // Logical size, not pixels: a 96-pixel picture at ratio 2 counts as 48, which puts the hot
        // spot at 24, 24, its centre.
        const QSizeF size = picture.deviceIndependentSize();
        drag->setHotSpot(QPoint(qRound(size.width() / 2), qRound(size.height() / 2)));
    }
    m_state.FOutputDragging = true;
    m_dragRunner(*drag);
    // Dropped or cancelled, the drag is over once the runner returns.
    m_state.FOutputDragging = false;
    // A runner that never calls exec() leaves the object to be freed here. Where Qt has already
    // scheduled the deletion, a second request does no harm.
    if (drag)
        drag->deleteLater();
}

void TfrmBlender::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawTiledPixmap(rect(), BackgroundPicture());
}

} // namespace qrn
