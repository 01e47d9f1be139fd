#pragma once
// A filled list's items read and clicked by their texts, as a user finds them on screen.
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetBrowser/SimpleFilledComponent.h"

#include "testkit/gui/InputEvents.h"

#include <string>
#include <vector>

namespace testfixtures
{
// The items' texts, in order.
inline std::vector<std::string> ItemTexts(const JuceVelmoraLib::SimpleFilledComponent& list)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < list.GetItemCount(); ++i)
        texts.push_back(list.GetItemButton(i)->GetText());
    return texts;
}

// The index of the first item with that text; -1 when none has it.
inline int ItemIndexNamed(const JuceVelmoraLib::SimpleFilledComponent& list, const std::string& text)
{
    for (size_t i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemButton(i)->GetText() == text)
            return static_cast<int>(i);
    return -1;
}

// The first item with that text; null when none has it.
inline JuceVelmoraLib::EditableButton* ItemNamed(const JuceVelmoraLib::SimpleFilledComponent& list,
                                                 const std::string& text)
{
    const int index = ItemIndexNamed(list, text);
    return index < 0 ? nullptr : list.GetItemButton(static_cast<size_t>(index));
}

// Hovers the item with that text and clicks it, as the mouse does; false when none has it.
inline bool ClickItemNamed(const JuceVelmoraLib::SimpleFilledComponent& list, const std::string& text)
{
    JuceVelmoraLib::EditableButton* item = ItemNamed(list, text);
    if (item == nullptr)
        return false;
    item->SetForcedHover(true);
    testkit::gui::Click(*item, {3.0f, 3.0f});
    return true;
}
} // namespace testfixtures
