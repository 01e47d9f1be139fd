#pragma once
// The choices of a discrete parameter: item texts with the processor value of each item.
#include "basictools/PotardMapper.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace WrapperLib
{
struct ItemList
{
    std::vector<std::string> mTexts;
    std::vector<int32_t> mValues;
    // True while no item has given an explicit processor value.
    bool mAutomaticValues = true;

    // Longest accepted item text, in bytes.
    static constexpr size_t kMaxTextLength = 256;

    size_t Size() const { return mTexts.size(); }
    // Appends the other list's items, their values shifted by this list's item count. Either list having
    // explicit values throws CException.
    void Append(const ItemList& other);
};

// An item list or a knob mapping that applies from one instrument version on.
struct VersionedValueRecord
{
    std::array<int32_t, 3> mVersion {0, 0, 0};
    ItemList* mItemList = nullptr;
    MappingTools::PotardMapper mMapping;
};
} // namespace WrapperLib
