/*
 * Evaluate builds a parser, runs the loosest level and then checks that nothing is left over. Each
 * binary level calls the next tighter one for its operands and loops over its own operators, so
 * operators of one level group from the left; ParsePrimary closes the circle by calling
 * ParseExpression for parentheses. The methods share one cursor, mPosition, which only moves
 * forward. The table is reached through an untyped pointer and a matching lookup function, which
 * lets one parser serve both map types.
 */
#include "basictools/ArithmeticExpression.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>

namespace
{
// Table must be the type the pointer was made from, as the cast is unchecked; the two public
// constructors pair them. On a miss value stays untouched.
template <class Table>
bool LookupIn(const void* table, std::string_view name, double& value)
{
    const Table& constants = *static_cast<const Table*>(table);
    const auto found = constants.find(std::string(name));
    if (found == constants.end())
        return false;
    value = found->second;
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Ends a bare name. Letters, digits and '.' are not stops, so a word operator needs a blank after
// a name: "a or b" is three parts, "aorb" is one name.
bool IsNameStop(char c)
{
    switch (c)
    {
    case ' ':
    case '(':
    case ')':
    case '*':
    case '/':
    case '\\':
    case '%':
    case '+':
    case '-':
    case '<':
    case '>':
    case '=':
    case '!':
    case '&':
    case '|':
    case '$':
    case '{': return true;
    default: return false;
    }
}

double Truth(bool value)
{
    return value ? 1.0 : 0.0;
}

// The quotient rounded toward minus infinity when it is finite, within the 64-bit range and not whole.
double FloorDivide(double left, double right)
{
    const double quotient = left / right;
    if (std::isfinite(quotient) && quotient >= -9223372036854775808.0 && quotient < 9223372036854775808.0)
        return std::floor(quotient);
    return quotient;
}
} // namespace

double ArithmeticExpression::Evaluate(std::string_view expression, const OrderedConstants& constants)
{
    ArithmeticExpression parser(expression, constants);
    const double value = parser.ParseExpression();
    // ParseExpression stops at the first character it cannot use without calling it an error, so
    // "a b" would quietly answer a without this check. Blanks at the end have already been
    // consumed by the levels.
    parser.CheckNothingLeft();
    return value;
}

double ArithmeticExpression::Evaluate(std::string_view expression, const HashedConstants& constants)
{
    ArithmeticExpression parser(expression, constants);
    const double value = parser.ParseExpression();
    parser.CheckNothingLeft();
    return value;
}

double ArithmeticExpression::Evaluate(std::string_view expression)
{
    static const OrderedConstants kEmpty;
    return Evaluate(expression, kEmpty);
}

ArithmeticExpression::ArithmeticExpression(std::string_view expression, const OrderedConstants& constants)
    : ArithmeticExpression(expression, &constants, &LookupIn<OrderedConstants>)
{
}

ArithmeticExpression::ArithmeticExpression(std::string_view expression, const HashedConstants& constants)
    : ArithmeticExpression(expression, &constants, &LookupIn<HashedConstants>)
{
}

ArithmeticExpression::ArithmeticExpression(std::string_view expression, const void* table, Lookup lookup)
    : mExpression(expression), mTable(table), mLookup(lookup)
{
}

ArithmeticExpression::NestingGuard::NestingGuard(ArithmeticExpression& parser) : mParser(parser)
{
    // Checked before counting: when Fail throws here the guard was never built, its destructor
    // does not run and the count stays balanced. The 257th open level is the one refused.
    if (mParser.mNesting >= kMaxNesting)
        mParser.Fail("Expression nested too deeply", mParser.mPosition);
    ++mParser.mNesting;
}

ArithmeticExpression::NestingGuard::~NestingGuard()
{
    --mParser.mNesting;
}

char ArithmeticExpression::Peek() const
{
    return mPosition < mExpression.size() ? mExpression[mPosition] : '\0';
}

void ArithmeticExpression::SkipBlanks()
{
    while (mPosition < mExpression.size() && mExpression[mPosition] == ' ')
        ++mPosition;
}

std::string ArithmeticExpression::FormatError(const std::string& message, size_t caret) const
{
    std::string text = message;
    text += " in expression:\n";
    text.append(mExpression);
    text += '\n';
    // One blank per character before the fault: "1 + )" fails with "Missing operand" at 4, which
    // puts the caret under the ')'.
    text.append(caret, ' ');
    text += "^\n";
    return text;
}

void ArithmeticExpression::Fail(const std::string& message, size_t caret) const
{
    THROW_CEXCEPTION(FormatError(message, caret));
}

void ArithmeticExpression::CheckNothingLeft() const
{
    if (!AtEnd())
        Fail("Unknown character or missing operator", mPosition);
}

void ArithmeticExpression::ExpectOperator(std::string_view op)
{
    const size_t start = mPosition;
    for (const char expected : op)
    {
        // Blanks inside an operator are accepted, so "| |" reads as "||".
        SkipBlanks();
        if (AtEnd() || Peek() != expected)
        {
            // What was found: from the operator's first character to the mismatching one.
            const size_t stop = std::min(mPosition + 1, mExpression.size());
            // For "a =b" the '=' matches and the 'b' does not, so found is "=b". At the end of the
            // text only what was read is quoted.
            const std::string found(mExpression.substr(start, std::max<size_t>(stop - start, 1)));
            Fail("Unknown operator '" + found + "', did you mean '" + std::string(op) + "' ?", mPosition);
        }
        ++mPosition;
    }
}

double ArithmeticExpression::ParseExpression()
{
    double value = ParseAnd();
    for (;;)
    {
        SkipBlanks();
        const char c = Peek();
        if (AtEnd() || (c != '|' && c != 'o'))
            return value;
        ExpectOperator(c == '|' ? "||" : "or");
        // The right side is computed even when the left one settles the answer, because computing
        // it is what moves the position. "1 || x" therefore still throws when x is unknown.
        const double right = ParseAnd();
        value = Truth(value != 0.0 || right != 0.0);
    }
}

double ArithmeticExpression::ParseAnd()
{
    double value = ParseEquality();
    for (;;)
    {
        SkipBlanks();
        const char c = Peek();
        if (AtEnd() || (c != '&' && c != 'a'))
            return value;
        ExpectOperator(c == '&' ? "&&" : "and");
        const double right = ParseEquality();
        value = Truth(value != 0.0 && right != 0.0);
    }
}

double ArithmeticExpression::ParseEquality()
{
    double value = ParseRelational();
    for (;;)
    {
        SkipBlanks();
        const char c = Peek();
        if (AtEnd())
            return value;
        bool equal;
        switch (c)
        {
        case '=':
            ExpectOperator("==");
            equal = true;
            break;
        case 'e':
            ExpectOperator("eq");
            equal = true;
            break;
        case '!':
            ExpectOperator("!=");
            equal = false;
            break;
        case 'n':
            ExpectOperator("ne");
            equal = false;
            break;
        default: return value;
        }
        const double right = ParseRelational();
        // A NaN operand is neither less nor greater, so it compares equal.
        const bool same = !(value < right || value > right);
        // The result is the left side of the next round: "2 == 2 == 2" compares 1 with 2 and gives
        // 0.
        value = Truth(equal ? same : !same);
    }
}

double ArithmeticExpression::ParseRelational()
{
    double value = ParseAdditive();
    for (;;)
    {
        SkipBlanks();
        const char c = Peek();
        if (AtEnd())
            return value;
        bool less;
        bool orEqual = false;
        if (c == '<' || c == '>')
        {
            less = c == '<';
            ++mPosition;
            SkipBlanks();
            if (!AtEnd() && Peek() == '=')
            {
                orEqual = true;
                ++mPosition;
            }
        }
        else if (c == 'l' || c == 'g')
        {
            less = c == 'l';
            ++mPosition;
            SkipBlanks();
            const char next = Peek();
            if (!AtEnd() && (next == 't' || next == 'e'))
            {
                orEqual = next == 'e';
                ++mPosition;
            }
            else
            {
                std::string found(1, c);
                if (!AtEnd())
                    found += next;
                Fail("Unknown operator '" + found + "', did you mean " + (less ? "'lt' or 'le'" : "'gt' or 'ge'") +
                         " ?",
                     mPosition);
            }
        }
        else
        {
            return value;
        }
        // Chains compare the earlier 0 or 1: "3 > 2 > 1" becomes 1 > 1 and gives 0. With a NaN
        // operand all four comparisons give 0.
        const double right = ParseAdditive();
        if (less)
            value = Truth(orEqual ? value <= right : value < right);
        else
            value = Truth(orEqual ? value >= right : value > right);
    }
}

double ArithmeticExpression::ParseAdditive()
{
    double value = ParseMultiplicative();
    for (;;)
    {
        SkipBlanks();
        const char c = Peek();
        if (AtEnd() || (c != '+' && c != '-'))
            return value;
        ++mPosition;
        const double right = ParseMultiplicative();
        value = c == '+' ? value + right : value - right;
    }
}

double ArithmeticExpression::ParseMultiplicative()
{
    // All these operators share one level, power included, and a sign belongs to its operand: "2 ^
    // 3 ^ 2" is 64 and "-2 ^ 2" is 4.
    double value = ParsePrimary();
    for (;;)
    {
        SkipBlanks();
        if (AtEnd())
            return value;
        const char c = Peek();
        switch (c)
        {
        case '*':
        case '/':
        case '%':
        case '\\':
        case '^':
        case 'M':
        case 'm': break;
        default: return value;
        }
        ++mPosition;
        const double right = ParsePrimary();
        switch (c)
        {
        case '*': value = value * right; break;
        case '/': value = value / right; break;
        // The result takes the sign of the left side: "-7 % 3" is -1.
        case '%': value = std::fmod(value, right); break;
        case '\\': value = FloorDivide(value, right); break;
        case '^': value = std::pow(value, right); break;
        case 'M': value = right > value ? right : value; break;
        default: value = right < value ? right : value; break;
        }
    }
}

double ArithmeticExpression::ParsePrimary()
{
    // Only a unary '+' comes round again; the other cases return or throw. It needs no recursion
    // and so does not count as nesting.
    for (;;)
    {
        SkipBlanks();
        if (AtEnd())
            Fail("Unexpected end", mPosition);
        const char c = Peek();
        switch (c)
        {
        case '!':
        {
            // Held until the operand is done, which bounds the stack used by a long run of '!',
            // '-' or '('.
            NestingGuard guard(*this);
            ++mPosition;
            const double operand = ParsePrimary();
            // NaN counts as false here, so its negation is 1.
            return Truth(operand == 0.0 || std::isnan(operand));
        }
        case '(':
        {
            NestingGuard guard(*this);
            ++mPosition;
            const double value = ParseExpression();
            SkipBlanks();
            if (AtEnd() || Peek() != ')')
                Fail("Mismatched parentheses", mPosition);
            ++mPosition;
            return value;
        }
        case '+': ++mPosition; continue;
        case '-':
        {
            NestingGuard guard(*this);
            ++mPosition;
            return -ParsePrimary();
        }
        default: break;
        }

        if (IsDigit(c) || c == '.')
            return ReadNumber();

        if (mExpression.substr(mPosition, 6) == "count(")
        {
            const size_t open = mPosition + 6;
            // The first ')' ends the list. The arguments are counted, not evaluated, so they may
            // be unknown names: "count(a,b,c)" has two commas and gives 3.
            const size_t close = mExpression.find(')', open);
            if (open >= mExpression.size() || close == std::string_view::npos)
                Fail("Mismatched parentheses for count().", open);
            const std::string_view arguments = mExpression.substr(open, close - open);
            mPosition = close + 1;
            if (arguments.empty())
                return 0.0;
            size_t commas = 0;
            for (const char a : arguments)
                if (a == ',')
                    ++commas;
            return static_cast<double>(commas + 1);
        }
        return ParseConstant();
    }
}

double ArithmeticExpression::ReadNumber()
{
    double value = 0.0;
    // Blanks between digits are passed over, so "1 000" is 1000.
    while (!AtEnd())
    {
        const char c = Peek();
        if (IsDigit(c))
            value = value * 10.0 + (c - '0');
        else if (c != ' ')
            break;
        ++mPosition;
    }
    if (!AtEnd() && Peek() == '.')
    {
        ++mPosition;
        // Each digit weighs a tenth of the one before: "2.75" adds 7 * 0.1 and 5 * 0.01 to 2. A
        // lone "." gives 0, and a second '.' ends the number.
        double factor = 0.1;
        while (!AtEnd())
        {
            const char c = Peek();
            if (IsDigit(c))
            {
                value += (c - '0') * factor;
                factor *= 0.1;
            }
            else if (c != ' ')
            {
                break;
            }
            ++mPosition;
        }
    }
    return value;
}

// Text and length differ for the braced form: "${abc}" gives the text abc and the length 6. The
// text is a view into rest, not a copy.
ArithmeticExpression::Name ArithmeticExpression::ReadName(std::string_view rest)
{
    if (rest.substr(0, 2) == "${")
    {
        const size_t close = rest.find('}', 2);
        if (close == std::string_view::npos)
            return {rest.substr(2), 2};
        return {rest.substr(2, close - 2), close + 1};
    }

    size_t i = 0;
    while (i < rest.size())
    {
        const char c = rest[i];
        if (!IsNameStop(c))
        {
            ++i;
            continue;
        }
        if (i > 0 && (c == '$' || c == '{'))
        {
            // A reference embedded in a name belongs to it, up to and including its '}'.
            const size_t close = rest.find('}', i);
            // Going on after the '}' lets the name continue: "a${b}c" is one name of six
            // characters.
            i = close == std::string_view::npos ? i + 1 : close + 1;
            continue;
        }
        break;
    }
    return {rest.substr(0, i), i};
}

double ArithmeticExpression::ParseConstant()
{
    SkipBlanks();
    const size_t start = mPosition;
    const Name name = ReadName(mExpression.substr(mPosition));
    if (name.mText.empty())
        Fail("Missing operand", start);
    double value = 0.0;
    if (!mLookup(mTable, name.mText, value))
        Fail("Unknown constant: " + std::string(name.mText), start);
    mPosition += name.mLength;
    return value;
}
