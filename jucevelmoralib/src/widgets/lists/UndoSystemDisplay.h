#pragma once

// The undo history in the GUI: a group whose "Undo" and "Redo" buttons follow what the history allows and
// name the step they would take back or do again, and a list of every state of the history with the current
// one selected, where a click moves the history to the clicked state.

#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/widgets/lists/ResultList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class Button;

// The undo access a build context offers: the getter, or one made over the history of the parameter
// controllers' generator; null when the context has neither.
std::unique_ptr<IUndoSystemGetter> MakeUndoSystemGetter(DeclarativeUI::SShared& context);

class UndoSystemDisplay : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public IUndoSystem::Listener
{
public:
    UndoSystemDisplay(const std::string& name, std::unique_ptr<IUndoSystemGetter> undoSystem);
    ~UndoSystemDisplay() override;

    // Throws CException for a "tooltip-max-length" above 2147483647.
    static UndoSystemDisplay* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context);

    void SetMaxLength(std::uint64_t maxLength);
    // The tooltip text as the buttons show it: shorter than the limit stays, else cut at a character boundary
    // within the kept length and followed by "...".
    std::string Shorten(const std::string& text) const;

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void OnUndoHistoryChanged() override;

    Button* GetUndoButton() const { return mUndoButton; }
    Button* GetRedoButton() const { return mRedoButton; }
    std::uint64_t GetMaxLength() const { return mMaxLength; }
    std::uint64_t GetCutLength() const { return mCutLength; }

private:
    std::unique_ptr<IUndoSystemGetter> mUndoSystem;
    bool mRegistered = false;
    Button* mUndoButton = nullptr;
    Button* mRedoButton = nullptr;
    Button* mHistoryButton = nullptr;
    std::uint64_t mMaxLength = 150;
    std::uint64_t mCutLength = 147;
    const std::string mEllipsis = "...";
};

struct SUndoSystemDisplayListRow
{
    std::string mName;
    std::string Text(std::int32_t) const { return mName; }
};

class UndoSystemDisplayList : public ResultList, public SRows<SUndoSystemDisplayListRow>, public IUndoSystem::Listener
{
public:
    UndoSystemDisplayList(const std::string& name, const ResultListStyle& style,
                          std::unique_ptr<IUndoSystemGetter> undoSystem);
    ~UndoSystemDisplayList() override;

    using SRows<SUndoSystemDisplayListRow>::GetText;

    static UndoSystemDisplayList* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         DeclarativeUI::SShared& context);

    void OnUndoHistoryChanged() override;
    void OnRowsChanged() override;
    void NotifySelectionChanged(const std::vector<std::int32_t>& rows) override;
    void CustomizeRowColours(juce::Colour& textColour, juce::Colour& secondaryColour, std::int32_t row) override;

    bool mTextGradient = false;

private:
    std::unique_ptr<IUndoSystemGetter> mUndoSystem;
};
} // namespace JuceVelmoraLib
