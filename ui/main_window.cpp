/*
 * Builds the main window and ties its controls to the document, the undo history and the file
 * commands. A click or menu choice goes to the history or the file commands, which change the
 * document; the document then reports back through callbacks that refresh the grid and the file
 * panel. Text typed into the grid takes the same way through the history, so it can be undone.
 * Construction order matters: the grid comes before the buttons, and the controls before the
 * callbacks and actions that use them. Closing ends an open edit, asks the close question and only
 * then hides the blender.
 */
#include "ui/main_window.h"

#include "ui/blender_window.h"
#include "ui/file_commands.h"
#include "ui/look.h"
#include "ui/window_placement.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include "assets/pictures.h"
#include "ui/file_commands.h"
#include "ui/file_drop.h"
#include "ui/hybrid_grid.h"
#include "ui/prompts.h"
#include "ui/start_up.h"
#include "ui/undo_commands.h"
#include "ui/hybrid_grid_model.h"

namespace qrn {

namespace {

// The design's frame is a Windows one: 8-pixel borders and a 31-pixel caption. Its outer width
// of exactly 568 and outer height of at least 520 are therefore a client width of 552 and a
// client height of at least 481; Qt constrains the client area, the window manager adds its own
// frame around it.
constexpr int ClientWidth = 552;
constexpr int DesignClientHeight = 552;
// 520 less the caption and the bottom border gives 481, which is 71 less than the design height.
constexpr int MinClientHeight = 520 - 31 - 8;

// The places are client coordinates at DesignClientHeight. The grid ends at y = 16 + 441 = 457, 7
// pixels above the group boxes; PlaceControls() keeps that gap at other heights.
constexpr QRect GridPlace{16, 16, 521, 441};
constexpr QRect HybridsBoxPlace{16, 464, 177, 59};
constexpr QRect FileBoxPlace{196, 464, 201, 59};
constexpr QRect UtilsBoxPlace{400, 464, 105, 59};
constexpr QRect HelpPlace{510, 465, 29, 29};
constexpr QRect ExitPlace{510, 497, 29, 29};
constexpr int StatusBarHeight = 19;
constexpr int VersionPanelWidth = 40;

constexpr QSize ButtonPictureSize{16, 16};
constexpr int MenuPictureSize = 20;

// imlMain pictures of the buttons and the source menu.
enum MainPicture {
    // The values are indexes into the main picture list, so they must follow the order of its
    // pictures.
    picAdd = 0,
    picRemove = 1,
    // The two source pictures must stay next to each other in this order: mnuSourceClick()
    // subtracts picSpawned to get the source number.
    picSpawned = 2,
    picBlended = 3,
    picExport = 9,
    picImport = 11,
    picBlender = 15,
    picExit = 16,
    picClear = 17,
    picLoad = 18,
    picSave = 19,
    picSaveAs = 20,
    picHelp = 22,
};

const QString HelpText = QStringLiteral("Quorrin Hybrids v1.0\r"
                                        "\r"
                                        "Simple app to manage my hybrids and testing blending.\r"
                                        "The CY Calculator uses estimated aspect constraints so may\r"
                                        "be out by 1 from time to time.\r");

const QString RemoveNothingText = QStringLiteral("Please select at least one Hybrid to remove");

// Menu items show the kind pictures at their own 20 x 20 size.
class TMenuPictureStyle final : public QProxyStyle {
public:
    // Menus take their icon size from PM_SmallIconSize; other metrics pass through to the base
    // style.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_SmallIconSize)
            return MenuPictureSize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// A picture button that drops a menu down draws no menu arrow: it looks like its neighbours.
class TNoMenuArrowStyle final : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control == CC_ToolButton) {
            if (const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option)) {
                // The option is const and belongs to the caller, so the flag is cleared in a copy.
                // The button keeps its menu; only the drawing is told there is none.
                QStyleOptionToolButton plain = *button;
                plain.features &= ~QStyleOptionToolButton::HasMenu;
                QProxyStyle::drawComplexControl(control, &plain, painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

// A style that belongs to the widget it shapes, and goes with it.
void GiveStyle(QWidget *widget, QStyle *style)
{
    // The style factory returns null for a style name it does not know; the widget then keeps the
    // style it has.
    if (!style)
        return;
    widget->setStyle(style);
    // setStyle() does not take ownership, so without a parent the style would leak.
    style->setParent(widget);
}

QGroupBox *GroupBox(QWidget *parent, const char *name, const QString &caption, const QFont &font)
{
    auto *box = new QGroupBox(caption, parent);
    // An etched frame with the caption on its line and nothing filled inside.
    GiveStyle(box, QStyleFactory::create(QStringLiteral("Windows")));
    box->setObjectName(QLatin1String(name));
    // Children inherit the window's font unless given their own; the buttons inside the box take
    // this one from it.
    box->setFont(font);
    // The window's background shows through.
    box->setAutoFillBackground(false);
    return box;
}

} // namespace

// The history and the file commands hold references to the document, so it is created before them
// and destroyed after them.
TfrmQRNMain::TfrmQRNMain(TUserPrompts &prompts, TSettingsStore *settings, QWidget *parent)
    : QWidget(parent), m_prompts(prompts), m_document(std::make_shared<THybridList>()),
      m_history(std::make_unique<THybridHistory>(*m_document)),
      m_fileCommands(std::make_unique<TFileCommands>(*m_document, prompts))
{
    // Set before a file command can run, so that imports, loads and saves reach the undo history.
    m_fileCommands->SetHistory(m_history.get());
    setObjectName(QStringLiteral("frmQRNMain"));
    setWindowTitle(ApplicationTitle());
    setWindowIcon(ApplicationIcon());
    setFont(TahomaFont(true));

    CreateControls();
    // The callbacks use the file panel and the grid, so they are set only after CreateControls().
    m_document->OnFilePanelChanged = [this](const std::string &text) {
        m_filePanel->setText(QString::fromStdString(text));
    };
    m_document->OnListChanged = [this] { RefreshHybridGrid(); };
    m_document->OnEntryChanged = [this](std::size_t entry) { m_grid->RefreshEntry(entry); };
    // Typed text goes through the history instead of straight to the document, so an accepted
    // change is recorded for undo. The returned value tells the grid's model whether the text was
    // accepted.
    m_grid->gridModel()->SetEditRule([this](std::size_t entry, int column, std::string_view text) {
        return m_history->Edit(entry, column, text);
    });
    CreateActions();

    resize(ClientWidth, DesignClientHeight);
    setMinimumHeight(MinClientHeight);
    // The available geometry leaves out task bars and panels. With no screen the window keeps its
    // size and its position is left to the system.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    // A hidden window gets its resize event only when shown, so the controls are placed here by
    // hand.
    PlaceControls();

    FormCreate();
    AcceptFileDrops(*this, [this](const QString &path) { m_fileCommands->OpenFileFromOutside(path); });
    // Captured after the designed placement, so a missing section leaves the window centred.
    if (settings)
        m_persist = std::make_unique<TFormPersist>(this, *settings, QStringLiteral("frmQRNMain"), TPersistKind::MainWindow);
}

TfrmQRNMain::~TfrmQRNMain()
{
    // The widgets are torn down after this; the document, kept alive by the grid, no longer
    // reports to a window that is going.
    m_document->OnListChanged = nullptr;
    // These callbacks capture this window, and the grid's share of the document can outlive its
    // members.
    m_document->OnEntryChanged = nullptr;
    m_document->OnFilePanelChanged = nullptr;
    // The rule calls m_history, which is destroyed before the child widgets. An edit that ends
    // while the grid is torn down must not reach it.
    m_grid->gridModel()->SetEditRule(nullptr);
    // Stores the placement while the window is still whole; m_persist is set only when the
    // constructor was given a settings store.
    if (m_persist)
        m_persist->StoreIfNeeded();
}

void TfrmQRNMain::CreateControls()
{
    const QFont regular = TahomaFont(false);

    // Created first, because AddButton() connects each button to the grid. The grid shares
    // ownership of the document.
    m_grid = new THybridGrid(m_document, this);

    m_boxHybrids = GroupBox(this, "ElGroupBox1", QStringLiteral("Hybrids"), regular);
    // Has no click handler: the menu attached further down does the work.
    m_btnAdd = AddButton(m_boxHybrids, "btnAdd", picAdd, QStringLiteral("Add..."), {}, nullptr);
    m_btnAdd->setGeometry(14, 21, 75, 29);
    AddButton(m_boxHybrids, "btnRemove", picRemove, {}, QStringLiteral("Remove selected hybrid"),
              &TfrmQRNMain::btnRemoveClick)
        ->setGeometry(98, 21, 29, 29);
    AddButton(m_boxHybrids, "btnClear", picClear, {}, QStringLiteral("Clear all hybrids"), &TfrmQRNMain::btnClearClick)
        ->setGeometry(136, 21, 29, 29);

    m_boxFile = GroupBox(this, "ElGroupBox2", QStringLiteral("File"), regular);
    AddButton(m_boxFile, "btnLoad", picLoad, {}, QStringLiteral("Load all hybrids from file"), &TfrmQRNMain::btnLoadClick)
        ->setGeometry(14, 21, 29, 29);
    QToolButton *import =
        AddButton(m_boxFile, "cmdImport", picImport, {}, QStringLiteral("Import additional hybrids from File"), nullptr);
    import->setGeometry(50, 21, 29, 29);
    import->setEnabled(false);
    AddButton(m_boxFile, "btnSave", picSave, {}, QStringLiteral("Save current hybrids file"), &TfrmQRNMain::btnSaveClick)
        ->setGeometry(88, 21, 29, 29);
    AddButton(m_boxFile, "btnSaveAs", picSaveAs, {}, QStringLiteral("Save to new hybrids file"),
              &TfrmQRNMain::btnSaveAsClick)
        ->setGeometry(124, 21, 29, 29);
    AddButton(m_boxFile, "btnExport", picExport, {}, QStringLiteral("Export hybrids to CSV"), &TfrmQRNMain::btnExportClick)
        ->setGeometry(160, 21, 29, 29);

    m_boxUtils = GroupBox(this, "ElGroupBox3", QStringLiteral("Utils"), regular);
    AddButton(m_boxUtils, "btnBlender", picBlender, QStringLiteral("Blend"), {}, &TfrmQRNMain::btnBlenderClick)
        ->setGeometry(14, 21, 75, 29);

    // These two sit directly on the window, so PlaceControls() moves them one by one and they need
    // the regular font set. Buttons in a group box move with the box and inherit its font.
    m_btnHelp = AddButton(this, "btnHelp", picHelp, {}, {}, &TfrmQRNMain::btnHelpClick);
    m_btnHelp->setFont(regular);
    m_btnExit = AddButton(this, "btnExit", picExit, {}, {}, &TfrmQRNMain::btnExitClick);
    m_btnExit->setFont(regular);

    // A plain QWidget has no built-in place for a status bar, so it is an ordinary child that
    // PlaceControls() keeps at the bottom edge.
    m_stbMain = new QStatusBar(this);
    m_stbMain->setObjectName(QStringLiteral("stbMain"));
    m_stbMain->setFont(regular);
    // Without its own fill the tiled background of the window would show through.
    m_stbMain->setAutoFillBackground(true);
    auto *version = new QLabel(QStringLiteral("v1.00"), m_stbMain);
    version->setObjectName(QStringLiteral("stbMainVersion"));
    version->setFixedWidth(VersionPanelWidth);
    m_filePanel = new QLabel(m_stbMain);
    m_filePanel->setObjectName(QStringLiteral("stbMainFile"));
    for (QLabel *panel : {version, m_filePanel})
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_stbMain->addWidget(version);
    // The stretch of 1 gives the file panel all the width the fixed version panel leaves.
    m_stbMain->addWidget(m_filePanel, 1);

    m_mnuHybrids = new QMenu(this);
    m_mnuHybrids->setObjectName(QStringLiteral("mnuHybrids"));
    GiveStyle(m_mnuHybrids, new TMenuPictureStyle);
    connect(m_mnuHybrids, &QMenu::triggered, this, &TfrmQRNMain::mnuHybridsOnClick);
    // Ends an open edit however the menu is opened, before a choice in it changes the list.
    connect(m_mnuHybrids, &QMenu::aboutToShow, m_grid, &THybridGrid::FinishEdit);
    GiveStyle(m_btnAdd, new TNoMenuArrowStyle);
    m_btnAdd->setMenu(m_mnuHybrids);
    // Drops down from the lower left corner and shows the button pressed while open.
    m_btnAdd->setPopupMode(QToolButton::InstantPopup);

    m_mnuSource = new QMenu(this);
    m_mnuSource->setObjectName(QStringLiteral("mnuSource"));
    // The item's picture index names the source: 2 spawned, 3 blended.
    const struct {
        const char *name;
        const char *caption;
        int picture;
    } sources[] = {{"Spawned1", "Spawned", picSpawned}, {"Blended1", "Blended", picBlended}};
    for (const auto &source : sources) {
        QAction *item = m_mnuSource->addAction(Picture(PictureList::Main, source.picture),
                                               QString::fromLatin1(source.caption));
        item->setObjectName(QLatin1String(source.name));
        // The picture number travels with the item and is turned into the source in
        // mnuSourceClick().
        item->setData(source.picture);
    }
    connect(m_mnuSource, &QMenu::triggered, this, &TfrmQRNMain::mnuSourceClick);

    connect(m_grid, &THybridGrid::sourceMenuRequested, m_mnuSource, [this](const QPoint &at) { m_mnuSource->popup(at); });
    // Keeps a copy, so the drag's data does not depend on the row or its entry afterwards.
    connect(m_grid, &THybridGrid::rowDragStarted, this, [this](const THybridData &hybrid) { recDragHybrid = hybrid; });
    connect(m_grid, &THybridGrid::blendedHybridDropped, this, [this](const THybridData &hybrid) {
        // An edit still open ends first, so its undo step comes before that of the appended entry.
        m_grid->FinishEdit();
        m_history->AppendBlended(hybrid);
    });
}

// Needs m_grid to exist already. The parent owns the button; a null handler leaves the click
// without an action.
QToolButton *TfrmQRNMain::AddButton(QWidget *parent, const char *name, int picture, const QString &text,
                                    const QString &hint, void (TfrmQRNMain::*handler)())
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(Picture(PictureList::Main, picture));
    button->setIconSize(ButtonPictureSize);
    button->setText(text);
    // An empty text gives a picture alone, otherwise the text stands beside the picture.
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setToolTip(hint);
    // The buttons take no focus, so an edit still open in the grid must end before the command
    // runs: the command may read the flag it sets, or rebuild the rows under it.
    connect(button, &QToolButton::pressed, m_grid, &THybridGrid::FinishEdit);
    // clicked is emitted after pressed, so the open edit has ended by the time the handler runs.
    if (handler)
        connect(button, &QToolButton::clicked, this, handler);
    return button;
}

void TfrmQRNMain::PlaceControls()
{
    // Negative when the window is lower than the design. At the minimum of 481 it is -71: the grid
    // shrinks from 441 to 370 and the boxes move up from y = 464 to 393. At 652 it is 100, and the
    // grid is 541 high.
    const int grow = height() - DesignClientHeight;
    const auto down = [grow](QRect place) { return place.translated(0, grow); };
    // Only the bottom edge moves, so the grid alone takes up the change in height.
    m_grid->setGeometry(GridPlace.adjusted(0, 0, 0, grow));
    m_boxHybrids->setGeometry(down(HybridsBoxPlace));
    m_boxFile->setGeometry(down(FileBoxPlace));
    m_boxUtils->setGeometry(down(UtilsBoxPlace));
    m_btnHelp->setGeometry(down(HelpPlace));
    m_btnExit->setGeometry(down(ExitPlace));
    // Computed from the current size instead of a design place: at the design height its top is
    // 552 - 19 = 533.
    m_stbMain->setGeometry(0, height() - StatusBarHeight, width(), StatusBarHeight);
}

// Runs after the controls, callbacks and actions exist, since it fills the Add menu and refreshes
// the grid.
void TfrmQRNMain::FormCreate()
{
    BuildHybridMenu();
    // The document starts empty, with no current file.
    RefreshHybridGrid();
    // The grid sets up its own in-place editor.
    m_document->SetHybridChanges(false);
    // Fixes the width only; the height can still change down to the minimum set in the
    // constructor.
    setFixedWidth(ClientWidth);
    // The file dialogs start in the folder chosen by DialogStartFolder().
    m_prompts.SetInitialFolder(DialogStartFolder());
}

// Needs the grid and the history, whose signals decide when the two actions are enabled.
void TfrmQRNMain::CreateActions()
{
    // Active while the window is; while an edit is open the keys belong to its text instead.
    const auto action = [this](const char *name, QList<QKeySequence> keys, void (THybridHistory::*run)()) {
        auto *item = new QAction(this);
        item->setObjectName(QLatin1String(name));
        item->setShortcuts(keys);
        item->setShortcutContext(Qt::WindowShortcut);
        // A disabled action does not answer its shortcut. There is nothing to undo at the start,
        // and the update below enables the action when that changes.
        item->setEnabled(false);
        connect(item, &QAction::triggered, m_history.get(), run);
        // The shortcut works only once the action is added to a widget; being its child is not
        // enough.
        addAction(item);
        return item;
    };
    m_actUndo = action("actUndo", QKeySequence::keyBindings(QKeySequence::Undo), &THybridHistory::Undo);
    // The platform's redo keys differ, so Ctrl+Y and Ctrl+Shift+Z are added where missing. The
    // check avoids listing a key twice.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)})
        if (!redoKeys.contains(key))
            redoKeys.append(key);
    m_actRedo = action("actRedo", redoKeys, &THybridHistory::Redo);

    // Both conditions change independently, so the same update listens to the history and to the
    // grid. Ending an edit enables the actions again only if there is something to undo or redo.
    const auto update = [this] {
        const bool editing = m_grid->IsEditing();
        m_actUndo->setEnabled(!editing && m_history->CanUndo());
        m_actRedo->setEnabled(!editing && m_history->CanRedo());
    };
    connect(m_history.get(), &THybridHistory::canUndoRedoChanged, this, update);
    connect(m_grid, &THybridGrid::editingChanged, this, update);
}

void TfrmQRNMain::BuildHybridMenu()
{
    // Makes a repeated call rebuild the menu instead of doubling its items.
    m_mnuHybrids->clear();
    for (int kind = 0; kind < HybridKindCount; ++kind) {
        // A string_view need not end in a zero character, so its length is passed along with the
        // pointer.
        const std::string_view name = HybridNames[kind];
        QAction *item = m_mnuHybrids->addAction(Picture(PictureList::Hybrids, kind),
                                                QString::fromLatin1(name.data(), qsizetype(name.size())));
        // The kind is the index into HybridNames and the picture list; mnuHybridsOnClick() reads
        // it back.
        item->setData(kind);
    }
}

void TfrmQRNMain::RefreshHybridGrid() { m_grid->RefreshHybridGrid(); }

void TfrmQRNMain::mnuHybridsOnClick(QAction *item)
{
    // The history ignores a kind it does not know, and otherwise appends a new entry that undo
    // removes.
    m_history->Add(item->data().toInt());
}

void TfrmQRNMain::btnRemoveClick()
{
    // Asks the user to pick a row when none is selected. What is then removed is the focused
    // entry, not the whole selection.
    if (!m_grid->HasSelectedRow()) {
        m_prompts.ShowMessage(RemoveNothingText, ApplicationTitle(), MessageIcon::None);
        return;
    }
    RemoveFocusedHybrid();
}

// Does no selection check of its own. FocusedEntry() may be empty; the history then records no
// undo step.
void TfrmQRNMain::RemoveFocusedHybrid()
{
    m_history->Remove(m_grid->FocusedEntry());
}

// Clears without asking first: the undo command holds the removed entries and can put them back.
void TfrmQRNMain::btnClearClick()
{
    m_history->Clear();
}

void TfrmQRNMain::mnuSourceClick(QAction *item)
{
    const std::optional<std::size_t> focused = m_grid->FocusedEntry();
    // With no focused row there is no entry to change, so the choice is dropped.
    if (!focused)
        return;
    // The item holds its picture number: 2 - 2 = 0 for spawned, 3 - 2 = 1 for blended. The history
    // ignores other sources.
    m_history->SetSource(*focused, item->data().toInt() - picSpawned);
}

void TfrmQRNMain::btnHelpClick() { m_prompts.ShowMessage(HelpText, ApplicationTitle(), MessageIcon::None); }

// close() goes through closeEvent(), so this button asks the same question as the close box.
void TfrmQRNMain::btnExitClick() { close(); }

void TfrmQRNMain::btnLoadClick() { m_fileCommands->btnLoadClick(); }

void TfrmQRNMain::btnSaveClick() { m_fileCommands->btnSaveClick(); }

void TfrmQRNMain::btnSaveAsClick() { m_fileCommands->btnSaveAsClick(); }

void TfrmQRNMain::btnExportClick() { m_fileCommands->btnExportClick(); }

// Does nothing until a blender has been set, since that window is created later than this one.
void TfrmQRNMain::btnBlenderClick()
{
    if (m_blender)
        m_blender->ShowAndRaise();
}

bool TfrmQRNMain::FormCloseQuery() { return m_fileCommands->FormCloseQuery(); }

void TfrmQRNMain::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Painted behind the children; the group boxes do not fill their background, so the tiles show
    // through them.
    painter.drawTiledPixmap(rect(), BackgroundPicture());
}

void TfrmQRNMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The height may have changed, so every place is worked out again from the design and rounding
    // or drift cannot build up.
    PlaceControls();
}

void TfrmQRNMain::closeEvent(QCloseEvent *event)
{
    // Closing with the close box while an edit is open: the edit counts before the question.
    m_grid->FinishEdit();
    // Asked after the edit has ended, so a change made by that edit is part of the answer.
    // Ignoring the event keeps the window open, and the blender stays as it was.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The blender goes first, so it stores its placement before the main window does.
    if (m_blender)
        m_blender->hide();
    event->accept();
}

} // namespace qrn
