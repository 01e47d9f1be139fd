/*
 * Checks the expression evaluator with tables of expression text against expected values or
 * expected error text. Each case of the value table runs with an ordered and a hashed constant
 * table, which must agree. Error cases pass through ErrorOf, which catches the CException and cuts
 * off its source location, and are compared with the text built by Formatted. Further tests cover
 * name reading, unterminated input, stepping the parser by hand and the nesting limit.
 */
#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const ArithmeticExpression::OrderedConstants kOrdered {{"W", 200.0}, {"H", 50.5}, {"zero", 0.0}, {"a.b", 3.0}};
const ArithmeticExpression::HashedConstants kHashed {{"W", 200.0}, {"H", 50.5}, {"zero", 0.0}, {"a.b", 3.0}};

struct ValueCase
{
    const char* mExpression;
    double mExpected;
};

// The CException's message part (what() without the "(file:line)" suffix).
std::string ErrorOf(const std::string& expression)
{
    try
    {
        ArithmeticExpression::Evaluate(expression, kOrdered);
    }
    catch (const Velmora::CException& e)
    {
        const std::string text = e.what();
        // Searches from the end because the expression may hold parentheses itself: for "1 + (2"
        // the first '(' belongs to the text and the last one opens the location.
        return text.substr(0, text.rfind('('));
    }
    return "<no exception>";
}

// The caret is a zero-based offset: 4 puts four blanks before '^', under the fifth character.
std::string Formatted(const std::string& message, const std::string& expression, size_t caret)
{
    return message + " in expression:\n" + expression + "\n" + std::string(caret, ' ') + "^\n";
}
} // namespace

TEST(ExpressionTests, OperatorsPrecedenceAndAssociativity)
{
    // Powers group from the left, so 2 ^ 3 ^ 2 is 8 ^ 2 = 64, and a sign binds tighter, so -2 ^ 2
    // is 4. The backslash rounds down (-7 by 2 gives -4), while % keeps the sign of the left side.
    // Comparisons yield 0 or 1 and chain: 3 > 2 > 1 becomes 1 > 1, which is 0. Blanks inside a
    // number are skipped, so "1 2" is 12, yet a single blank between count's parentheses makes one
    // argument.
    const ValueCase cases[] = {
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"7 - 2 - 1", 4},
        {"2 ^ 3 ^ 2", 64},
        {"2 * 3 ^ 2", 36},
        {"-2 ^ 2", 4},
        {"7 \\ 2", 3},
        {"-7 \\ 2", -4},
        {"8 \\ 2", 4},
        {"7 % 3", 1},
        {"-7 % 3", -1},
        {"3 M 5", 5},
        {"5 M 3", 5},
        {"3 m 5", 3},
        {"10 / 4", 2.5},
        {"1 < 2 < 3", 1},
        {"3 > 2 > 1", 0},
        {"2 gt 1", 1},
        {"1 ge 1", 1},
        {"1 lt 1", 0},
        {"1 le 1", 1},
        {"1 <= 0", 0},
        {"1 > = 1", 1},
        {"2 == 2.0", 1},
        {"1 = = 1", 1},
        {"1 != 1", 0},
        {"1 ! = 2", 1},
        {"3 eq 3", 1},
        {"3 ne 3", 0},
        {"1 && 0", 0},
        {"1 and 2", 1},
        {"0 || 0", 0},
        {"0 or 3", 1},
        {"!0", 1},
        {"!5", 0},
        {"!!7", 1},
        {"++-+3", -3},
        {"--3", 3},
        {"1 + 1 == 2 && 3 > 2", 1},
        {"1 2", 12},
        {"1 000", 1000},
        {"1 . 5", 1.5},
        {".5", 0.5},
        {" 42 ", 42},
        {"count(a, b, c)", 3},
        {"count()", 0},
        {"count( )", 1},
        {"2 * count(x,y)", 4},
        {"W / 2 + 4", 104},
        {"${W} / 2 + 4", 104},
        {"W M H", 200},
        {"zero or 1", 1},
        {"a.b * 2", 6},
    };
    for (const ValueCase& c : cases)
    {
        EXPECT_DOUBLE_EQ(ArithmeticExpression::Evaluate(c.mExpression, kOrdered), c.mExpected) << c.mExpression;
        EXPECT_DOUBLE_EQ(ArithmeticExpression::Evaluate(c.mExpression, kHashed), c.mExpected) << c.mExpression;
    }
}

TEST(ExpressionTests, FloatingPointRulesWithoutErrors)
{
    EXPECT_TRUE(std::isinf(ArithmeticExpression::Evaluate("1 / 0")));
    const double nan = ArithmeticExpression::Evaluate("0 / 0");
    EXPECT_TRUE(std::isnan(nan));
    // A NaN compares equal under "==" and fails every ordering.
    EXPECT_EQ(ArithmeticExpression::Evaluate("0/0 == 1"), 1.0);
    EXPECT_EQ(ArithmeticExpression::Evaluate("0/0 < 1"), 0.0);
    // NaN equals 0 by the same rule, so its negation is 1.
    EXPECT_EQ(ArithmeticExpression::Evaluate("!(0/0)"), 1.0);
    EXPECT_TRUE(std::isinf(ArithmeticExpression::Evaluate("1 \\ 0")));
}

TEST(ExpressionTests, ErrorsShowTheExpressionWithACaret)
{
    struct ErrorCase
    {
        const char* mExpression;
        const char* mMessage;
        size_t mCaret;
    };
    // For a half-written operator the caret stands after its first character and any blanks:
    // offset 4 in "1 & 2". "0 and y" still fails, so a false left side doesn't spare the lookup on
    // the right. "${W" finds W but consumes just "${", which leaves the W at offset 2 as a stray
    // character. A tab is no blank: it joins the name before it.
    const ErrorCase cases[] = {
        {"1 + (2", "Mismatched parentheses", 6},
        {"1 +", "Unexpected end", 3},
        {"", "Unexpected end", 0},
        {"1 & 2", "Unknown operator '& 2', did you mean '&&' ?", 4},
        {"1 |", "Unknown operator '|', did you mean '||' ?", 3},
        {"1 ax", "Unknown operator 'ax', did you mean 'and' ?", 3},
        {"1 = 2", "Unknown operator '= 2', did you mean '==' ?", 4},
        {"1 lx 2", "Unknown operator 'lx', did you mean 'lt' or 'le' ?", 3},
        {"1 g", "Unknown operator 'g', did you mean 'gt' or 'ge' ?", 3},
        {"2 x", "Unknown character or missing operator", 2},
        {"2 )", "Unknown character or missing operator", 2},
        {"1 + * 2", "Missing operand", 4},
        {"count(1, 2", "Mismatched parentheses for count().", 6},
        {"count(", "Mismatched parentheses for count().", 6},
        {"1 + nope", "Unknown constant: nope", 4},
        {"0 and y", "Unknown constant: y", 6},
        {"${Q", "Unknown constant: Q", 0},
        {"${W", "Unknown character or missing operator", 2},
        {"W\t+ 1", "Unknown constant: W\t", 0},
        {"1\t+ 1", "Unknown character or missing operator", 1},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(ErrorOf(c.mExpression), Formatted(c.mMessage, c.mExpression, c.mCaret)) << c.mExpression;
}

TEST(ExpressionTests, WordOperatorsAndMinMaxAfterAnOperand)
{
    // A word after a complete operand starting with M or m is the maximum or minimum of the rest.
    const ArithmeticExpression::OrderedConstants names {{"ax", 9.0}, {"ore", 7.0}};
    // Read as 2 m ax, the smaller of 2 and 9; the capital M on the next line takes the larger.
    EXPECT_EQ(ArithmeticExpression::Evaluate("2 max", names), 2.0);
    EXPECT_EQ(ArithmeticExpression::Evaluate("2 Max", names), 9.0);
    EXPECT_EQ(ArithmeticExpression::Evaluate("2 Move", ArithmeticExpression::OrderedConstants {{"ove", -1.0}}), 2.0);
    EXPECT_EQ(ArithmeticExpression::Evaluate("0 or ore", names), 1.0);
}

TEST(ExpressionTests, NamesTakeEmbeddedReferencesAndStopAtOperators)
{
    const ArithmeticExpression::OrderedConstants names {{"pre${x}post", 5.0}, {"a{b", 2.0}, {"n", 3.0}};
    EXPECT_EQ(ArithmeticExpression::Evaluate("pre${x}post * n", names), 15.0);
    EXPECT_EQ(ArithmeticExpression::Evaluate("a{b+n", names), 5.0);
    EXPECT_EQ(ArithmeticExpression::ReadName("abc-d").mText, "abc");
    EXPECT_EQ(ArithmeticExpression::ReadName("${name} rest").mLength, 7u);
    // Without a closing brace the length covers just "${", not the name after it.
    EXPECT_EQ(ArithmeticExpression::ReadName("${open").mLength, 2u);
    EXPECT_EQ(ArithmeticExpression::ReadName("whole").mLength, 5u);
}

TEST(ExpressionTests, ExpressionNeedNotBeTerminated)
{
    const std::string text = "12+34";
    // The view ends before the '4', so 12+3 is evaluated; reading on to the string's terminator
    // would give 46.
    EXPECT_EQ(ArithmeticExpression::Evaluate(std::string_view(text.data(), 4)), 15.0);
}

TEST(ExpressionTests, CallersCanRunTheLevelsThemselves)
{
    ArithmeticExpression parser("W - 1 )", kHashed);
    EXPECT_EQ(parser.ParseExpression(), 199.0);
    // ParseExpression skips the blank and stops at the ')' without an error; CheckNothingLeft is
    // what turns leftovers into one.
    EXPECT_EQ(parser.Position(), 6u);
    EXPECT_THROW(parser.CheckNothingLeft(), Velmora::CException);
}

TEST(ExpressionTests, DeepNestingThrowsInsteadOfOverflowingTheStack)
{
    for (const char* opener : {"(", "-", "!"})
    {
        std::string text;
        for (int i = 0; i < 100000; ++i)
            text += opener;
        text += "1";
        const std::string error = ErrorOf(text);
        EXPECT_EQ(error.rfind("Expression nested too deeply in expression:\n", 0), 0u) << opener;
        // The caret sits under the opener that went one level too deep.
        EXPECT_EQ(error.substr(error.size() - ArithmeticExpression::kMaxNesting - 3),
                  "\n" + std::string(ArithmeticExpression::kMaxNesting, ' ') + "^\n")
            << opener;
    }
    // Many unary plus signs are a loop, not nesting.
    EXPECT_EQ(ArithmeticExpression::Evaluate(std::string(100000, '+') + "1"), 1.0);

    std::string nested;
    // Exactly kMaxNesting levels must still pass, which together with the caret check above fixes
    // the limit from both sides.
    for (int i = 0; i < ArithmeticExpression::kMaxNesting; ++i)
        nested += "(";
    nested += "2";
    nested += std::string(ArithmeticExpression::kMaxNesting, ')');
    EXPECT_EQ(ArithmeticExpression::Evaluate(nested), 2.0);
}
