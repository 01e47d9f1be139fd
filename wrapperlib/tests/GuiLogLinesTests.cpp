/*
 * Runs two GUI log functions under a capture and checks category, level and text in call order,
 * including that the exception's text ends the error message unchanged.
 */
#include "wrapperlib/src/GUI/GuiLogLines.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(GuiLogLinesTest, TextsCategoriesAndLevels)
{
    testkit::LogCapture log("gui debug\n");
    WrapperLib::LogParameterInfosHeader();
    WrapperLib::LogSlotColourLoadError(std::runtime_error("no colour \"Back\""));

    const std::vector<testkit::LoggedLine> lines = log.Lines();
    // Stops the test on a wrong count, before the lines are indexed.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].category, "gui");
    EXPECT_EQ(lines[0].level, "notice");
    EXPECT_EQ(lines[0].message, "Parameters Infos");
    EXPECT_EQ(lines[1].category, "gui");
    EXPECT_EQ(lines[1].level, "error");
    EXPECT_EQ(lines[1].message, "Error when loading color on slot ui no colour \"Back\"");
}
