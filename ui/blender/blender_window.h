#pragma once
// The blender window: two input slots filled by drag and drop, the blended output beside them,
// and the output's drag back into the list or into an input slot.

#include <QHash>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <memory>
#include <array>
#include <functional>

#include "model/blender.h"

class QDrag;
class QDropEvent;
class QGroupBox;
class QLabel;
class QMenu;
class QAction;
class QToolButton;

namespace qrn {

class TShapeWidget;
class TUserPrompts;
class TSettingsStore;
class TFormPersist;

// The instruction text beside the output, its lines joined by CR LF.
extern const QString BlenderInstructionText;

class TfrmBlender : public QWidget {
    Q_OBJECT
public:
    // A hidden tool window of mainWindow: no task-bar button of its own, above the main
    // window, and hidden with it when it is minimised.
    // With a settings store, the window's state and position are kept in it (section frmBlender).
    TfrmBlender(TUserPrompts &prompts, QWidget *mainWindow, TSettingsStore *settings = nullptr);
    ~TfrmBlender() override;

    // The blend result; empty (HybridID -1) while the inputs cannot be blended.
    const THybridData &OutputHybrid() const { return m_state.OutputHybrid; }
    // Shows the window, or brings it to the front when it is already shown.
    void ShowAndRaise();
    // Shows the window when it is hidden or minimised, leaving the keyboard where it is.
    void ShowWithoutActivating();

    const TBlenderState &state() const { return m_state; }

    // Input slot n (1 or 2) takes the hybrid exactly as from a dropped grid row, and the
    // window blends. A record of no known kind is refused, as a drop of it is: false.
    bool PutIntoInput(int n, const THybridData &hybrid);
    // What the Clear button does.
    void Clear();

    // Runs a drag started from the output. The default is QDrag::exec; tests replace it,
    // since a real drag needs a live pointer.
    using TDragRunner = std::function<void(QDrag &)>;
    void SetDragRunner(TDragRunner runner);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<TFormPersist> m_persist;

    // The controls of one slot; index 0 and 1 are the inputs, 2 the output.
    struct TSlotControls {
        TShapeWidget *shape = nullptr;
        QLabel *picture = nullptr;
        QLabel *quantity = nullptr;
        QGroupBox *box = nullptr;
        std::array<QLabel *, AspectCount> aspectLabels{};
        std::array<TShapeWidget *, AspectCount> gauges{};
        std::array<TShapeWidget *, AspectCount> valueBars{};
        std::array<TShapeWidget *, AspectCount> minDots{};
        std::array<TShapeWidget *, AspectCount> maxDots{};
    };
    // What a control does when a drag passes over it.
    enum class TDropRole { Refuse, Input1, Input2, Output };

    void BuildLayout();
    TSlotControls BuildSlot(int slot);
    void SetDropRole(QWidget *control, TDropRole role);

    void FormCreate();
    void ClearInputs();
    void ClearOutput();
    void Blend();
    void ShowInput(int n);
    void ShowSlot(int slot, const THybridData &hybrid);
    void ShowSlotEmpty(int slot);
    void DescribeSlot(int slot);
    void ShowBlendMessage();
    void RepaintSlot(int slot);

    void btnClearClick();
    void btnCloseClick();
    void mnuAdjustQtyClick();
    void InputDragOver(int n, QDragMoveEvent *event);
    void InputDragDrop(int n, QDropEvent *event);
    void HighlightInput(int n);
    bool OutputMouseEvent(QWidget *control, QEvent *event);
    void StartOutputDrag(QWidget *source);

    TUserPrompts &m_prompts;
    TBlenderState m_state;
    std::array<TSlotControls, 3> m_slots;
    QHash<QObject *, TDropRole> m_dropRoles;
    QLabel *m_lblError = nullptr;
    QMenu *m_mnuBlender = nullptr;
    QAction *m_mnuAdjustQty = nullptr;
    int m_menuSlot = 1;
    QPoint m_outputPressPos;
    bool m_outputPressed = false;
    TDragRunner m_dragRunner;
};

} // namespace qrn
