// The controller's audio preview: this instrument's controller uses none, so it makes no player, the preview
// parameter plays nothing and the preview job stops at once.
#include "wrapperlib/tests/ControllerTestHost.h"

#include <gtest/gtest.h>

namespace
{
class PreviewController : public ctltest::ControllerFixture
{};
} // namespace

TEST_F(PreviewController, ThisInstrumentMakesNoPlayerAndItsPreviewJobEndsAtOnce)
{
    Initialize();
    EXPECT_FALSE(mController->UsesAudioPreview());
    EXPECT_EQ(mController->GetPreviewPlayer(), nullptr);
    EXPECT_FALSE(mController->HasAudioPreview());
    mController->ReleasePreviewStreams();
    EXPECT_EQ(mController->GetPreviewPlayer(), nullptr);
}
