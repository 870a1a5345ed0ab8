// The real message boxes, read while they are open and then closed by the test.

#include "ui/prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace qrn {
namespace {

struct TShownBox {
    bool seen = false;
    int width = 0;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Runs `open`, which shows a modal box, and reads the box from inside its own event loop.
TShownBox WhileOpen(const std::function<void()> &open)
{
    TShownBox shown;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        shown = {true, box->width(), box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        box->done(0);
    });
    poll.start();
    open();
    return shown;
}

// What a window manager needs beside the caption: its icon and three buttons.
constexpr int FrameRoom = 100;

int BoldCaptionWidth(const QString &caption)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption);
}

TEST(MessageBoxes, AShortMessageLeavesRoomForTheWholeCaption)
{
    QWidget window;
    window.show();
    TQtPrompts prompts(&window);
    const QString caption = QStringLiteral("Quorrin Hybrids");
    const QMessageBox::StandardButtons ok = QMessageBox::Ok;
    const QMessageBox::StandardButtons yesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    const struct {
        const char *what;
        std::function<void()> open;
        QString text; // as shown: CR line breaks become new lines
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    } rows[] = {
        {"error report", [&] { prompts.ShowMessage("Not a regular file.", caption, MessageIcon::Error); },
         "Not a regular file.", QMessageBox::Critical, ok},
        {"message", [&] { prompts.ShowMessage("OK", caption, MessageIcon::None); }, "OK", QMessageBox::NoIcon, ok},
        {"two lines", [&] { prompts.ShowMessage("a\rb", caption, MessageIcon::None); }, "a\nb", QMessageBox::NoIcon, ok},
        {"question", [&] { prompts.AskYesNoCancel("Save?", caption); }, "Save?", QMessageBox::NoIcon, yesNoCancel},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const TShownBox shown = WhileOpen(row.open);
        ASSERT_TRUE(shown.seen);
        EXPECT_GE(shown.width, BoldCaptionWidth(caption) + FrameRoom);
        EXPECT_EQ(shown.caption, caption);
        EXPECT_EQ(shown.text, row.text);
        EXPECT_EQ(shown.icon, row.icon);
        EXPECT_EQ(shown.buttons, row.buttons);
    }
}

} // namespace
} // namespace qrn
