/*
 * Makes each click move a discrete parameter by a fixed number of values, wrapping or stopping at
 * the ends and passing over skipped values. ReadFeatureAttributes checks the parameter and builds
 * mAllowed, one flag per value, where an empty list means nothing is skipped. FeatureValueForState
 * turns the current value into an index, asks NextIndex for the next one and converts it back to
 * the 0 to 1 range.
 */
#include "jucevelmoralib/src/widgets/buttons/features/WithParamIncrement.h"

#include "jucevelmoralib/src/Attributes/AttributeTable.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace JuceVelmoraLib
{
void WithParamIncrement::AddAttributes(AttributeTable& table)
{
    table.AddAccessors<WithParamIncrement, int>(
        "increment", [](const WithParamIncrement& f) { return f.mIncrement; },
        [](WithParamIncrement& f, int value) {
            if (f.mIncrement != value)
                f.mIncrement = value;
        },
        1);
    table.AddAccessors<WithParamIncrement, bool>(
        "wrap", [](const WithParamIncrement& f) { return f.mWrap; },
        [](WithParamIncrement& f, bool value) {
            if (f.mWrap != value)
                f.mWrap = value;
        },
        true);
}

void WithParamIncrement::ReadFeatureAttributes(const rapidxml::xml_node<char>* element,
                                               const rapidxml::xml_node<char>* style, BasicShared& context)
{
    IButton& button = GetButton();
    const std::string name = button.GetNameUtf8();
    if (!button.IsBound())
        THROW_CEXCEPTION("[WithParamIncrement] " + name + " doesn't control any parameter.");
    if (!button.IsParamDiscrete(-1))
        THROW_CEXCEPTION("[WithParamIncrement] " + name + " doesn't control a discrete parameter.");
    button.mMonostable = true;
    const int n = button.GetParamItemCount(-1);
    const auto& constants = context.mDoubleConstants;
    const int increment = XMLUtils::GetOptionalAttributeWithMax<int>("increment", element, style, mIncrement, constants,
                                                                     std::numeric_limits<int>::max());
    // Reduces whole turns and keeps the sign: with 5 values, 7 becomes 2 and -7 becomes -2. The
    // test on n avoids a division by zero.
    mIncrement = n > 0 ? increment % n : increment;
    mWrap = XMLUtils::GetOptionalBoolAttribute("wrap", element, style, mWrap, constants);

    // Reading the skip list needs an SShared; with another context the increment and wrap settings
    // still apply.
    const auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        return;
    const std::vector<std::string> skipped = shared->GetAttributeStringList("skip-values", element, style, ",");
    if (skipped.empty())
        return;
    mAllowed.assign(static_cast<size_t>(std::max(n, 0)), 1);
    for (const std::string& item : skipped)
    {
        // Items are expressions, and the fraction is dropped: 2.9 skips index 2.
        const double value = ArithmeticExpression::Evaluate(item, constants);
        // Negative and non-finite values are out of range like indexes past the end.
        const double index = std::isfinite(value) ? std::trunc(value) : -1.0;
        if (index < 0.0 || index >= static_cast<double>(n))
        {
            // The message names the index the expression gave; an expression with no number keeps its text.
            const std::string shown = std::isfinite(value) && std::fabs(index) < 1e18
                                          ? std::to_string(static_cast<long long>(index))
                                          : item;
            THROW_CEXCEPTION("[WithParamIncrement] " + name + ": invalid skipped value " + shown +
                             ". Parameter only has " + std::to_string(n) + " discrete values.");
        }
        mAllowed[static_cast<size_t>(index)] = 0;
    }
    // NextIndex counts on at least one value being left to land on.
    if (std::find(mAllowed.begin(), mAllowed.end(), 1) == mAllowed.end())
        THROW_CEXCEPTION("[WithParamIncrement] " + name + ": all its values are skipped, wtf bro ?");
}

int WithParamIncrement::NextIndex(int current, int n) const
{
    if (n < 1)
        return 0;
    const int last = n - 1;
    int lo = 0;
    int hi = last;
    // Narrows the clamping range to the first and last allowed values, so stopping at an end never
    // lands on a skipped one. Flags 0, 1, 1, 0 give lo 1 and hi 2.
    if (!mAllowed.empty())
    {
        const auto first = std::find(mAllowed.begin(), mAllowed.end(), 1);
        const auto end = std::find(mAllowed.rbegin(), mAllowed.rend(), 1);
        if (first != mAllowed.end())
        {
            lo = static_cast<int>(first - mAllowed.begin());
            hi = static_cast<int>(mAllowed.rend() - end) - 1;
        }
    }
    const auto wrapOrClamp = [&](long long t) {
        // Adding n before the second remainder handles steps below zero: with 5 values, -1 becomes
        // 4. The sum is a long long so that a large increment can't overflow.
        return static_cast<int>(mWrap ? ((t % n) + n) % n : std::clamp<long long>(t, lo, hi));
    };
    int u = wrapOrClamp(static_cast<long long>(current) + mIncrement);
    if (!mAllowed.empty())
    {
        // Continues in the direction of the increment. With 5 values and index 3 skipped, a step
        // of 1 from 2 reaches 3 and moves on to 4.
        const int step = mIncrement < 1 ? -1 : 1;
        const auto skipped = [&](int i) {
            return i < 0 || i >= static_cast<int>(mAllowed.size()) || mAllowed[size_t(i)] == 0;
        };
        // At most one walk over every value.
        for (int moves = 0; moves < n && skipped(u); ++moves)
        {
            const int previous = u;
            u = wrapOrClamp(static_cast<long long>(u) + step);
            if (u == previous)
                break;
        }
    }
    return u;
}

std::optional<float> WithParamIncrement::FeatureValueForState(bool on) const
{
    auto& button = const_cast<IButton&>(GetButton());
    const float value = button.GetParamController(-1).GetValue();
    // Steps on just one of the two states, on when mTrigOnMouseDown is set and off otherwise, so
    // going on and off again moves the parameter once.
    if (on == !button.mTrigOnMouseDown)
        return value;
    const int n = button.GetParamItemCount(-1);
    const int last = n - 1;
    // With 5 values, 0.5 gives 2.5 and so index 2; the next index 3 is returned as 3 / 4 = 0.75. A
    // value of 1 gives 5 and is clamped to 4.
    const float scaled = static_cast<float>(n) * value;
    const int current = std::isfinite(scaled)
                            ? static_cast<int>(std::clamp(scaled, 0.0f, static_cast<float>(std::max(last, 0))))
                            : 0;
    const int next = NextIndex(current, n);
    return last > 0 ? static_cast<float>(next) / static_cast<float>(last) : 0.0f;
}

std::optional<bool> WithParamIncrement::FeatureStateFromParam(std::int32_t)
{
    // Keeps the present toggle state whatever the parameter does, since its value is a position in
    // a list and not an on or off.
    return GetButton().GetToggleState();
}
} // namespace JuceVelmoraLib
