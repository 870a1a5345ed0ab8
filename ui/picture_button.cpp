/*
 * Builds flat tool buttons from a TPictureButton and can hang a menu on one. NewPictureButton
 * fills in the look and the accessible texts, the name coming from SpokenName. AttachDropDownMenu
 * then adds the menu, a style shared by all such buttons and a hook that corrects the hover state
 * on closing; ShowDropDownMenu opens a menu only after one is attached.
 */
#include "ui/picture_button.h"

#include <QApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include "assets/pictures.h"

namespace qrn {

namespace {

constexpr QSize ButtonPictureSize{16, 16};

// A picture button that drops a menu down draws no menu arrow: it looks like its neighbours.
class TNoMenuArrowStyle final : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control == CC_ToolButton) {
            if (const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option)) {
                // The option is const, so the flag is cleared in a copy and the base style draws
                // from that.
                QStyleOptionToolButton plain = *button;
                plain.features &= ~QStyleOptionToolButton::HasMenu;
                QProxyStyle::drawComplexControl(control, &plain, painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

// While the menu had the pointer the button saw no leave; tell it now if the pointer is gone.
void ForgetHoverUnlessUnderPointer(QToolButton *button)
{
    const QPoint at = button->mapFromGlobal(QCursor::pos());
    // Both tests use the button's own coordinates: in a 20 by 20 button (19, 19) is inside, (20,
    // 19) is not.
    if (button->rect().contains(at) || !button->testAttribute(Qt::WA_UnderMouse))
        return;
    // Cleared before the events go out, so that their handlers already see the button as not
    // hovered.
    button->setAttribute(Qt::WA_UnderMouse, false);
    QHoverEvent leave(QEvent::HoverLeave, QPointF(at), QPointF(at), QPointF(at));
    QCoreApplication::sendEvent(button, &leave);
    QEvent left(QEvent::Leave);
    QCoreApplication::sendEvent(button, &left);
    button->update();
}

} // namespace

QString SpokenName(const TPictureButton &button)
{
    if (!button.hint.isEmpty())
        return button.hint;
    if (!button.caption.trimmed().isEmpty())
        return button.caption.trimmed();
    return button.spokenName;
}

QToolButton *NewPictureButton(QWidget *parent, const TPictureButton &spec)
{
    // The parent owns the button; with a null parent the caller does, and the picture is fetched
    // for a ratio of 1.0.
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(spec.name));
    button->setGeometry(spec.place);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    if (spec.picture != NoPicture) {
        button->setIcon(Picture(PictureList::Main, spec.picture, parent ? parent->devicePixelRatioF() : 1.0));
        button->setIconSize(ButtonPictureSize);
    }
    button->setText(spec.caption);
    // Unlike SpokenName this does not trim, so a caption of blanks still gets the text layout.
    button->setToolButtonStyle(spec.caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setToolTip(spec.hint);
    button->setAccessibleName(SpokenName(spec));
    button->setAccessibleDescription(spec.hint);
    return button;
}

void AttachDropDownMenu(QToolButton *button, QMenu *menu)
{
    // setStyle takes no ownership, so one instance is made on the first call and parented to the
    // application object, which must exist by then.
    static TNoMenuArrowStyle *const style = [] {
        auto *s = new TNoMenuArrowStyle;
        s->setParent(qApp);
        return s;
    }();
    button->setStyle(style);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    QObject::connect(menu, &QMenu::aboutToHide, button, [button] {
        // The button repaints itself as released once the menu's loop has ended.
        QMetaObject::invokeMethod(
            button, [button] { ForgetHoverUnlessUnderPointer(button); }, Qt::QueuedConnection);
    });
}

void ShowDropDownMenu(QToolButton *button)
{
    if (!button->isEnabled() || !button->menu())
        return;
    // Pressed while the menu is open, as after a click.
    button->setDown(true);
    // Returns only once the menu has closed, so the button stays down until then.
    button->showMenu();
    button->setDown(false);
}

} // namespace qrn
