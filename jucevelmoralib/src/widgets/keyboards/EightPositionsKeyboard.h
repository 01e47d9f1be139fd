#pragma once

// The "eight-positions-keyboard" element: a piano keyboard drawn from pre-rendered key images. Each key shows
// one of eight images chosen by its own pressed state and by whether the white and the black key to its left
// are pressed, so that a pressed neighbour reveals the side of a key. Each note writes velocity / 127 to its
// note parameter while held and 0 when released; a drag plays a glissando; whoever changes a note parameter,
// the keys show it.
//
// The image folder holds "info.txt" and one sub-folder per key, "key_<note>", whose files are named
// "[<part>_]pos_<1-8>_x_<x offset>.<ext>" ("lower" as part: the front of a white key, else the upper part).

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"
#include "jucevelmoralib/src/widgets/keyboards/IKeyboard.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
class EightPositionsKeyboardKey : public ButtonControlled
{
public:
    // Throws CException for a discrete parameter.
    EightPositionsKeyboardKey(const std::string& name, int note,
                              DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintComponent(juce::Graphics& g) override;

    // Pressed + 2 x black key to the left pressed + 4 x white key to the left pressed.
    int ComputePositionIndex() const;
    // The stored path of the position index with the size folder of now; "" with a log line when none.
    std::string GetKeyPositionImagePath(int index) const;
    // Loads the image of the stored position index.
    void RefreshImage();
    // Writes velocity / 127 to the note's parameter in one gesture.
    void SendVelocity(int velocity);

    int mNote = 0;
    int mPositionIndex = 0;
    bool mWhiteLeftPressed = false;
    bool mBlackLeftPressed = false;
    std::vector<std::string> mPositionPaths;
    juce::Image mCurrentImage;
};

class EightPositionsKeyboard : public DeclarativeUI::SmartComponent,
                               public DeclarativeUI::ISmartComponentListener,
                               public IKeyboard
{
public:
    struct KeyDescription
    {
        std::array<std::string, 8> mLowerPaths;
        std::array<std::string, 8> mUpperPaths;
        std::array<int, 8> mXOffsets {};
        std::array<int, 8> mWidths {};
        std::array<int, 8> mLowerHeights {};
        std::array<int, 8> mUpperHeights {};
        juce::Component::SafePointer<EightPositionsKeyboardKey> mLowerKey;
        juce::Component::SafePointer<EightPositionsKeyboardKey> mUpperKey;
    };

    // Throws CException on a bad description or image folder.
    static EightPositionsKeyboard* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                          DeclarativeUI::SShared& context);

    // Scans the image folder; throws CException when it is missing or does not describe the keys.
    EightPositionsKeyboard(const std::string& name, const std::string& folder, std::int32_t firstParamId,
                           int firstMidiNote, int keyCount, DeclarativeUI::IParameterControllerGenerator* generator,
                           float keyPositionScale, bool transparency);
    // Releases every sounding note.
    ~EightPositionsKeyboard() override;

    void UpdateAfterChildrenLoading() override;
    void InitAsynchronouslyAtTheEnd() override;
    void LayoutChildren() override;
    // A new scale or size folder: the keys reload their images and the keyboard its scale.
    void UpdateAfterScaleChange() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onToggleStateChanged(DeclarativeUI::SmartComponent* component) override;

    int GetVelocity(bool isBlackKey, bool plainScale, const int& y, const int& keyHeight) override;

    const std::map<int, KeyDescription>& GetKeys() const { return mKeys; }
    int GetImagesWidth() const { return mImagesWidth; }
    float GetBlackKeyRatio() const { return mBlackKeyRatio; }
    void SetBlackKeyHeight(int height);
    // The note that sounds for the press that started on the note, -1 when none.
    int CurrentNoteOf(int origin) const;

private:
    struct DragState
    {
        int mCurrentNote = -1;
        int mLastX = 0;
        int mLastY = 0;
    };

    void LoadImages(const std::string& folder);
    void BuildKeys();
    void RefreshLayout();
    void PlaceNote(int note);
    void NoteOn(int note, int velocity, int origin);
    void NoteOff(int origin);
    void ReleaseAll();
    void MeasureBlackKeyRatio(const EightPositionsKeyboardKey& key);
    // Sets one neighbour flag on both parts of the note and places it.
    void SetNeighbourFlag(int note, bool white, bool pressed);
    int VelocityOf(int note, float y, int keyHeight);
    // Key path with the current size folder put back as "__SIZE__".
    std::string AsTemplate(const std::string& path) const;
    void Refresh(EightPositionsKeyboardKey* key, bool force);

    DeclarativeUI::IParameterControllerGenerator* mGenerator = nullptr;
    std::map<int, KeyDescription> mKeys;
    std::unordered_map<unsigned, DragState> mDragStates;
    std::int32_t mFirstParamId = -1;
    int mFirstMidiNote = 0;
    int mKeyCount = 0;
    bool mTransparency = false;
    float mScale = 1.0f;
    float mKeyPositionScale = 1.0f;
    int mImagesWidth = -1;
    DeclarativeUI::SmartComponent mTransformed;
    float mBlackKeyRatio = 1.0f;
    bool mBlackKeyRatioKnown = false;
    int mBlackKeyHeight = 0;
    std::string mSizeFolder;
};
} // namespace JuceVelmoraLib
