#include "basictools/CheckAssertion.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
std::string FailureMessage()
{
    return "assert fail  => count > 0\nat file : Pool.cpp:42\nPool::Take: empty pool\n[LOG] ## count = -3";
}

void FailCheck()
{
    CheckAssertion(false, "count > 0", "pool", "src/core\\Pool.cpp", 42,
                   "Pool::Take: empty pool\n[LOG] ## count = ", -3);
}

// A category the configuration does not name starts at warning, so its except level is admitted: the failure
// is written once at error level, then thrown with the condition text.
TEST(Assertion, AFailureIsWrittenThenThrownWhereTheCategoryAdmitsExcept)
{
    for (const char* conf : {"", "pool error\n", "pool debug\n"})
    {
        SCOPED_TRACE(conf);
        testkit::LogCapture log(conf);
        try
        {
            FailCheck();
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const std::logic_error& error)
        {
            EXPECT_STREQ(error.what(), "count > 0");
        }
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, "pool");
        EXPECT_EQ(lines[0].level, "error");
        EXPECT_EQ(lines[0].message, FailureMessage());
    }
}

// Where the category admits neither error nor except, or the logger writes nothing at all, a failure is
// silent and returns.
TEST(Assertion, AFailureReturnsWhereNothingIsAdmitted)
{
    {
        testkit::LogCapture log("pool assert\n");
        EXPECT_NO_THROW(FailCheck());
        EXPECT_TRUE(log.Lines().empty());
    }
    EXPECT_NO_THROW(FailCheck());
}

TEST(Assertion, AHoldingConditionWritesAndThrowsNothing)
{
    testkit::LogCapture log("pool debug\n");
    EXPECT_NO_THROW(CheckAssertion(true, "count > 0", "pool", __FILE__, __LINE__, "extra"));
    EXPECT_TRUE(log.Lines().empty());
}

// An audio thread never throws: its failure is queued as a line and written later.
TEST(Assertion, AnAudioThreadFailureIsWrittenButNeverThrown)
{
    testkit::LogCapture log("pool debug\n");
    {
        CLog::ScopedAudioThread audio;
        EXPECT_NO_THROW(FailCheck());
    }
    CLog::GetInstance()->DrainAudioLines();
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, FailureMessage());
}

// The write-only form keeps the file name as given and adds nothing after the line break.
TEST(Assertion, TheWriteOnlyFormNeverThrows)
{
    testkit::LogCapture log("internal debug\n");
    EXPECT_NO_THROW(LogAssertFailure("internal", "false", "a/Controller", 7));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "error");
    EXPECT_EQ(lines[0].message, "assert fail  => false\nat file : a/Controller:7\n");
}
} // namespace
