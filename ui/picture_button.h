#pragma once
// The flat picture buttons of both windows: a picture from imlMain and, where it has one, a
// caption beside it. They take no keyboard focus (the windows' shortcuts reach their commands),
// show their hint as a tool tip and are named for screen readers.

#include <QRect>
#include <QString>

class QMenu;
class QToolButton;
class QWidget;

namespace qrn {

inline constexpr int NoPicture = -1;

struct TPictureButton {
    const char *name;   // object name
    QRect place;        // in the parent's coordinates
    int picture;        // imlMain index, or NoPicture
    QString caption;    // shown beside the picture; may be empty
    QString hint;       // tool tip and spoken description; may be empty
    QString spokenName; // for a button with neither hint nor caption
};

// The spoken name: the hint, else the caption without its surrounding blanks, else spokenName.
QString SpokenName(const TPictureButton &button);

QToolButton *NewPictureButton(QWidget *parent, const TPictureButton &button);

// Makes the button drop the menu down from its lower left corner, showing pressed while the menu
// is open, with no menu arrow of its own. Once the menu closes the button looks as the mouse
// really is: hovered only when the pointer rests on it.
void AttachDropDownMenu(QToolButton *button, QMenu *menu);

// Opens the button's menu as a click does; for keys that stand for the click.
void ShowDropDownMenu(QToolButton *button);

} // namespace qrn
