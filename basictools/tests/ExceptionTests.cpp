/*
 * Pins the text of a CException: message, then file and line in parentheses, both when built by
 * hand and when thrown through the macro, whose path prefix depends on the build.
 */
#include "basictools/CException.h"

#include <gtest/gtest.h>

TEST(CExceptionTests, TextIsMessageThenFileAndLineInParentheses)
{
    const Velmora::CException e("bad value", "/src/a/File.cpp", 42);
    EXPECT_STREQ(e.what(), "bad value(/src/a/File.cpp:42)");
}

TEST(CExceptionTests, ThrowMacroLocatesTheThrow)
{
    try
    {
        THROW_CEXCEPTION("oops");
    }
    catch (const std::exception& e)
    {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("oops(", 0), 0u);
        EXPECT_NE(text.find("ExceptionTests.cpp:"), std::string::npos);
        EXPECT_EQ(text.back(), ')');
    }
}
