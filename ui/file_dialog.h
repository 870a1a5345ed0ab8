#pragma once
// The file dialog behind the open and save prompts.

#include <QFileDialog>
#include <functional>

namespace qrn {

class TFileDialog final : public QFileDialog {
    Q_OBJECT
public:
    // Tells the user that the folder of a typed save path does not exist; a message box by default.
    using TRefusal = std::function<void(QWidget &dialog, const QString &folder)>;

    explicit TFileDialog(QWidget *parent, TRefusal refusal = {});

    // A save into a folder that does not exist is refused and the dialog stays open, as the open
    // dialog does for a missing file: the write could only fail.
    void accept() override;
    // The name completion's list goes with the dialog, so it cannot catch the next click.
    void done(int result) override;

private:
    TRefusal m_refusal;
};

} // namespace qrn
