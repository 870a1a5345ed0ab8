/*
 * Builds toolbar-like buttons from short specs and checks what a user or a screen reader gets from
 * them. The first test reads each property back, the accessible name through Qt's own interface.
 * The second hangs a menu on a button and checks that hover and pressed state are right once the
 * menu has gone.
 */
#include "ui/picture_button.h"

#include <QAccessible>
#include <QCursor>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace qrn;

namespace {

TEST(PictureButton, TakesNoFocusAndIsNamedByItsHintCaptionOrSpokenName)
{
    struct Case {
        TPictureButton spec;
        QString name;
    };
    // The accessible name is the hint for btnLoad, the caption for btnAdd and the separate spoken
    // name for btnHelp. For " Close" the leading space is dropped from the name but stays in the
    // button's text.
    const Case cases[] = {
        {{"btnLoad", {14, 21, 29, 29}, 18, {}, "Load all hybrids from file", {}}, "Load all hybrids from file"},
        {{"btnAdd", {14, 21, 75, 29}, 0, "Add...", {}, {}}, "Add..."},
        {{"btnClose", {528, 318, 75, 29}, 16, " Close", {}, {}}, "Close"},
        {{"btnHelp", {510, 465, 29, 29}, 22, {}, {}, "Help"}, "Help"},
    };
    QWidget parent;
    for (const Case &c : cases) {
        QToolButton *button = NewPictureButton(&parent, c.spec);
        EXPECT_EQ(button->objectName(), QLatin1String(c.spec.name));
        EXPECT_EQ(button->geometry(), c.spec.place);
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(button->autoRaise());
        EXPECT_EQ(button->text(), c.spec.caption);
        EXPECT_EQ(button->toolTip(), c.spec.hint);
        EXPECT_FALSE(button->icon().isNull());
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(button);
        EXPECT_EQ(spoken->text(QAccessible::Name), c.name) << c.spec.name;
        EXPECT_EQ(spoken->text(QAccessible::Description), c.spec.hint) << c.spec.name;
    }
    // With NoPicture the icon must be null, not an empty picture.
    EXPECT_TRUE(NewPictureButton(&parent, {"btnClear", {}, NoPicture, "Clear", {}, {}})->icon().isNull());
}

TEST(PictureButton, ADropDownButtonLosesItsHoverWhenTheMenuClosesElsewhere)
{
    QWidget window;
    window.resize(300, 300);
    QMenu menu;
    menu.addAction(QStringLiteral("Ferrite"));
    QToolButton *button = NewPictureButton(&window, {"btnAdd", {14, 21, 75, 29}, 0, "Add...", {}, {}});
    AttachDropDownMenu(button, &menu);
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Some window systems send the button no leave while its menu holds the pointer: the button
    // still believes the pointer rests on it when the menu goes.
    struct Case {
        QPoint pointer; // where the pointer is as the menu closes, in the button's terms
        bool hovered;
    };
    // The button is 75 x 29, so 74, 28 is the last point inside it and x = 75 is just outside.
    const Case cases[] = {{{37, 200}, false}, {{20, 10}, true}, {{74, 28}, true}, {{75, 10}, false}};
    for (const Case &c : cases) {
        QCursor::setPos(button->mapToGlobal(c.pointer));
        QCoreApplication::processEvents();
        // Sets by hand the hover flag that a missed leave event would have left on.
        button->setAttribute(Qt::WA_UnderMouse);
        emit menu.aboutToHide();
        QCoreApplication::processEvents();
        EXPECT_EQ(button->underMouse(), c.hovered) << c.pointer.x() << ", " << c.pointer.y();
    }

    // A real round trip through the menu ends released.
    QTimer::singleShot(0, &menu, [&] { menu.close(); });
    // Returns once the timer has closed the menu; the timer has to be set first.
    ShowDropDownMenu(button);
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->isDown());
}

} // namespace
