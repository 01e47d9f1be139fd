#pragma once
// The naming context that parameter blocks hand to the parameters inside them.
#include <string>

namespace WrapperLib
{
struct BlockContext
{
    // Full name of the enclosing block instance, put in front of every parameter name below it.
    std::string mNamePrefix;
    std::string mDisplayNamePrefix;
    std::string mProcessorNamePrefix;
    // Joins a prefix and a name with "_" when set, with nothing otherwise.
    bool mSeparator = true;
    // Keeps the name prefix off the processor parameter names.
    bool mNoPrefix = false;
    std::string mParentGroupDefault;
    std::string mGroupDefault;

    // The context at the top of a parameter list.
    static const BlockContext& Top()
    {
        static const BlockContext top;
        return top;
    }
};
} // namespace WrapperLib
