#pragma once

// The "soft-keyboard" element: a piano keyboard played with the mouse. Its keys are momentary buttons copied
// from two template children; each key writes velocity / 127 to its note parameter while held and 0 when
// released, and shows itself pressed while its parameter is above 0. The older image form builds the two
// templates itself from four key images.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/keyboards/IKeyboard.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IButton;

class SoftKeyboard : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::IViewControlled,
                     public IKeyboard
{
public:
    // Throws CException on a bad description.
    static SoftKeyboard* Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                DeclarativeUI::SShared& context);

    SoftKeyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::int32_t>& paramIds, int keyCount);
    // Releases every sounding note.
    ~SoftKeyboard() override;

    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    void onMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    int GetVelocity(bool isBlackKey, bool plainScale, const int& y, const int& keyHeight) override;

    void SetStartNoteOffset(int offset);
    int GetStartNoteOffset() const { return mStartNoteOffset; }
    int GetKeyCount() const { return mKeyCount; }
    // The key of the index, null outside the keys.
    IButton* GetKey(int index) const;

protected:
    // The two template children, found once.
    void FindTemplates();
    IButton* mWhiteTemplate = nullptr;
    IButton* mBlackTemplate = nullptr;
    int mFirstMidiNote = 0;
    int mFirstActiveMidiNote = 0;
    bool mStretch = true;

private:
    struct Sounding
    {
        int mKey = -1;
        // The parameter the press wrote, so that its release reaches the same note.
        std::int32_t mParamId = -1;
    };

    void BuildKeys();
    void ReleaseAll();
    // The note parameter of a key under the current offset; -1 (with a warning) outside the list.
    std::int32_t ParamIdOfKey(int key);
    // Writes velocity / 127 for a press at y on the key; the id written, or -1.
    std::int32_t Sound(int key, float y);
    void Silence(std::int32_t paramId);
    int KeyIndexOf(DeclarativeUI::SmartComponent* component) const;
    int FindKeyAt(juce::Point<int> point) const;
    int DisplayedNote(int key) const { return mFirstMidiNote + mStartNoteOffset + key; }

    std::unique_ptr<DeclarativeUI::SmartComponent> mKeysContainer;
    std::map<DeclarativeUI::SmartComponent*, int> mKeyRegistry;
    std::vector<IButton*> mKeys;
    std::vector<bool> mKeyIsBlack;
    std::map<int, Sounding> mSounding;
    int mStartNoteOffset = 0;
    int mKeyCount = 0;
};

class SoftKeyboardWithImages : public SoftKeyboard
{
public:
    using SoftKeyboard::SoftKeyboard;

    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;
    void UpdateAfterChildrenLoading() override;

private:
    IButton* MakeTemplate(const std::string& name, const std::string& releasedRole, const std::string& pressedRole,
                          int width, int height);

    int mWhiteMargin = 0;
};
} // namespace JuceVelmoraLib
