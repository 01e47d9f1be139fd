#pragma once

// A recursive-descent evaluator of one-line arithmetic expressions over a table of named values. It computes
// while it parses; nothing is kept between evaluations. Every error throws CException whose text shows the
// expression with a caret under the failing position.
//
// Precedence, lowest first: "||" "or"; "&&" "and"; "==" "eq" "!=" "ne"; "<" "<=" ">" ">=" "lt" "le" "gt" "ge";
// "+" "-"; "*" "/" "%" "\" (quotient rounded down) "^" (power) "M" (larger) "m" (smaller); then unary "!" "+" "-",
// parentheses, numbers, "count(...)" and names (bare or written "${NAME}"). Only the space is a blank.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

class ArithmeticExpression
{
public:
    using OrderedConstants = std::map<std::string, double>;
    using HashedConstants = std::unordered_map<std::string, double>;

    // Nesting of parentheses and unary operators deeper than this throws "Expression nested too deeply".
    static constexpr int kMaxNesting = 256;

    // The value of the whole expression; text left over throws "Unknown character or missing operator".
    static double Evaluate(std::string_view expression, const OrderedConstants& constants);
    static double Evaluate(std::string_view expression, const HashedConstants& constants);
    // Over an empty table.
    static double Evaluate(std::string_view expression);

    // A parser positioned at the start of the expression, for callers that run the levels themselves. The
    // expression's characters and the table must outlive it.
    ArithmeticExpression(std::string_view expression, const OrderedConstants& constants);
    ArithmeticExpression(std::string_view expression, const HashedConstants& constants);

    // Level 1 ("||", "or") down to level 7 (unary operators and operands), each reading from the position.
    double ParseExpression();
    double ParseAnd();
    double ParseEquality();
    double ParseRelational();
    double ParseAdditive();
    double ParseMultiplicative();
    double ParsePrimary();
    double ParseConstant();
    double ReadNumber();

    // A name at the start of rest: its text and how many characters it takes.
    struct Name
    {
        std::string_view mText;
        size_t mLength = 0;
    };
    static Name ReadName(std::string_view rest);

    // Reads the operator text, skipping blanks before each of its characters; a mismatch throws.
    void ExpectOperator(std::string_view op);

    // The error text: the message, " in expression:\n", the expression, "\n", blanks up to the caret, "^\n".
    std::string FormatError(const std::string& message, size_t caret) const;

    size_t Position() const { return mPosition; }
    bool AtEnd() const { return mPosition >= mExpression.size(); }
    // Throws "Unknown character or missing operator" when characters are left.
    void CheckNothingLeft() const;

private:
    using Lookup = bool (*)(const void* table, std::string_view name, double& value);

    ArithmeticExpression(std::string_view expression, const void* table, Lookup lookup);

    [[noreturn]] void Fail(const std::string& message, size_t caret) const;
    char Peek() const;
    void SkipBlanks();

    // Counts nesting for the recursive operand forms.
    class NestingGuard
    {
    public:
        explicit NestingGuard(ArithmeticExpression& parser);
        ~NestingGuard();
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        ArithmeticExpression& mParser;
    };

    std::string_view mExpression;
    size_t mPosition = 0;
    const void* mTable = nullptr;
    Lookup mLookup = nullptr;
    int mNesting = 0;
};
