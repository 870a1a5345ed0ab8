// Both windows as a screen reader and a dark desktop see them.

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>

#include "tests/ui/both_windows.h"
#include "tests/ui/scripted_prompts.h"
#include "ui/blender/blender_window.h"
#include "ui/grid/hybrid_grid.h"
#include "ui/look.h"
#include "ui/main/main_window.h"

namespace qrn {
namespace {

// Roles a user acts on: buttons, the grid, the blender's slots (pictures) and gauges.
bool IsInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Graphic:
    case QAccessible::ProgressBar:
    case QAccessible::Table: return true;
    default: return false;
    }
}

// The strings are copied out of each node, so an entry stays usable after the accessible interface
// it was read from is gone.
struct TSpoken {
    QString objectName;
    QAccessible::Role role;
    QString name, description;
};

// Every node below the window's own, depth first. A table's cells and headings are its own
// content, not controls of the window: the walk stops at the table.
void Walk(QAccessibleInterface *node, std::vector<TSpoken> &out)
{
    // A null child and an invisible one are both skipped together with everything below them, so a
    // hidden panel adds none of its controls to the result.
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || child->state().invisible)
            continue;
        // An accessible node need not have a QObject behind it. Its object name is then recorded
        // as empty, while role, name and description are still taken.
        QObject *object = child->object();
        out.push_back({object ? object->objectName() : QString(), child->role(), child->text(QAccessible::Name),
                       child->text(QAccessible::Description)});
        if (child->role() != QAccessible::Table)
            Walk(child, out);
    }
}

// Walks the whole window first and filters afterwards, because a node that is not itself
// interactive, such as a group box, can hold buttons that are. The result keeps the depth-first
// order.
std::vector<TSpoken> Interactive(QWidget &window)
{
    std::vector<TSpoken> all;
    Walk(QAccessible::queryAccessibleInterface(&window), all);
    std::vector<TSpoken> interactive;
    for (const TSpoken &s : all)
        if (IsInteractive(s.role))
            interactive.push_back(s);
    return interactive;
}

// Both windows have to be visible before a test walks them, since Walk drops invisible nodes. The
// blender is hidden when built, hence its own show().
struct AccessibilityTest : test::TBothWindows {
    void SetUp() override
    {
        ShowBoth(false);
        blender.show();
    }
};

// Names must be unique within one window but may recur in the other: byName starts empty for each
// window.
TEST_F(AccessibilityTest, NoControlIsNamelessAndNoTwoShareANameWithinAWindow)
{
    for (QWidget *w : {static_cast<QWidget *>(&window), static_cast<QWidget *>(&blender)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const std::vector<TSpoken> controls = Interactive(*w);
        // Without a lower bound, a walk that found nothing would skip the loop below and the test
        // would pass.
        EXPECT_GE(controls.size(), 5u);
        std::map<QString, QString> byName;
        for (const TSpoken &c : controls) {
            EXPECT_FALSE(c.name.trimmed().isEmpty()) << c.objectName.toStdString();
            // emplace() leaves an existing entry alone, so on a duplicate the iterator points to
            // the first control of that name and the failure message can give both object names.
            const auto [at, fresh] = byName.emplace(c.name, c.objectName);
            EXPECT_TRUE(fresh) << c.name.toStdString() << ": " << c.objectName.toStdString() << " and "
                               << at->second.toStdString();
        }
    }
}

TEST_F(AccessibilityTest, ControlsAreNamedByTheirHintOrCaption)
{
    struct Case {
        QWidget *window;
        const char *name;
        const char *spoken;
        const char *description;
    };
    // The two controls with a hint speak it as name and as description. Those named by a caption
    // have an empty description. The blender's slots and gauges put their current content there,
    // so an empty slot says "empty" and its gauge "Res: 0".
    const Case cases[] = {
        {&window, "btnLoad", "Load all hybrids from file", "Load all hybrids from file"},
        {&window, "cmdImport", "Import additional hybrids from File", "Import additional hybrids from File"},
        {&window, "btnAdd", "Add...", ""},
        {&window, "btnBlender", "Blend", ""},
        {&window, "btnHelp", "Help", ""},
        {&window, "btnExit", "Exit", ""},
        {&window, "stgHybrids", "Hybrids", ""},
        {&window, "stbMainFile", "Current file", ""},
        {&blender, "btnClose", "Close", ""},
        {&blender, "shpInput2", "Input 2", "empty"},
        {&blender, "shpOutput", "Output", "empty"},
        {&blender, "Shape46", "Output Res", "Res: 0"},
    };
    for (const Case &c : cases) {
        QWidget *control = c.window->findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(control, nullptr) << c.name;
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(control);
        EXPECT_EQ(spoken->text(QAccessible::Name), QLatin1String(c.spoken)) << c.name;
        EXPECT_EQ(spoken->text(QAccessible::Description), QLatin1String(c.description)) << c.name;
    }
}

// The dark palette is set before the windows are built, so they are constructed under it as on a
// dark desktop.
TEST(DarkDesktop, TheWindowsKeepTheirLightColours)
{
    const QPalette before = QApplication::palette();
    QPalette dark(QColor(40, 40, 40), QColor(30, 30, 30));
    // With these roles white in the application palette, a control that merely inherited them
    // would show white where the cases below expect black.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, Qt::white);
    QApplication::setPalette(dark);
    {
        // The inner block destroys both windows before the old palette returns. The palette
        // belongs to the whole application, so leaving the dark one in place would affect later
        // tests in the same process.
        test::TScriptedPrompts prompts;
        TfrmQRNMain window{prompts};
        TfrmBlender blender{prompts, &window};
        const QColor black(Qt::black);
        struct Case {
            QWidget *window;
            const char *name;
            QPalette::ColorRole role;
            QColor colour;
        };
        const Case cases[] = {
            {&window, "ElGroupBox2", QPalette::WindowText, black},
            {&window, "btnAdd", QPalette::ButtonText, black},
            {&window, "stgHybrids", QPalette::Text, black},
            {&window, "stgHybrids", QPalette::Base, Qt::white},
            {&window, "stbMainFile", QPalette::WindowText, black},
            {&window, "mnuHybrids", QPalette::Text, black},
            {&window, "mnuSource", QPalette::Window, LightPalette().color(QPalette::Window)},
            {&blender, "ConLabelOut", QPalette::WindowText, black},
            {&blender, "gbxInput1", QPalette::WindowText, QColor(0, 0, 0x80)},
            {&blender, "lblError", QPalette::WindowText, black},
        };
        for (const Case &c : cases) {
            QWidget *control = c.window->findChild<QWidget *>(QLatin1String(c.name));
            ASSERT_NE(control, nullptr) << c.name;
            EXPECT_EQ(control->palette().color(c.role), c.colour) << c.name;
        }
        // The header is a widget of its own inside the grid, so the stgHybrids rows above do not
        // cover its palette.
        EXPECT_EQ(window.grid()->horizontalHeader()->palette().color(QPalette::ButtonText), black);
    }
    QApplication::setPalette(before);
}

} // namespace
} // namespace qrn
