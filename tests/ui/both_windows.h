#pragma once
// The two windows as the program makes them: the main window with its blender beside it,
// both shown, answering from scripted prompts.

#include <QTest>
#include <gtest/gtest.h>

#include "tests/ui/scripted_prompts.h"
#include "ui/blender/blender_window.h"
#include "ui/main/main_window.h"

namespace qrn::test {

struct TBothWindows : ::testing::Test {
    TScriptedPrompts prompts;
    TfrmQRNMain window{prompts};
    TfrmBlender blender{prompts, &window};

    // activate: the main window becomes the active window, as the window keys need.
    void ShowBoth(bool activate)
    {
        window.SetBlender(&blender);
        window.show();
        if (activate) {
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        }
    }
    void TearDown() override { blender.hide(); }
};

} // namespace qrn::test
