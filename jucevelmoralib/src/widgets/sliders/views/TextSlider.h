#pragma once

// The text view: the parameter shown as the component's text (a display-entry text, a fixed text for an exact
// value, the parameter's own value text, its item name or a number with unit and prefix), an in-place numeric
// editor opened by typing, focus corners, an optional arrows glyph, and a thin span bar and value text for the
// features.

#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/SliderComposer.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class TextSlider : public ISlider, public juce::TextEditor::Listener
{
public:
    TextSlider(const std::string& name, const ISliderAttribute& attributes,
               DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds);
    ~TextSlider() override;

    // Runs a call later on the message thread; tests replace it to run the call when they choose.
    static std::function<void(std::function<void()>)>& AsyncPoster();

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& e, float scale) override;
    void enablementChanged() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ReadWidgetAttributes(const Node* element, const Node* style, BasicShared& context) override;
    void SetParamIdxToPaint(std::uint64_t index) override;
    void DrawFill(juce::Graphics& g, float start, float length, juce::Colour colour, juce::Colour overlay,
                  bool symmetric) override;
    void DrawMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                    std::int32_t paramId) override;
    void DrawSegment(juce::Graphics& g, const SliderSegment& segment, juce::Colour colour, juce::Colour overlay,
                     std::int32_t paramId) override;
    void ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared) override;
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId) override;
    bool IsValueAreaActive() const override;
    const AttributeTable& GetAttributeTable() const override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    void ShowEditor(bool show);
    void AnalyseNumericItems();
    void LayoutForArrows();
    juce::TextEditor& GetEditor() { return *mEditor; }
    // A press on any other component while the slider listens to the whole application: it ends editing
    // unless it lands on the editor.
    void PressedElsewhere(const juce::MouseEvent& e);
    bool IsListeningElsewhere() const { return mListeningElsewhere; }

    bool mDisplayTooltip = false;
    bool mDisplayMapping = true;
    bool mDisplayUnit = false;
    std::string mUnit;
    bool mDisplayParamText = false;
    bool mAdaptPrecision = false;
    bool mShowEditorOnClick = false;
    std::vector<DeclarativeUI::ParamDisplayInfo> mDisplayInfos;
    std::int32_t mPrecisionDisplayed = 3;
    std::unique_ptr<juce::TextEditor> mEditor;
    bool mEditorShown = false;
    bool mHasFocus = false;
    bool mKbdEditable = true;
    bool mNumericItems = false;
    std::int32_t mItemOrder = 0;
    std::map<float, std::string> mTextForValue;
    float mSpanHeight = 0.2f;
    bool mRoundedSpan = false;
    bool mBipolarSpanEqualThickness = false;
    bool mValueMarker = false;
    bool mFuzzyMarkerSpan = false;
    bool mDisplayArrows = false;
    juce::Colour mArrowsColour {0x00000000u};
    juce::Colour mArrowsHoverColour {0x00000000u};
    juce::Font mArrowsFont;
    std::string mArrowIcon;
    float mArrowsSize = -1.0f;
    bool mPressInText = false;
    std::string mTextPrefix;
    // The numbers of the item names, when they all are numbers.
    std::vector<float> mItemNumbers;

private:
    // Hears the presses on other components while the slider may be editing.
    class PressElsewhere : public juce::MouseListener
    {
    public:
        explicit PressElsewhere(TextSlider& owner) : mOwner(owner) {}
        void mouseDown(const juce::MouseEvent& e) override;

    private:
        TextSlider& mOwner;
    };

    void DrawSpan(juce::Graphics& g, float k, float length);
    // Sets the text of the painted parameter's value v (already in the slider's orientation) and repaints.
    void ShowValueText(std::int32_t id, float v);
    void UpdateCursor();
    float ArrowsSize() const;
    void StopListeningElsewhere();

    PressElsewhere mPressElsewhere {*this};
    bool mListeningElsewhere = false;
};

template <>
struct SliderViewKey<TextSlider>
{
    static constexpr std::string_view kKey = "textslider";
};
} // namespace JuceVelmoraLib
