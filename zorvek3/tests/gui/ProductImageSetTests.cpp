// The sizes that have an image set of their own draw it unscaled: no copy of a larger set's pictures is scaled
// and kept beside them.
#include "ProductEditorRig.h"

#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/graphics/WholePixelDrawing.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace
{
using ProductImageSets = producttest::ProductOpenedEditorTest;

TEST_F(ProductImageSets, EachSizeWithASetOfItsOwnDrawsItWithoutScaledCopies)
{
    testkit::LogCapture log("gui warning\n");
    juce::Component* root = mBuilder->FindComponent("View Component");
    ASSERT_NE(root, nullptr);
    // Another size first, so that its copies are made and then forgotten at the change. (The sizes are those
    // the test display takes whole: a larger one is squeezed to its height.)
    mBuilder->SetResolution("85%");
    ctltest::PumpMessages();
    root->createComponentSnapshot(root->getLocalBounds(), true, 1.0f);
    ASSERT_GT(JuceVelmoraLib::ScaledCopyPixels(), 0) << "85 % draws the 100 % set scaled";
    for (const std::string size : {"125%", "100%"})
    {
        mBuilder->SetResolution(size);
        ctltest::PumpMessages();
        EXPECT_EQ(JuceVelmoraLib::VelmoraImageManager::GetInstance()->GetSizeVariable(), size);
        const juce::Image picture = root->createComponentSnapshot(root->getLocalBounds(), true, 1.0f);
        EXPECT_EQ(picture.getBounds(), root->getLocalBounds()) << size;
        EXPECT_EQ(JuceVelmoraLib::ScaledCopyPixels(), 0) << size << " keeps scaled copies of its pictures";
    }
    for (const auto& line : log.Lines())
        ADD_FAILURE() << line.category << " " << line.level << ": " << line.message;
}
} // namespace
