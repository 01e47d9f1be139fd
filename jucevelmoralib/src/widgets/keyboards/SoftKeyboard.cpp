/*
 * Builds a row of piano keys from two template buttons, turns mouse gestures on them into note
 * parameter writes, and shows the parameters back on the keys. Attributes must be read and both
 * templates must exist before BuildKeys runs, because the key layout comes from the first note,
 * the offset and the template widths. The mouse handlers only write parameters; a key's pressed
 * look is set by UpdateViewFromModel and SetStartNoteOffset. mSounding links the two ends of a
 * gesture: it is indexed by the key where the press began and records the key and parameter
 * sounding now. The start note offset shifts which parameter each key plays.
 */
#include "jucevelmoralib/src/widgets/keyboards/SoftKeyboard.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace JuceVelmoraLib
{
namespace
{
constexpr int kMaxInt = 2147483647;
// Multiplied by 127 in float this rounds to exactly 1.0, so truncation gives velocity 1 and the
// softest press never turns into 0, which would mean a release.
constexpr float kMinVelocity = 0.007874016f;

// clamp(y / height, 1/127, 1), the low end for a zero or non-finite ratio.
float PressFraction(float y, float height)
{
    const float ratio = height > 0.0f ? y / height : 0.0f;
    // std::clamp would pass a NaN straight through, as every comparison with NaN is false, so it
    // has to be caught before the clamp.
    if (!std::isfinite(ratio))
        return kMinVelocity;
    return std::clamp(ratio, kMinVelocity, 1.0f);
}

// Snaps the press to a whole velocity step. At y 50 on a key 100 high the ratio is 0.5, 0.5 * 127
// is 63.5, and the result is 63 / 127. A y above the key gives 1 / 127 and one below it gives 1.
float PressValue(float y, float height)
{
    return std::trunc(PressFraction(y, height) * 127.0f) / 127.0f;
}
} // namespace

// Checks the counts and the first parameter before anything is built, then hands the finished
// keyboard to the caller as an owning raw pointer. The note parameters are a run of consecutive
// ids starting at the element's own parameter.
SoftKeyboard* SoftKeyboard::Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                   DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const DeclarativeUI::ParametersAttributes parameters(element, title, context);
    const int keyCount = XMLUtils::GetRequiredAttributeWithMax<int>("nb-keys", element, style, context.mDoubleConstants,
                                                                    "", kMaxInt);
    // The number of note parameters may differ from the number of keys drawn. With 25 keys and 128
    // handled notes, the start offset can move the 25 keys along the longer list.
    const int handled = XMLUtils::GetOptionalAttributeWithMax<int>("nb-keys-handled", element, style, keyCount,
                                                                   context.mDoubleConstants, kMaxInt);
    if (keyCount < 1)
        THROW_CEXCEPTION("[SoftKeyboard] " + title + ": nb-keys must be at least 1");
    if (handled < 1)
        THROW_CEXCEPTION("[SoftKeyboard] " + title + ": nb-keys-handled must be at least 1");
    if (parameters.mParamId == -1)
        THROW_CEXCEPTION("[SoftKeyboard] " + title + ": needs a first note parameter");
    // Added up in 64 bits, because the sum could overflow an int. Once this passes, mParamId + i
    // in the loop below stays in range for every i.
    if (static_cast<std::int64_t>(parameters.mParamId) + handled - 1 > kMaxInt)
        THROW_CEXCEPTION("[SoftKeyboard] " + title + ": nb-keys-handled too big for the first parameter");
    std::vector<std::int32_t> ids(static_cast<size_t>(handled));
    for (int i = 0; i < handled; ++i)
        ids[static_cast<size_t>(i)] = parameters.mParamId + i;
    // Held by a unique_ptr until the end, so an exception while the attributes are applied frees
    // the half-made keyboard.
    std::unique_ptr<SoftKeyboard> keyboard;
    if (XMLUtils::FindAttribute("white-pressed", element, style) != nullptr)
    {
        CLOG("gui", LogLevel::Warning,
             "Using old XML description for <soft-keyboard/>, you might consider moving to the new description with "
             "templates.");
        keyboard = std::make_unique<SoftKeyboardWithImages>(title, parameters.mGenerator, ids, keyCount);
    }
    else
        keyboard = std::make_unique<SoftKeyboard>(title, parameters.mGenerator, ids, keyCount);
    DeclarativeUI::ApplyParametersAttributes(*keyboard, *keyboard, context.mParamTooltipManager, parameters);
    return keyboard.release();
}

SoftKeyboard::SoftKeyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& paramIds, int keyCount)
    : SmartComponent(name), ISmartComponentListener(name), IViewControlled(generator, paramIds, this),
      mKeyCount(keyCount)
{
}

// The order matters. ReleaseAll writes parameters, and such a write may come back to look up a
// key, so the keys must still exist. The listener is then taken off each key while the registry's
// pointers are valid, and the container goes last.
SoftKeyboard::~SoftKeyboard()
{
    ReleaseAll();
    for (auto& [key, index] : mKeyRegistry)
        key->RemoveListener(this);
    mKeyRegistry.clear();
    mKeys.clear();
    mKeysContainer.reset();
}

void SoftKeyboard::ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                        BasicShared& context)
{
    SmartComponent::ReadWidgetAttributes(element, style, context);
    const auto& constants = context.mDoubleConstants;
    mFirstMidiNote = XMLUtils::GetRequiredAttributeWithMax<int>("first-midi-note", element, style, constants, "",
                                                                kMaxInt);
    mFirstActiveMidiNote = XMLUtils::GetOptionalAttributeWithMax<int>("first-active-midi-note", element, style,
                                                                      mFirstMidiNote, constants, kMaxInt);
    // BuildKeys and ParamIdOfKey both use this offset: it moves the displayed notes, and so the
    // black and white pattern, together with the parameters.
    mStartNoteOffset = XMLUtils::GetOptionalAttributeWithMax<int>("start-note-offset", element, style, 0, constants,
                                                                  kMaxInt);
    mStretch = XMLUtils::GetOptionalBoolAttribute("stretch", element, style, true, constants);
}

// Looks up only what is still null, so templates already set by SoftKeyboardWithImages are kept
// and a rebuild does not search again.
void SoftKeyboard::FindTemplates()
{
    const std::string name = GetNameUtf8();
    if (mWhiteTemplate == nullptr)
        mWhiteTemplate = GetRequiredChildAs<IButton>(name + " White Key Template");
    if (mBlackTemplate == nullptr)
        mBlackTemplate = GetRequiredChildAs<IButton>(name + " Black Key Template");
}

// The base class goes first; the templates are children, so keys can be built only once the
// children are there.
void SoftKeyboard::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    BuildKeys();
}

// Can run again: it silences held notes, drops the old keys and lays out a new row at the current
// size. Old notes are released first because their records refer to key indices of the old row.
void SoftKeyboard::BuildKeys()
{
    ReleaseAll();
    FindTemplates();
    for (auto& [key, index] : mKeyRegistry)
        key->RemoveListener(this);
    mKeyRegistry.clear();
    mKeys.clear();
    mKeyIsBlack.clear();
    if (mKeysContainer != nullptr)
        removeChildComponent(mKeysContainer.get());
    mKeysContainer.reset();

    const std::string name = GetNameUtf8();
    const int width = getWidth();
    const int height = getHeight();
    auto container = std::make_unique<SmartComponent>(name + "_KeysContainer");
    container->setBounds(0, 0, width, height);
    container->setVisible(true);
    addAndMakeVisible(container.get());
    container->SetScaleContextFromParent();

    // White keys alone decide the spacing; black keys are placed relative to them. A key's colour
    // comes from the first note and offset in force during this build.
    int whiteCount = 0;
    for (int k = 0; k < mKeyCount; ++k)
        if (!IsBlackNote(DisplayedNote(k)))
            ++whiteCount;
    const int whiteWidth = mWhiteTemplate->getWidth();
    const int blackWidth = mBlackTemplate->getWidth();
    // The space left over is shared among the gaps between white keys. With fewer than two there
    // is no gap, and the check also prevents a division by zero. If the keys are wider than the
    // keyboard the gap is negative and they overlap.
    float gap = 0.0f;
    if (whiteCount >= 2)
        gap = static_cast<float>(width - whiteWidth * whiteCount) / static_cast<float>(whiteCount - 1);
    // Keys sit on whole pixels, so the gap is split. Five white keys of 20 in a width of 106 give
    // a gap of 6 / 4 = 1.5: gapInt 1, frac 0.5 and a step of 21.
    const int gapInt = static_cast<int>(gap);
    const float frac = gap - static_cast<float>(gapInt);
    const int whiteStep = whiteWidth + gapInt;
    // Centres a black key on the gap after a white one. With a white width of 20, a gap of 1 and a
    // black width of 11, the shift is 20 + (1 - 11) / 2 = 15, so the key covers 15 to 26 around
    // the middle at 20.5.
    const int blackShift = whiteWidth + (gapInt - blackWidth) / 2;
    // Without stretching, the lost fractions stay as free space and half of it goes to the left: 4
    // * 0.5 * 0.5 = 1 pixel in the example above.
    int xWhite = mStretch ? 0 : static_cast<int>(static_cast<float>(whiteCount - 1) * frac * 0.5f);
    int xBlack = 0;
    float carry = 0.0f;

    for (int k = 0; k < mKeyCount; ++k)
    {
        const bool white = !IsBlackNote(DisplayedNote(k));
        // A white key grows by one pixel whenever the lost fractions add up to a whole one. In the
        // example the keys start at 0, 21, 42, 64 and 85, the third and fifth are 21 wide, and the
        // row ends exactly at 106. A negative gap never gets carry to 1.
        const int widen = mStretch && white && carry >= 1.0f ? 1 : 0;
        auto key = std::make_unique<IButton>(name + "_Key" + std::to_string(k));
        key->setVisible(true);
        container->addAndMakeVisible(key.get());
        key->CopyAppearanceFrom(white ? *mWhiteTemplate : *mBlackTemplate);
        key->mMonostable = true;
        key->AddListener(this);
        key->SetScaleContext(nullptr);
        const juce::Rectangle<int> b = key->getBounds();
        // Read back after the appearance is copied, so y and height stay as they are and only x
        // and a possible extra pixel of width change.
        key->setBounds(white ? xWhite : xBlack, b.getY(), b.getWidth() + widen, b.getHeight());
        mKeyRegistry[key.get()] = k;
        mKeys.push_back(key.get());
        mKeyIsBlack.push_back(!white);
        if (white)
        {
            // Must be computed before xWhite moves on, as it belongs to the white key just placed.
            // A black key that comes before any white key stays at x 0.
            xBlack = xWhite + widen + blackShift;
            xWhite = xWhite + widen + whiteStep;
            carry = carry + frac - static_cast<float>(widen);
        }
        container->AddNamedChild(key.release());
    }
    // Raised only after all keys exist, since a white key added later would otherwise cover part
    // of the black key before it. FindKeyAt follows the same priority.
    for (size_t k = 0; k < mKeys.size(); ++k)
        if (mKeyIsBlack[k])
            mKeys[k]->toFront(false);
    mWhiteTemplate->setVisible(false);
    mBlackTemplate->setVisible(false);
    // Stored only now, so a LayoutChildren call during the build finds no container and leaves the
    // transform alone.
    mKeysContainer = std::move(container);
}

// A resize does not rebuild the keys; the container keeps its built size and is scaled to fit.
// Built 106 wide and now 212 wide, it gets a horizontal factor of 2.
void SoftKeyboard::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (mKeysContainer == nullptr)
        return;
    const int cw = mKeysContainer->getWidth();
    const int ch = mKeysContainer->getHeight();
    // An empty container would cause a division by zero, so it gets the identity transform
    // instead.
    if (cw < 1 || ch < 1)
    {
        mKeysContainer->setTransform({});
        return;
    }
    mKeysContainer->setTransform(
        juce::AffineTransform::scale(static_cast<float>(getWidth()) / static_cast<float>(cw),
                                     static_cast<float>(getHeight()) / static_cast<float>(ch)));
}

// Two base classes bring a CreateSignal; this override settles on the one from SmartComponent.
bool SoftKeyboard::CreateSignal(const std::string& name)
{
    return SmartComponent::CreateSignal(name);
}

bool SoftKeyboard::CreateSlot(const std::string& name)
{
    if (name != "SetStartNoteOffset")
        return SmartComponent::CreateSlot(name);
    RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t offset) { SetStartNoteOffset(offset); });
    return true;
}

// Negative indices are tested before the cast to size_t. Callers rely on the null result, because
// subtracting the offset from a list position can land outside the keys on either side.
IButton* SoftKeyboard::GetKey(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mKeys.size())
        return nullptr;
    return mKeys[static_cast<size_t>(index)];
}

int SoftKeyboard::KeyIndexOf(DeclarativeUI::SmartComponent* component) const
{
    if (dynamic_cast<IButton*>(component) == nullptr)
        return -1;
    const auto found = mKeyRegistry.find(component);
    return found == mKeyRegistry.end() ? -1 : found->second;
}

// The offset is added to the key index to get a position in the parameter list: key 3 at offset 12
// uses entry 15.
std::int32_t SoftKeyboard::ParamIdOfKey(int key)
{
    const int entry = mStartNoteOffset + key;
    if (entry < 0 || static_cast<size_t>(entry) >= GetEntries().size())
    {
        CLOG("gui", LogLevel::Warning, "[SoftKeyboard] ", GetNameUtf8(), ": key ", key, " at offset ", mStartNoteOffset,
             " has no note parameter");
        return -1;
    }
    return GetEntries()[static_cast<size_t>(entry)].mParamId;
}

std::int32_t SoftKeyboard::Sound(int key, float y)
{
    IButton* button = GetKey(key);
    const std::int32_t id = ParamIdOfKey(key);
    if (button == nullptr || id == -1)
        return -1;
    SetValueOf(id, PressValue(y, static_cast<float>(button->getHeight())), true);
    return id;
}

void SoftKeyboard::Silence(std::int32_t paramId)
{
    if (paramId != -1)
        SetValueOf(paramId, 0.0f, true);
}

// Records whose gesture is currently on no key have nothing to silence and are skipped.
void SoftKeyboard::ReleaseAll()
{
    // Moved out first: a write may come back through the view update.
    std::map<int, Sounding> sounding;
    sounding.swap(mSounding);
    for (const auto& [press, record] : sounding)
    {
        if (record.mKey == -1)
            continue;
        // Caught per note, so one failing write does not leave the other notes sounding, and the
        // exception does not escape the destructor, which would end the program.
        try
        {
            Silence(record.mParamId);
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, "[SoftKeyboard] ", GetNameUtf8(), ": ", e.what());
        }
    }
}

void SoftKeyboard::onMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    const int key = KeyIndexOf(component);
    if (key == -1)
        return;
    // A second press on the same key (another mouse source) ends the first one's note.
    if (const auto found = mSounding.find(key); found != mSounding.end() && found->second.mKey != -1)
        Silence(found->second.mParamId);
    const float y = static_cast<float>(juce::roundToInt(e.position.y));
    const std::int32_t id = Sound(key, y);
    // A record is kept even if the key has no parameter, with -1 in both fields, so that dragging
    // on to a playable key can still start a note.
    mSounding[key] = {id == -1 ? -1 : key, id};
}

// JUCE keeps sending drag events to the component that was pressed, so component names the start
// of the gesture and the key under the mouse must be found separately. Moving within the same key
// writes nothing, so the velocity stays as it was on entry.
void SoftKeyboard::onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    const int key = KeyIndexOf(component);
    if (key == -1 || mKeysContainer == nullptr)
        return;
    const auto found = mSounding.find(key);
    if (found == mSounding.end())
        return;
    // Relative to the container, the point is in the unscaled coordinates in which the key bounds
    // are set, whatever the current size of the keyboard.
    const juce::Point<int> point = e.getEventRelativeTo(mKeysContainer.get()).getPosition();
    const int target = FindKeyAt(point);
    Sounding& record = found->second;
    // The old note ends before the new one starts. Pressing key 3 and dragging to key 5 silences
    // key 3, then sounds key 5, still under record 3. Over no key, target is -1 and only this half
    // runs.
    if (target != record.mKey && record.mKey != -1)
    {
        const std::int32_t id = record.mParamId;
        // Cleared before the write, which may come back through the view update.
        record = {};
        Silence(id);
    }
    if (target != -1 && target != record.mKey)
    {
        const std::int32_t id = Sound(target, static_cast<float>(point.y));
        record = {id == -1 ? -1 : target, id};
    }
}

void SoftKeyboard::onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    const int key = KeyIndexOf(component);
    if (key == -1)
        return;
    const auto found = mSounding.find(key);
    // A gesture that ends off the keys leaves its silent record behind; the next press on that key
    // overwrites it and ReleaseAll ignores it.
    if (found == mSounding.end() || found->second.mKey == -1)
        return;
    const std::int32_t id = found->second.mParamId;
    // The id is copied out first because erasing invalidates found.
    mSounding.erase(found);
    Silence(id);
}

// Black keys are searched first since they lie on top of the white ones. Returns -1 when no
// enabled key contains the point.
int SoftKeyboard::FindKeyAt(juce::Point<int> point) const
{
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool black = pass == 0;
        for (size_t k = 0; k < mKeys.size(); ++k)
        {
            IButton* key = mKeys[k];
            if (mKeyIsBlack[k] != black || !key->getBounds().contains(point) || !key->IsEnabledForMouse())
                continue;
            if (black)
            {
                // The black key's own hit test decides inside its bounds, so a point it rejects
                // can still reach the white key underneath.
                const juce::Point<int> local = point - key->getPosition();
                if (!key->hitTest(local.x, local.y))
                    continue;
            }
            return static_cast<int>(k);
        }
    }
    return -1;
}

// Goes the opposite way to ParamIdOfKey: entry 15 at offset 12 is key 3. Parameters that are not
// in the list or fall outside the visible keys are ignored.
void SoftKeyboard::UpdateViewFromModel(std::int32_t paramId)
{
    const int position = GetParamIdxFromId(paramId);
    if (position == -1)
        return;
    IButton* key = GetKey(position - mStartNoteOffset);
    if (key == nullptr)
        return;
    const float value = GetParamController(paramId).GetValue();
    // NaN, infinity and negative values all count as released.
    const bool pressed = std::isfinite(value) && std::clamp(value, 0.0f, 1.0f) > 0.0f;
    if (key->GetToggleState() != pressed)
        key->SetToggleState(pressed);
}

// Same scale as PressValue but as a whole number from 1 to 127: y 50 of 100 gives 63. The two
// flags have no influence.
int SoftKeyboard::GetVelocity(bool, bool, const int& y, const int& keyHeight)
{
    return static_cast<int>(PressFraction(static_cast<float>(y), static_cast<float>(keyHeight)) * 127.0f);
}

// Moves the pressed look to the keys that now stand for the sounding parameters. A held note keeps
// the id in its record: pressed on key 3 at offset 0 it wrote entry 3, and after a change to 12
// its release still goes to entry 3, not 15.
void SoftKeyboard::SetStartNoteOffset(int offset)
{
    if (offset == mStartNoteOffset)
        return;
    mStartNoteOffset = offset;
    const bool anyPressed = std::any_of(mKeys.begin(), mKeys.end(), [](IButton* key) { return key->GetToggleState(); });
    if (!anyPressed)
        return;
    const auto& entries = GetEntries();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        IButton* key = GetKey(static_cast<int>(i) - offset);
        if (key == nullptr || entries[i].mController == nullptr)
            continue;
        const float value = entries[i].mController->GetValue();
        const bool pressed = std::isfinite(value) && std::clamp(value, 0.0f, 1.0f) > 0.0f;
        if (key->GetToggleState() != pressed)
            key->SetToggleState(pressed);
    }
}

// Loads the four images under role names that UpdateAfterChildrenLoading and MakeTemplate use
// later, so this has to run before them.
void SoftKeyboardWithImages::ReadWidgetAttributes(const rapidxml::xml_node<char>* element,
                                                  const rapidxml::xml_node<char>* style, BasicShared& context)
{
    SoftKeyboard::ReadWidgetAttributes(element, style, context);
    const std::pair<const char*, const char*> images[] = {{"white-pressed", "WhitePressed"},
                                                          {"white-released", "WhiteReleased"},
                                                          {"black-pressed", "BlackPressed"},
                                                          {"black-released", "BlackReleased"}};
    for (const auto& [attribute, role] : images)
    {
        const std::string path = XMLUtils::GetRequiredStringAttribute(context, attribute, element, style, "");
        int width = 0;
        int height = 0;
        // A key image of no size would make every key width a division by zero.
        if (!SetImagePathAndLoad(role, path) || !GetImageSize(role, width, height) || width < 1 || height < 1)
            THROW_CEXCEPTION("Can't find image " + path);
    }
    mWhiteMargin = XMLUtils::GetOptionalAttributeWithMax<int>("white-margin", element, style, 0,
                                                              context.mDoubleConstants, kMaxInt);
}

// The template becomes a child under the given name, and the returned pointer does not own it.
IButton* SoftKeyboardWithImages::MakeTemplate(const std::string& name, const std::string& releasedRole,
                                              const std::string& pressedRole, int width, int height)
{
    auto button = std::make_unique<IButton>(name);
    button->SetImagePathAndLoad("bg-image", GetImagePath(releasedRole));
    button->SetImagePathAndLoad("active-bg-image", GetImagePath(pressedRole));
    button->mAlphaHitTest = mAlphaHitTest;
    button->mAlphaHitTestThreshold = mAlphaHitTestThreshold;
    // A margin larger than the share of a white key makes the width negative, so it is held at 0.
    button->setBounds(0, 0, std::max(width, 0), std::max(height, 0));
    button->setVisible(true);
    addAndMakeVisible(button.get());
    IButton* made = button.get();
    AddNamedChild(button.release());
    return made;
}

// Creates the templates before calling the base class, whose BuildKeys needs them. If both are
// already set, they are reused.
void SoftKeyboardWithImages::UpdateAfterChildrenLoading()
{
    if (mWhiteTemplate == nullptr || mBlackTemplate == nullptr)
    {
        int whiteCount = 0;
        // Must give the same note as DisplayedNote, which is private to the base class; otherwise
        // the white keys would be sized for a different count than BuildKeys lays out.
        for (int k = 0; k < GetKeyCount(); ++k)
            if (!IsBlackNote(mFirstMidiNote + GetStartNoteOffset() + k))
                ++whiteCount;
        int whiteImageWidth = 0;
        int whiteImageHeight = 0;
        int blackImageWidth = 0;
        int blackImageHeight = 0;
        GetImageSize("WhiteReleased", whiteImageWidth, whiteImageHeight);
        GetImageSize("BlackReleased", blackImageWidth, blackImageHeight);
        const int width = getWidth();
        const int height = getHeight();
        // Each white key gets an equal share less the margin: width 700, seven white keys and a
        // margin of 2 give 98. BuildKeys then spreads the remaining 14 pixels over the six gaps.
        const int whiteKey = (whiteCount > 0
                                  ? static_cast<int>(static_cast<float>(width) / static_cast<float>(whiteCount))
                                  : width) -
                             mWhiteMargin;
        // Keeps the proportion between the two images: a black image 14 wide beside a white one 24
        // wide gives 14 * 98 / 24, cut to 57. The black height follows the image heights in the
        // same way.
        const int blackKey = whiteImageWidth > 0
                                 ? static_cast<int>(static_cast<float>(blackImageWidth) * static_cast<float>(whiteKey) /
                                                    static_cast<float>(whiteImageWidth))
                                 : 0;
        const int blackHeight = whiteImageHeight > 0 ? static_cast<int>(static_cast<float>(height) *
                                                                        static_cast<float>(blackImageHeight) /
                                                                        static_cast<float>(whiteImageHeight))
                                                     : 0;
        const std::string name = GetNameUtf8();
        mWhiteTemplate = MakeTemplate(name + " White Key Template", "WhiteReleased", "WhitePressed", whiteKey, height);
        mBlackTemplate = MakeTemplate(name + " Black Key Template", "BlackReleased", "BlackPressed", blackKey,
                                      blackHeight);
    }
    SoftKeyboard::UpdateAfterChildrenLoading();
}
} // namespace JuceVelmoraLib
