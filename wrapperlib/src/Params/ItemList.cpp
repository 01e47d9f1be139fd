/*
 * Joins item lists so that automatic values keep counting on across the seam.
 */
#include "wrapperlib/src/Params/ItemList.h"

#include "basictools/CException.h"

namespace WrapperLib
{
void ItemList::Append(const ItemList& other)
{
    if (!mAutomaticValues || !other.mAutomaticValues)
        THROW_CEXCEPTION("Can't use item_list with processor_value attributes when it's not the only node.");
    // Taken before the insertion below changes the count: appending values {0, 1} to a list of
    // three items adds 3 and 4.
    const int32_t shift = static_cast<int32_t>(mValues.size());
    // Copy first: other may be this list.
    const std::vector<std::string> texts = other.mTexts;
    const std::vector<int32_t> values = other.mValues;
    mTexts.insert(mTexts.end(), texts.begin(), texts.end());
    for (int32_t value : values)
        mValues.push_back(value + shift);
}
} // namespace WrapperLib
