/*
 * Keeps a local copy of the step pattern in step with two parameters and a row of toggle buttons.
 * A click changes one byte of the copy and may write the whole pattern; a pattern change from the
 * model refreshes the buttons and moves the length parameter; a length change rewrites byte 0 and
 * the enabled buttons. Buttons are known only after the children have loaded, and a button's place
 * in the collected list is its step number.
 */
#include "jucevelmoralib/src/widgets/curves/RhythmicPatternEditor.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/RequireParameter.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "basictools/CException.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace JuceVelmoraLib
{
namespace
{
// The place recorded with the construction errors.
constexpr const char* kConstructorLocation = "Velmora::JuceVelmoraLib::RhythmicPatternEditor::RhythmicPatternEditor";

// The order must match the Role enum, because the names are indexed with its values.
const std::vector<std::string>& RoleNames()
{
    static const std::vector<std::string> names {"pattern", "length"};
    return names;
}
} // namespace

RhythmicPatternEditor* RhythmicPatternEditor::Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                     DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    // The unique pointer frees the editor if applying the attributes throws; on success the caller
    // takes ownership.
    auto editor = std::make_unique<RhythmicPatternEditor>(title, parameters.mGenerator, parameters.mParamIds,
                                                          parameters.mParamNames);
    DeclarativeUI::ApplyParametersAttributes(*editor, *editor, nullptr, parameters);
    return editor.release();
}

RhythmicPatternEditor::RhythmicPatternEditor(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const std::vector<std::int32_t>& ids,
                                             const std::vector<std::string>& declaredNames)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, 2, RoleNames(), ids, declaredNames),
      ISmartComponentListener(name + "_Listener")
{
    const std::string prefix = "[RhythmicPatternEditor] " + name;
    DeclarativeUI::RequireParameter(*this, kPattern, RoleNames()[kPattern]);
    // An unbound length would otherwise be looked up as id -1, which is the pattern's entry.
    if (mParamIds[kLength] == -1)
        THROW_CEXCEPTION("An IViewControlled does not have its IParameterController param_id -1");
    // Both an existing default block and a non-zero maximum size are required, since the steps are
    // read and written as raw bytes.
    if (!GetParamController(mParamIds[kPattern]).HasDataDefault() ||
        GetParamController(mParamIds[kPattern]).GetMaxDataSize() == 0)
        throw Velmora::CException(prefix + ": needs to have a data parameter", kConstructorLocation, 16);
    IParameterController& length = GetParamController(mParamIds[kLength]);
    if (!length.IsDiscrete())
        throw Velmora::CException(prefix + ": needs to have a discrete parameter for the pattern length",
                                  kConstructorLocation, 20);
    for (const std::string& text : length.GetItems())
    {
        int value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text has to be a number: "16" passes, while "16 steps", "+8" and an empty item
        // are refused because from_chars must stop exactly at the end.
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
            throw Velmora::CException(prefix + ": the length parameter must have integer discrete values",
                                      kConstructorLocation, 26);
        // Entry k stays parallel to item k of the parameter, which lets an item index select a
        // length and a length's position give the parameter value.
        mLengths.push_back(static_cast<std::uint8_t>(value));
    }
    // An empty list of lengths could not be indexed.
    if (mLengths.empty())
        throw Velmora::CException(prefix + ": the length parameter must have integer discrete values",
                                  kConstructorLocation, 26);
}

RhythmicPatternEditor::~RhythmicPatternEditor() = default;

// Walks the tree depth first, parents before their children, so the order of the child records
// decides which button is which step. The pointers do not own the buttons; the child records do.
void RhythmicPatternEditor::CollectButtons(DeclarativeUI::SmartComponent& parent)
{
    for (const auto& record : parent.GetNamedChildren())
    {
        DeclarativeUI::SmartComponent* child = record.mChild.get();
        if (child == nullptr)
            continue;
        if (auto* button = dynamic_cast<Button*>(child))
        {
            mButtons.push_back(button);
            button->AddListener(this);
        }
        CollectButtons(*child);
    }
}

void RhythmicPatternEditor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Clearing first keeps a repeated call from listing a button twice and shifting the step
    // numbers.
    mButtons.clear();
    CollectButtons(*this);
}

void RhythmicPatternEditor::WritePattern()
{
    // The full 17 bytes go out, including steps beyond the active length.
    SetDataOf(mParamIds[kPattern], mPattern.data(), mPattern.size(), false);
}

void RhythmicPatternEditor::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    const auto found = std::find(mButtons.begin(), mButtons.end(), dynamic_cast<Button*>(component));
    if (component == nullptr || found == mButtons.end())
        return;
    const size_t i = size_t(found - mButtons.begin());
    if (i >= kMaxSteps)
        return;
    mPattern[1 + i] = (*found)->GetToggleState() ? 1 : 0;
    // A step outside the active length changes only the local copy. With length 8, a click on the
    // tenth button sets byte 10 and that value goes out with the next write.
    if (i < mPattern[0])
        WritePattern();
}

void RhythmicPatternEditor::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == mParamIds[kPattern])
    {
        size_t length = 0;
        const void* data = GetParamController(paramId).GetData(length);
        // Missing data copies nothing, and a short block leaves the remaining bytes of the copy as
        // they were.
        const size_t copied = data != nullptr ? std::min(length, kPatternSize) : 0;
        if (copied > 0)
            std::memcpy(mPattern.data(), data, copied);
        // Button i shows byte 1 + i: only the bytes just copied are the new pattern's.
        for (size_t i = 0; i < mButtons.size() && i < kMaxSteps && 1 + i < copied; ++i)
            mButtons[i]->SetToggleState(mPattern[1 + i] == 1);
        const auto entry = std::find(mLengths.begin(), mLengths.end(), mPattern[0]);
        const size_t count = mLengths.size();
        // The value is the entry's position scaled to 0..1: with lengths 4, 8, 12 and 16, length 8
        // gives 1/3. An unlisted length or a single entry gives 1, which also avoids dividing by
        // zero.
        const float value = entry == mLengths.end() || count < 2 ? 1.0f
                                                                 : float(entry - mLengths.begin()) / float(count - 1);
        SetValueOf(mParamIds[kLength], value, false);
        return;
    }
    if (paramId == mParamIds[kLength])
    {
        // The constructor refuses an empty list, so the upper bound is at least 0 and the clamped
        // index is valid.
        const int k = std::clamp(GetParamController(paramId).GetItemIndex(), 0, int(mLengths.size()) - 1);
        const std::uint8_t active = mLengths[size_t(k)];
        // An unchanged length writes nothing, so a length set by the branch above cannot bounce
        // back as another pattern write.
        if (active == mPattern[0])
            return;
        mPattern[0] = active;
        WritePattern();
        for (size_t i = 0; i < mButtons.size(); ++i)
            mButtons[i]->setEnabled(i < active);
    }
}
} // namespace JuceVelmoraLib
