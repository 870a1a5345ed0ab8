#include "ui/main/main_window.h"

#include "ui/blender/blender_window.h"
#include "ui/main/file_commands.h"
#include "ui/look.h"
#include "ui/window_placement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QKeySequence>
#include <QProxyStyle>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include "assets/pictures.h"
#include "ui/main/file_commands.h"
#include "ui/main/file_drop.h"
#include "ui/picture_button.h"
#include "ui/grid/hybrid_grid.h"
#include "ui/prompts.h"
#include "ui/main/start_up.h"
#include "ui/main/undo_commands.h"
#include "ui/grid/hybrid_grid_model.h"

namespace qrn {

namespace {

// The design's frame is a Windows one: 8-pixel borders and a 31-pixel caption. Its outer width
// of exactly 568 and outer height of at least 520 are therefore a client width of 552 and a
// client height of at least 481; Qt constrains the client area, the window manager adds its own
// frame around it.
constexpr int ClientWidth = 552;
constexpr int DesignClientHeight = 552;
constexpr int MinClientHeight = 520 - 31 - 8;

constexpr QRect GridPlace{16, 16, 521, 441};
constexpr int StatusBarHeight = 19;
constexpr int VersionPanelWidth = 40;

constexpr int MenuPictureSize = 20;

// imlMain pictures of the buttons and the source menu.
enum MainPicture {
    picAdd = 0,
    picRemove = 1,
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
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_SmallIconSize)
            return MenuPictureSize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// A style that belongs to the widget it shapes, and goes with it.
void GiveStyle(QWidget *widget, QStyle *style)
{
    if (!style)
        return;
    widget->setStyle(style);
    style->setParent(widget);
}

const QString ShortcutsCaption = QStringLiteral("Keys");

} // namespace

TfrmQRNMain::TfrmQRNMain(TUserPrompts &prompts, TSettingsStore *settings, QWidget *parent)
    : QWidget(parent), m_prompts(prompts), m_document(std::make_shared<THybridList>()),
      m_history(std::make_unique<THybridHistory>(*m_document)),
      m_fileCommands(std::make_unique<TFileCommands>(*m_document, prompts))
{
    m_fileCommands->SetHistory(m_history.get());
    setObjectName(QStringLiteral("frmQRNMain"));
    setWindowTitle(ApplicationTitle());
    setWindowIcon(ApplicationIcon());
    setFont(TahomaFont(true));
    UseLightPalette(*this);

    CreateControls();
    m_document->OnFilePanelChanged = [this](const std::string &text) {
        m_filePanel->setText(QString::fromStdString(text));
    };
    m_document->OnListChanged = [this] { RefreshHybridGrid(); };
    m_document->OnEntryChanged = [this](std::size_t entry) { m_grid->RefreshEntry(entry); };
    m_document->OnEntryAppended = [this](std::size_t entry) { m_grid->EntryAppended(entry); };
    m_grid->gridModel()->SetEditRule([this](std::size_t entry, int column, std::string_view text) {
        return m_history->Edit(entry, column, text);
    });
    CreateActions();

    resize(ClientWidth, DesignClientHeight);
    setMinimumHeight(MinClientHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    PlaceControls();

    FormCreate();
    AcceptFileDrops(*this, [this](const QString &path) {
        // A drag from another program leaves an open edit open: its value counts before the question.
        m_grid->FinishEdit();
        m_fileCommands->OpenFileFromOutside(path);
    });
    // Captured after the designed placement, so a missing section leaves the window centred.
    if (settings)
        m_persist = std::make_unique<TFormPersist>(this, *settings, QStringLiteral("frmQRNMain"), TPersistKind::MainWindow);
}

TfrmQRNMain::~TfrmQRNMain()
{
    // The widgets are torn down after this, and an edit still open ends then: neither the
    // document (kept alive by the grid) nor the grid reports to a window that is going.
    m_document->OnListChanged = nullptr;
    m_document->OnEntryChanged = nullptr;
    m_document->OnEntryAppended = nullptr;
    m_document->OnFilePanelChanged = nullptr;
    m_grid->gridModel()->SetEditRule(nullptr);
    m_grid->disconnect(this);
    if (m_persist)
        m_persist->StoreIfNeeded();
}

void TfrmQRNMain::CreateControls()
{
    enum class Kind { Grid, GroupBox, Button, StatusBar };
    // How a control follows the window's height: not at all (inside a group box), down with
    // the bottom edge, or growing with it.
    enum class Anchor { None, Bottom, TopAndBottom };
    struct TControl {
        Kind kind;
        const char *name;
        const char *parent; // the group box holding it; nullptr: the window
        QRect place;        // in the parent, at the design's client height
        Anchor anchor;
        int picture = NoPicture;
        QString caption = {};
        QString hint = {};
        QString spokenName = {}; // for a control with neither caption nor hint
        void (TfrmQRNMain::*handler)() = nullptr;
        bool enabled = true;
    };
    using K = Kind;
    using A = Anchor;
    const TControl controls[] = {
        {K::Grid, "stgHybrids", nullptr, GridPlace, A::TopAndBottom, NoPicture, {}, {}, QStringLiteral("Hybrids")},
        {K::GroupBox, "ElGroupBox1", nullptr, {16, 464, 177, 59}, A::Bottom, NoPicture, QStringLiteral("Hybrids")},
        {K::Button, "btnAdd", "ElGroupBox1", {14, 21, 75, 29}, A::None, picAdd, QStringLiteral("Add...")},
        {K::Button, "btnRemove", "ElGroupBox1", {98, 21, 29, 29}, A::None, picRemove, {},
         QStringLiteral("Remove selected hybrid"), {}, &TfrmQRNMain::btnRemoveClick},
        {K::Button, "btnClear", "ElGroupBox1", {136, 21, 29, 29}, A::None, picClear, {},
         QStringLiteral("Clear all hybrids"), {}, &TfrmQRNMain::btnClearClick},
        {K::GroupBox, "ElGroupBox2", nullptr, {196, 464, 201, 59}, A::Bottom, NoPicture, QStringLiteral("File")},
        {K::Button, "btnLoad", "ElGroupBox2", {14, 21, 29, 29}, A::None, picLoad, {},
         QStringLiteral("Load all hybrids from file"), {}, &TfrmQRNMain::btnLoadClick},
        {K::Button, "cmdImport", "ElGroupBox2", {50, 21, 29, 29}, A::None, picImport, {},
         QStringLiteral("Import additional hybrids from File"), {}, nullptr, false},
        {K::Button, "btnSave", "ElGroupBox2", {88, 21, 29, 29}, A::None, picSave, {},
         QStringLiteral("Save current hybrids file"), {}, &TfrmQRNMain::btnSaveClick},
        {K::Button, "btnSaveAs", "ElGroupBox2", {124, 21, 29, 29}, A::None, picSaveAs, {},
         QStringLiteral("Save to new hybrids file"), {}, &TfrmQRNMain::btnSaveAsClick},
        {K::Button, "btnExport", "ElGroupBox2", {160, 21, 29, 29}, A::None, picExport, {},
         QStringLiteral("Export hybrids to CSV"), {}, &TfrmQRNMain::btnExportClick},
        {K::GroupBox, "ElGroupBox3", nullptr, {400, 464, 105, 59}, A::Bottom, NoPicture, QStringLiteral("Utils")},
        {K::Button, "btnBlender", "ElGroupBox3", {14, 21, 75, 29}, A::None, picBlender, QStringLiteral("Blend"), {},
         {}, &TfrmQRNMain::btnBlenderClick},
        {K::Button, "btnHelp", nullptr, {510, 465, 29, 29}, A::Bottom, picHelp, {}, {}, QStringLiteral("Help"),
         &TfrmQRNMain::btnHelpClick},
        {K::Button, "btnExit", nullptr, {510, 497, 29, 29}, A::Bottom, picExit, {}, {}, QStringLiteral("Exit"),
         &TfrmQRNMain::btnExitClick},
        {K::StatusBar, "stbMain", nullptr, {}, A::None},
    };

    const QFont regular = TahomaFont(false);
    for (const TControl &control : controls) {
        QWidget *parent = control.parent ? static_cast<QWidget *>(findChild<QGroupBox *>(QLatin1String(control.parent))) : this;
        QWidget *made = nullptr;
        switch (control.kind) {
        case K::Grid:
            m_grid = new THybridGrid(m_document, parent);
            m_grid->setAccessibleName(control.spokenName);
            made = m_grid;
            break;
        case K::GroupBox: {
            auto *box = new QGroupBox(control.caption, parent);
            box->setStyle(GroupBoxStyle());
            box->setFont(regular);
            // The window's background shows through.
            box->setAutoFillBackground(false);
            made = box;
            break;
        }
        case K::Button: {
            QToolButton *button = NewPictureButton(
                parent, {control.name, control.place, control.picture, control.caption, control.hint, control.spokenName});
            // Those on the window itself would take its bold font; the boxes give theirs the regular one.
            button->setFont(regular);
            button->setEnabled(control.enabled);
            // The buttons take no focus, so an edit still open in the grid must end before the
            // command runs: the command may read the flag it sets, or rebuild the rows under it.
            connect(button, &QToolButton::pressed, m_grid, &THybridGrid::FinishEdit);
            if (control.handler)
                connect(button, &QToolButton::clicked, this, control.handler);
            made = button;
            break;
        }
        case K::StatusBar:
            m_stbMain = new QStatusBar(parent);
            made = m_stbMain;
            break;
        }
        made->setObjectName(QLatin1String(control.name));
        if (control.anchor != A::None)
            m_anchored.push_back({made, control.place, control.anchor == A::TopAndBottom});
        else if (control.kind != K::StatusBar)
            made->setGeometry(control.place);
    }
    m_btnAdd = findChild<QToolButton *>(QStringLiteral("btnAdd"));

    m_stbMain->setFont(regular);
    m_stbMain->setAutoFillBackground(true);
    auto *version = new QLabel(QStringLiteral("v1.00"), m_stbMain);
    version->setObjectName(QStringLiteral("stbMainVersion"));
    version->setFixedWidth(VersionPanelWidth);
    m_filePanel = new QLabel(m_stbMain);
    m_filePanel->setObjectName(QStringLiteral("stbMainFile"));
    // Not "File": that is the File box, and a screen reader should hear it once.
    m_filePanel->setAccessibleName(QStringLiteral("Current file"));
    for (QLabel *panel : {version, m_filePanel})
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_stbMain->addWidget(version);
    m_stbMain->addWidget(m_filePanel, 1);

    m_mnuHybrids = new QMenu(this);
    m_mnuHybrids->setObjectName(QStringLiteral("mnuHybrids"));
    UseLightPalette(*m_mnuHybrids);
    GiveStyle(m_mnuHybrids, new TMenuPictureStyle);
    connect(m_mnuHybrids, &QMenu::triggered, this, &TfrmQRNMain::mnuHybridsOnClick);
    connect(m_mnuHybrids, &QMenu::aboutToShow, m_grid, &THybridGrid::FinishEdit);
    AttachDropDownMenu(m_btnAdd, m_mnuHybrids);

    m_mnuSource = new QMenu(this);
    m_mnuSource->setObjectName(QStringLiteral("mnuSource"));
    UseLightPalette(*m_mnuSource);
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
        item->setData(source.picture);
    }
    connect(m_mnuSource, &QMenu::triggered, this, &TfrmQRNMain::mnuSourceClick);

    connect(m_grid, &THybridGrid::sourceMenuRequested, m_mnuSource, [this](const QPoint &at) { m_mnuSource->popup(at); });
    connect(m_grid, &THybridGrid::rowDragStarted, this, [this](const THybridData &hybrid) { recDragHybrid = hybrid; });
    connect(m_grid, &THybridGrid::blendedHybridDropped, this, [this](const THybridData &hybrid) {
        m_grid->FinishEdit();
        m_history->AppendBlended(hybrid);
    });
}

void TfrmQRNMain::CreateActions()
{
    const QKeySequence::StandardKey none = QKeySequence::UnknownKey;
    struct TKeyAction {
        const char *name;
        QKeySequence::StandardKey standard; // the platform's keys for it, where it has some
        QList<QKeySequence> own;            // the keys where the platform has none
        QString does;                       // its line on the sheet of keys
        void (TfrmQRNMain::*handler)();
        bool alsoInBlender = false;
    };
    const auto keys = [](std::initializer_list<const char *> texts) {
        QList<QKeySequence> list;
        for (const char *text : texts)
            list << QKeySequence(QLatin1String(text), QKeySequence::PortableText);
        return list;
    };
    // In the order of the sheet. A key goes to the first action that claims it.
    const TKeyAction actions[] = {
        {"actAdd", none, keys({"Ins", "Ctrl+N"}), QStringLiteral("Add a hybrid (opens the Add menu)"),
         &TfrmQRNMain::btnAddKey},
        {"actRemove", QKeySequence::Delete, {}, QStringLiteral("Remove selected hybrid"), &TfrmQRNMain::btnRemoveClick},
        // No platform's standard key and nothing for the in-place editor, so it cannot clear by accident.
        {"actClear", none, keys({"Ctrl+Shift+Del"}), QStringLiteral("Clear all hybrids (in the blender, empty its slots)"),
         &TfrmQRNMain::ClearKey, true},
        {"actLoad", QKeySequence::Open, {}, QStringLiteral("Load all hybrids from file"), &TfrmQRNMain::btnLoadClick},
        {"actSave", QKeySequence::Save, {}, QStringLiteral("Save current hybrids file"), &TfrmQRNMain::btnSaveClick},
        {"actSaveAs", QKeySequence::SaveAs, keys({"Ctrl+Shift+S"}), QStringLiteral("Save to new hybrids file"),
         &TfrmQRNMain::btnSaveAsClick},
        {"actExport", none, keys({"Ctrl+E"}), QStringLiteral("Export hybrids to CSV"), &TfrmQRNMain::btnExportClick},
        {"actBlend", none, keys({"Ctrl+B"}), QStringLiteral("Show the blender"), &TfrmQRNMain::btnBlenderClick},
        {"actInput1", none, keys({"Ctrl+1"}), QStringLiteral("Put the focused hybrid into blender input 1"),
         &TfrmQRNMain::PutFocusedIntoInput1, true},
        {"actInput2", none, keys({"Ctrl+2"}), QStringLiteral("Put the focused hybrid into blender input 2"),
         &TfrmQRNMain::PutFocusedIntoInput2, true},
        {"actAppendOutput", none, keys({"Ctrl+Shift+B"}), QStringLiteral("Append the blender's output to the list"),
         &TfrmQRNMain::AppendBlenderOutput, true},
        {"actHelp", QKeySequence::HelpContents, {}, QStringLiteral("Help"), &TfrmQRNMain::btnHelpClick},
        {"actShortcuts", none, keys({"Shift+F1", "Ctrl+?"}), QStringLiteral("This list of keys"),
         &TfrmQRNMain::ShowShortcuts, true},
        {"actExit", QKeySequence::Quit, keys({"Ctrl+Q"}), QStringLiteral("Exit"), &TfrmQRNMain::btnExitClick},
    };

    CreateUndoActions();
    QList<QKeySequence> taken;
    for (const auto &[action, does] :
         {std::pair{m_actUndo, QStringLiteral("Undo")}, std::pair{m_actRedo, QStringLiteral("Redo")}}) {
        taken += action->shortcuts();
        m_sheet.push_back({does, action->shortcuts()});
    }
    for (const TKeyAction &spec : actions) {
        QList<QKeySequence> wanted = spec.standard == none ? QList<QKeySequence>() : QKeySequence::keyBindings(spec.standard);
        if (wanted.isEmpty())
            wanted = spec.own;
        QList<QKeySequence> given;
        for (const QKeySequence &key : std::as_const(wanted))
            if (!key.isEmpty() && !taken.contains(key) && !given.contains(key))
                given << key;
        taken += given;

        auto *action = new QAction(spec.does, this);
        action->setObjectName(QLatin1String(spec.name));
        action->setShortcuts(given);
        // The window's own keys: they work while it (or, for some, the blender) is active.
        action->setShortcutContext(Qt::WindowShortcut);
        // A tool window shares its main window's keys; the blender takes only those meant for it.
        connect(action, &QAction::triggered, this, [this, handler = spec.handler, inBlender = spec.alsoInBlender] {
            if (!inBlender && m_blender && QApplication::activeWindow() == m_blender)
                return;
            // As for the buttons: the typed value counts before the command reads the list.
            m_grid->FinishEdit();
            (this->*handler)();
        });
        addAction(action);
        if (spec.alsoInBlender)
            m_blenderActions << action;
        if (!given.isEmpty())
            m_sheet.push_back({spec.does, given});
    }
}

void TfrmQRNMain::PlaceControls()
{
    const int grow = height() - DesignClientHeight;
    for (const TAnchored &control : m_anchored)
        control.widget->setGeometry(control.grows ? control.place.adjusted(0, 0, 0, grow)
                                                  : control.place.translated(0, grow));
    m_stbMain->setGeometry(0, height() - StatusBarHeight, width(), StatusBarHeight);
}

void TfrmQRNMain::FormCreate()
{
    BuildHybridMenu();
    // The document starts empty, with no current file.
    RefreshHybridGrid();
    // The grid sets up its own in-place editor.
    m_document->SetHybridChanges(false);
    setFixedWidth(ClientWidth);
    m_prompts.SetInitialFolder(DialogStartFolder());
}

void TfrmQRNMain::CreateUndoActions()
{
    // Active while the window is; while an edit is open the keys belong to its text instead.
    const auto action = [this](const char *name, QList<QKeySequence> keys, void (THybridHistory::*run)()) {
        auto *item = new QAction(this);
        item->setObjectName(QLatin1String(name));
        item->setShortcuts(keys);
        item->setShortcutContext(Qt::WindowShortcut);
        item->setEnabled(false);
        connect(item, &QAction::triggered, m_history.get(), run);
        addAction(item);
        return item;
    };
    m_actUndo = action("actUndo", QKeySequence::keyBindings(QKeySequence::Undo), &THybridHistory::Undo);
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)})
        if (!redoKeys.contains(key))
            redoKeys.append(key);
    m_actRedo = action("actRedo", redoKeys, &THybridHistory::Redo);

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
    m_mnuHybrids->clear();
    for (int kind = 0; kind < HybridKindCount; ++kind) {
        const std::string_view name = HybridNames[kind];
        QAction *item = m_mnuHybrids->addAction(Picture(PictureList::Hybrids, kind),
                                                QString::fromLatin1(name.data(), qsizetype(name.size())));
        item->setData(kind);
    }
}

void TfrmQRNMain::RefreshHybridGrid() { m_grid->RefreshHybridGrid(); }

void TfrmQRNMain::mnuHybridsOnClick(QAction *item)
{
    m_history->Add(item->data().toInt());
}

void TfrmQRNMain::btnRemoveClick()
{
    if (!m_grid->HasSelectedRow()) {
        m_prompts.ShowMessage(RemoveNothingText, ApplicationTitle(), MessageIcon::None);
        return;
    }
    RemoveFocusedHybrid();
}

void TfrmQRNMain::RemoveFocusedHybrid()
{
    m_history->Remove(m_grid->FocusedEntry());
}

void TfrmQRNMain::btnClearClick()
{
    m_history->Clear();
}

void TfrmQRNMain::mnuSourceClick(QAction *item)
{
    const std::optional<std::size_t> focused = m_grid->FocusedEntry();
    if (!focused)
        return;
    m_history->SetSource(*focused, item->data().toInt() - picSpawned);
}

void TfrmQRNMain::btnHelpClick() { m_prompts.ShowMessage(HelpText, ApplicationTitle(), MessageIcon::None); }

void TfrmQRNMain::btnExitClick() { close(); }

void TfrmQRNMain::btnLoadClick() { m_fileCommands->btnLoadClick(); }

void TfrmQRNMain::btnSaveClick() { m_fileCommands->btnSaveClick(); }

void TfrmQRNMain::btnSaveAsClick() { m_fileCommands->btnSaveAsClick(); }

void TfrmQRNMain::btnExportClick() { m_fileCommands->btnExportClick(); }

void TfrmQRNMain::btnBlenderClick()
{
    if (m_blender)
        m_blender->ShowAndRaise();
}

void TfrmQRNMain::SetBlender(TfrmBlender *blender)
{
    if (m_blender)
        for (QAction *action : std::as_const(m_blenderActions))
            m_blender->removeAction(action);
    m_blender = blender;
    if (m_blender)
        m_blender->addActions(m_blenderActions);
}

void TfrmQRNMain::ClearKey()
{
    // One key for the Clear of whichever window is active: two would be an ambiguous shortcut.
    if (m_blender && QApplication::activeWindow() == m_blender)
        m_blender->Clear();
    else
        btnClearClick();
}

void TfrmQRNMain::btnAddKey()
{
    m_grid->FinishEdit();
    ShowDropDownMenu(m_btnAdd);
}

void TfrmQRNMain::PutFocusedIntoInput(int n)
{
    m_grid->FinishEdit();
    const std::optional<std::size_t> focused = m_grid->FocusedEntry();
    if (!m_blender || !focused)
        return;
    // As a drag of the focused row would carry it.
    recDragHybrid = (*m_document)[*focused];
    m_blender->ShowWithoutActivating();
    m_blender->PutIntoInput(n, recDragHybrid);
}

void TfrmQRNMain::PutFocusedIntoInput1() { PutFocusedIntoInput(1); }

void TfrmQRNMain::PutFocusedIntoInput2() { PutFocusedIntoInput(2); }

void TfrmQRNMain::AppendBlenderOutput()
{
    m_grid->FinishEdit();
    // As a drop of the output on the grid, recorded for undo; an empty output is refused.
    if (m_blender)
        m_history->AppendBlended(m_blender->OutputHybrid());
}

QString TfrmQRNMain::ShortcutsText() const
{
    QString text;
    for (const TSheetLine &line : m_sheet) {
        QStringList keys;
        for (const QKeySequence &key : line.keys)
            keys << key.toString(QKeySequence::NativeText);
        text += keys.join(QStringLiteral(", ")) + QStringLiteral(": ") + line.does + QLatin1Char('\r');
    }
    return text;
}

void TfrmQRNMain::ShowShortcuts()
{
    m_grid->FinishEdit();
    m_prompts.ShowMessage(ShortcutsText(), ShortcutsCaption, MessageIcon::None);
}

bool TfrmQRNMain::FormCloseQuery() { return m_fileCommands->FormCloseQuery(); }

void TfrmQRNMain::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawTiledPixmap(rect(), BackgroundPicture());
}

void TfrmQRNMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceControls();
}

void TfrmQRNMain::closeEvent(QCloseEvent *event)
{
    // Closing with the close box while an edit is open: the edit counts before the question.
    m_grid->FinishEdit();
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
