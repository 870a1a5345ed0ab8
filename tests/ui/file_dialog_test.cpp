/*
 * Drives TFileDialog as a user would, by typing paths into its name box, and checks when it
 * closes, when it stays open and what becomes of its completion list. The fixture gives the dialog
 * a callback that appends each refused folder to refusedFolders, so a test can compare that list
 * with the dialog's visibility and result. SetUp points the dialog at a fresh temporary folder
 * before a test chooses the accept and file modes.
 */
#include "ui/file_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace qrn;

namespace {

struct FileDialogTest : ::testing::Test {
    QTemporaryDir folder;
    QStringList refusedFolders;
    // The callback writes to refusedFolders, so that list is declared first: it exists before the
    // dialog is built and is destroyed after it.
    TFileDialog dialog{nullptr, [this](QWidget &, const QString &missing) { refusedFolders << missing; }};

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The name box is looked up as a Qt child widget, which a native dialog would not have.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(folder.path());
    }
    void TearDown() override { dialog.hide(); }

    // Types a path into the name box and presses Enter, as a user does.
    void TypeAndEnter(const QString &path)
    {
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    }
};

TEST_F(FileDialogTest, SavingIntoAMissingFolderIsRefusedAndTheDialogStaysOpen)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // This folder is not created, so the first two paths below have no parent on disk.
    const QString missing = folder.filePath(QStringLiteral("gone"));
    struct Case {
        QString path;
        bool accepted;
    };
    // The dialog is reused from row to row. The accepted path stands last because selectedFiles()
    // is read after the loop.
    const Case cases[] = {
        {missing + QStringLiteral("/list.hybrids"), false},
        {missing + QStringLiteral("/deeper/list.hybrids"), false},
        {folder.filePath(QStringLiteral("list.hybrids")), true},
    };
    for (const Case &c : cases) {
        refusedFolders.clear();
        dialog.open();
        TypeAndEnter(c.path);
        EXPECT_EQ(dialog.isVisible(), !c.accepted) << c.path.toStdString();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.path.toStdString();
        EXPECT_EQ(refusedFolders.isEmpty(), c.accepted) << c.path.toStdString();
        if (!c.accepted) {
            // The folder reported is the direct parent of the typed path: for
            // gone/deeper/list.hybrids it is gone/deeper, not gone. With an empty list value(0)
            // gives an empty string, so a missing report fails the comparison without an
            // out-of-range access.
            EXPECT_EQ(refusedFolders.value(0), QFileInfo(c.path).absolutePath());
        }
    }
    EXPECT_EQ(dialog.selectedFiles().value(0), folder.filePath(QStringLiteral("list.hybrids")));
}

TEST_F(FileDialogTest, OpeningAFileIsNoConcernOfTheFolderRule)
{
    // The open dialog's refusal of a missing file is the toolkit's; the folder rule is the save's.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QFile file(folder.filePath(QStringLiteral("here.hybrids")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    dialog.open();
    TypeAndEnter(file.fileName());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(refusedFolders.isEmpty());
}

TEST_F(FileDialogTest, TheNameCompletionListGoesWithTheDialog)
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    for (const char *name : {"alpha.hybrids", "alpine.hybrids"}) {
        // The file closes at the end of each pass, leaving two empty files that both begin with
        // "al".
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(name->completer(), nullptr);
    QAbstractItemView *popup = name->completer()->popup();
    // The folder's listing arrives from a thread; type again until the list offers the names.
    const bool offered = QTest::qWaitFor([&] {
        name->clear();
        QTest::keyClicks(name, folder.filePath(QStringLiteral("al")));
        return popup->isVisible();
    });
    ASSERT_TRUE(offered);

    // Enter on the full path: the completion list used to stay up after the dialog closed.
    name->setText(folder.filePath(QStringLiteral("alpha.hybrids")));
    // Calling accept() directly sends no key event that might close the list by itself.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(popup->isVisible());
}

} // namespace
