#pragma once

// The two companions of a free piano roll, named in their "free-piano-roll" attribute:
// - "freevelocityroll": a lane that shows each note's velocity as a line with a circle at its start, selects
//   notes and drags their velocities; its edits show in the roll while the mouse is held and are committed
//   into the roll when it is released;
// - "freepianoroll-rangedisplay": a thin strip that shows the roll's cursor or range and the spans of the
//   selected notes.
// Both attach once the whole GUI is built; without their roll they work on their own copies.

#include "jucevelmoralib/src/widgets/rolls/FreePianoRoll.h"

namespace JuceVelmoraLib
{
template <std::size_t N>
class FreeVelocityRoll : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::IViewControlledWithParamList,
                         public FreePianoRollListener<N>
{
public:
    enum Role
    {
        kIsRunning = 0,
        kPosition,
        kTrackLength,
        kRoleCount
    };
    using List = FreeNoteList<N>;
    struct Rect
    {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    static const std::vector<std::string>& RoleNames();
    static DeclarativeUI::SmartComponent* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                 DeclarativeUI::SShared& context);
    FreeVelocityRoll(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames,
                     std::uint32_t trackMax, std::string rollName);
    ~FreeVelocityRoll() override;

    void ReadAttributes(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style,
                        DeclarativeUI::SShared& context);

    void InitAfterAllGUILoaded(BasicShared& context) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void LayoutChildren() override;
    void NotesChanged(const List& notes) override;
    void SelectionRangeChanged(FreeRange range) override;

    virtual juce::Colour GetNoteColour(float velocity01) const;
    void PaintComponent(juce::Graphics& g) override;
    void DrawNote(juce::Graphics& g, float start, float length, float velocity01, bool selected, bool hovered) const;
    // The note under the point: the nearest selected one by distance from its start, else the nearest other.
    int FindNoteAt(float x, float y) const;
    void SelectInRectangle(const Rect& rect);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    const List& GetNotes() const { return mNotes; }
    const List& GetWorkingNotes() const { return mWorking; }
    bool IsEditing() const { return mEditPending; }
    FreeRange GetRange() const { return mRange; }

private:
    bool HasRole(int role) const
    {
        return mParamIds.size() > static_cast<std::size_t>(role) && mParamIds[static_cast<std::size_t>(role)] != -1;
    }
    float PixelsPerBeat() const;
    float HitLevel(int velocity) const;
    void EmitSelectedRange(const List& list);
    void Release();

    std::uint32_t mTrackMaxLength = 32;
    std::string mRollName;
    bool mIsRunning = false;
    float mPlayPosition = 0.0f;
    std::uint32_t mTrackLength = 0;
    bool mPrettyAlpha = false;
    float mPrettyAlphaAmount = 0.1f;
    juce::Colour mPrettyAlphaColour {0xFFFFFFFFu};
    juce::Colour mSelectedPrettyAlphaColour {0xFFFFFFFFu};
    float mNotesHeight = 20.0f;
    bool mEditPending = false;
    List mNotes;
    List mWorking;
    bool mRubberBandActive = false;
    float mOriginBeat = 0.0f;
    float mOriginHeight = 0.0f;
    Rect mLasso;
    FreeRange mRange;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t, std::int32_t)>> mSelectedRangeSignal;
    bool mDrawCircle = true;
    juce::Colour mBgDark {0xFF4C4C4Cu};
    juce::Colour mBgLight {0xFF545454u};
    juce::Colour mInactiveColour {0xFF404040u};
    juce::Colour mLinesColour {0xFF404040u};
    juce::Colour mNotesColour {0xFF202020u};
    juce::Colour mHoveredNoteColour {0xFFFFFFFFu};
    juce::Colour mEditedNoteColour {0xFFFFFFFFu};
    juce::Colour mTrackLengthColour {0xFFFFFFFFu};
    juce::Colour mPlaybackLineColour {0xFFFF4040u};
    float mDownY = 0.0f;
};

template <std::size_t N>
class FreePianoRollRangeDisplay : public DeclarativeUI::SmartComponent, public FreePianoRollListener<N>
{
public:
    using List = FreeNoteList<N>;

    static DeclarativeUI::SmartComponent* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                 DeclarativeUI::SShared& context);
    FreePianoRollRangeDisplay(const std::string& name, std::uint32_t trackMax, std::string rollName);
    ~FreePianoRollRangeDisplay() override;

    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    void NotesChanged(const List& notes) override;
    void SelectionRangeChanged(FreeRange range) override;
    void PaintComponent(juce::Graphics& g) override;

    const List& GetNotes() const { return mNotes; }
    FreeRange GetRange() const { return mRange; }

private:
    List mNotes;
    std::uint32_t mTrackMaxLength = 32;
    std::string mRollName;
    FreeRange mRange;
    float mRangeHeight = 20.0f;
    juce::Colour mRangeColour {0x33FFFFFFu};
    float mSelectedNotesHeight = 4.0f;
    juce::Colour mSelectedNotesColour {0xFFFFFFFFu};
    float mCursorHeight = 20.0f;
    float mCursorWidth = 10.0f;
    juce::Colour mCursorColour {0xFFFFFFFFu};
};

// The track length of a companion: at least 0, as the roll requires.
std::uint32_t ReadCompanionTrackMax(const rapidxml::xml_node<char>* node, const rapidxml::xml_node<char>* style,
                                    DeclarativeUI::SShared& context);

extern template class FreeVelocityRoll<kFreeRollCapacity>;
extern template class FreePianoRollRangeDisplay<kFreeRollCapacity>;
} // namespace JuceVelmoraLib
