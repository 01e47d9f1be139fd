/*
 * A piano keyboard shows a note zone, its fades, a root note and pressed keys, and lets the mouse
 * edit them or play notes. Mouse handlers write parameters; the values come back through
 * UpdateViewFromModel to Apply, which updates the note members that painting reads and keeps the
 * linked parameters consistent. Layout fills the key rectangles, indexed by note number, and
 * painting, hit testing and the root marker all use them, so they must be computed first. In real
 * keyboard mode the mouse plays single notes and leaves the zone alone. Signals report zone and
 * root drags to other components, with out-of-range values marking the end.
 */
#include "jucevelmoralib/src/widgets/KeyboardSelector.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
const std::vector<std::string> kRoleNames = {"FirstNote", "LastNote",   "RootNote",
                                             "LowFading", "HighFading", "NotePressed"};

// Rounds outwards to whole pixels: x = 10.5 with w = 20 covers 10 to 31. Negative sizes become 0,
// and a non-finite input gives an empty rectangle.
juce::Rectangle<int> Container(float x, float y, float w, float h)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return {};
    return juce::Rectangle<float>(x, y, std::max(w, 0.0f), std::max(h, 0.0f)).getSmallestIntegerContainer();
}
} // namespace

void KeyboardSelectorAttributes::Read(const Node* node, const std::string& name, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(node);
    const auto& numbers = context.mDoubleConstants;
    const int keyCount = XMLUtils::GetRequiredAttributeWithMax<int>("nb-keys", node, style, numbers, name, 128);
    if (keyCount < 1)
        THROW_CEXCEPTION(name + ": nb-keys must be at least 1");
    const int firstKey = XMLUtils::GetOptionalAttributeWithMax<int>("first-key", node, style, 0, numbers, 127);
    if (firstKey < 0)
        THROW_CEXCEPTION(name + ": keys must be in [0,127]");
    // The narrowing is done after the checks, and 128 keys still fit the unsigned byte.
    mKeyCount = static_cast<std::uint8_t>(keyCount);
    mFirstKey = static_cast<std::uint8_t>(firstKey);
    const auto fraction = [&](const char* attribute, float fallback) {
        const float value = XMLUtils::GetOptionalAttributeWithMax<float>(attribute, node, style, fallback, numbers,
                                                                         1.0f);
        // A non-finite number falls back to the default and a negative one becomes 0.
        return std::isfinite(value) ? std::max(value, 0.0f) : fallback;
    };
    mBlackHeight = fraction("black-height", 0.5f);
    mBlackWidth = fraction("black-width", 0.7f);
    mBlackHeightReduction = std::max(
        XMLUtils::GetOptionalAttributeWithMax<int>("black-h-reduc", node, style, 1, numbers, 255), 0);
    const auto boolean = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, node, style, fallback, numbers);
    };
    mFillBlackNotes = boolean("fill-black-notes", true);
    mBlackActiveContour = boolean("black-active-contour", true);
    const auto required = [&](const char* attribute) {
        return AColour::GetRequiredColourAttribute(attribute, node, style, context, name);
    };
    const auto optional = [&](const char* attribute, juce::Colour fallback) {
        return AColour::GetOptionalColourAttribute(attribute, node, style, context, fallback);
    };
    mWhiteInactive = required("white-inactive");
    mWhiteActive = required("white-active");
    mBlackInactive = required("black-inactive");
    mBlackActive = required("black-active");
    // Colours left out are mixed from the required ones, which is why those are read first: a
    // pressed key is 70 percent active inside the zone and 30 percent outside.
    mWhitePressedActive = optional("white-pressed-active", mWhiteInactive.interpolatedWith(mWhiteActive, 0.7f));
    mWhitePressedInactive = optional("white-pressed-inactive", mWhiteInactive.interpolatedWith(mWhiteActive, 0.3f));
    mBlackPressedActive = optional("black-pressed-active", mBlackInactive.interpolatedWith(mBlackActive, 0.7f));
    mBlackPressedInactive = optional("black-pressed-inactive", mBlackInactive.interpolatedWith(mBlackActive, 0.3f));
    // The defaults are swapped on purpose for contrast: over an active white key the marker takes
    // the inactive white colour, and the other way round.
    mRootInactive = optional("root-inactive", mWhiteActive);
    mRootActive = optional("root-active", mWhiteInactive);
    // The default of 0 means no special border; PaintWhiteKeys tests for it.
    mCBorderColour = optional("c-border-color", juce::Colour(0u));
    mFadingColour = optional("fading-color", juce::Colour(0x00FFFFFFu));
    mFadingBarColour = optional("fading-bar-color", mFadingColour);
    mIsRealKeyboard = boolean("is-real-kbd", false);
    mHideWhenAllRangeAvailable = boolean("dontDisplayIfAllRangeAvailable", false);
    mMouseInteraction = boolean("selector-mouse-interaction", true);
    mConstantSpacedNotes = boolean("constant-spaced-notes", false);
    // A white key at both ends means the white columns fill the whole width and a black key has a
    // key on either side. For example, 49 keys from note 36 end on 84, another C.
    if (IsBlackNote(firstKey))
        THROW_CEXCEPTION(name + ": first key must be white");
    if (IsBlackNote(firstKey + keyCount - 1))
        THROW_CEXCEPTION(name + ": last key must be white");
    if (firstKey + keyCount > 128)
        THROW_CEXCEPTION(name + ": keys must be in [0,127]");
}

int KeyboardSelector::NoteOfValue(float value)
{
    // Values are written as note / 127 but read by multiplying with 128 and truncating, which
    // returns the same note: 64 / 127 * 128 is about 64.5 and gives 64. The value 1 gives 128 and
    // is limited to 127.
    const float scaled = value * 128.0f;
    if (!std::isfinite(scaled))
        return 0;
    return std::clamp(static_cast<int>(std::clamp(scaled, -1.0f, 256.0f)), 0, 127);
}

KeyboardSelector* KeyboardSelector::Create(const Node* node, const std::string& title, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    KeyboardSelectorAttributes attributes;
    attributes.Read(node, title, context);
    auto selector = std::make_unique<KeyboardSelector>(title, parameters.mGenerator, parameters.mParamIds,
                                                       parameters.mParamNames, attributes);
    // Checked on the finished object because Has needs the parameters to be matched to their
    // roles. A throw here still frees the selector.
    if (selector->Has(kFirstNote) != selector->Has(kLastNote))
        THROW_CEXCEPTION(title + ": KeyboardSelector require both FirstNote and LastNote parameters, or none of them.");
    return selector.release();
}

KeyboardSelector::KeyboardSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<std::int32_t>& paramIds,
                                   const std::vector<std::string>& paramNames,
                                   const KeyboardSelectorAttributes& attributes)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, kRoleCount, kRoleNames, paramIds, paramNames),
      KeyboardSelectorAttributes(attributes)
{
    // Twelve keys in a row hold seven white ones wherever they start, so just the remainder is
    // counted. With 49 keys from note 36 that is 28 plus the C at 84, or 29.
    const int fullOctaves = mKeyCount / 12;
    mWhiteKeyCount = 7 * fullOctaves;
    for (int n = mFirstKey + 12 * fullOctaves; n <= LastKey(); ++n)
        mWhiteKeyCount += IsBlackNote(n) ? 0 : 1;
    if (mIsRealKeyboard && !Has(kNotePressed))
        THROW_CEXCEPTION(name + ": Can't be real kbd if no note linked");
    if (Has(kLowFading) != Has(kHighFading))
        THROW_CEXCEPTION(name + ": You need to provide both 2 fading parameters or none");
    if (Has(kLowFading))
        mFadingBarRatio = 0.2f;
    if (Has(kNotePressed))
    {
        if (paramNames.empty() || paramNames.back() != "NotePressed")
            THROW_CEXCEPTION(name + ": NotePressed must be the last parameter.");
        // The named parameter belongs to the first key, and the following ids are taken for the
        // other keys in order. With id 200 and first key 36, note 40 uses id 204.
        std::vector<std::int32_t> notes;
        for (int k = 1; k < mKeyCount; ++k)
            notes.push_back(Id(kNotePressed) + k);
        if (!notes.empty())
            InitParamControllers(notes);
    }
    // The state shows the parameters as they are; nothing is written back while it is read.
    mReadingState = true;
    // The zone ends come before the fades, since the fade points are computed relative to them.
    for (const int role : {kFirstNote, kLastNote, kRootNote, kLowFading, kHighFading})
        if (Has(role))
            Apply(Id(role));
    if (Has(kNotePressed))
        for (int k = 0; k < mKeyCount; ++k)
            Apply(Id(kNotePressed) + k);
    mReadingState = false;
}

KeyboardSelector::~KeyboardSelector()
{
    try
    {
        // A note still sounding is released while the parameters are connected. Errors are logged,
        // as an exception must not leave a destructor.
        ReleaseHeldNote();
    }
    catch (const std::exception& e)
    {
        CLOG_AT("gui", LogLevel::Error, std::string("KeyboardSelector: ") + e.what());
    }
    DisconnectAll();
}

int KeyboardSelector::RoleNote(int role)
{
    return NoteOfValue(GetParamController(Id(role)).GetValue());
}

void KeyboardSelector::WriteRole(int role, float value, bool notify)
{
    // Writes to an unlinked role are dropped, so callers need not check for it. A non-finite value
    // is written as 0.
    if (Has(role) && !mReadingState)
        SetValueOf(Id(role), std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 1.0f), notify);
}

void KeyboardSelector::UpdateViewFromModel(std::int32_t paramId)
{
    // The id -1 stands for all parameters and is expanded into one call for each connected entry.
    if (paramId == -1)
    {
        for (const auto& entry : GetEntries())
            if (entry.mController != nullptr)
                UpdateViewFromModel(entry.mParamId);
        return;
    }
    // Apply may write a parameter whose change is reported straight back here; this stops the
    // update from calling itself.
    if (paramId == mUpdatingParam)
        return;
    // Updates nest, for example from the first note to the low fade, so the outer id is put back
    // afterwards. It is restored on an exception too, or later changes of that parameter would be
    // ignored.
    const std::int32_t previous = mUpdatingParam;
    mUpdatingParam = paramId;
    try
    {
        Apply(paramId);
    }
    catch (...)
    {
        mUpdatingParam = previous;
        throw;
    }
    mUpdatingParam = previous;
    repaint();
}

void KeyboardSelector::Apply(std::int32_t p)
{
    const float v = GetParamController(p).GetValue();
    // Fades are stored as widths in notes, counted inwards from the zone ends; f and g turn them
    // into notes. A zone of 40 to 80 with widths 10 and 5 gives f = 50 and g = 75. Unlinked roles
    // use 0 and 128, so the comparisons below do not trigger on their account.
    const int d = Has(kFirstNote) ? RoleNote(kFirstNote) : 0;
    const int e = Has(kLastNote) ? RoleNote(kLastNote) : 128;
    const int f = Has(kLowFading) ? d + RoleNote(kLowFading) : 0;
    const int g = Has(kHighFading) ? e - RoleNote(kHighFading) : 128;
    if (Has(kFirstNote) && p == Id(kFirstNote))
    {
        mZoneFirst = d;
        // An end moved past the other pushes it along: setting the first note to 70 while the last
        // is 60 makes both 70.
        if (e < d)
            WriteRole(kLastNote, v, true);
        // The fades are relative to the ends, so both are worked out again. The one at the moved
        // end goes first and therefore gives way if they now overlap, leaving the other unchanged.
        if (Has(kLowFading))
            UpdateViewFromModel(Id(kLowFading));
        if (Has(kHighFading))
            UpdateViewFromModel(Id(kHighFading));
    }
    else if (Has(kLastNote) && p == Id(kLastNote))
    {
        mZoneLast = std::min(e, 127);
        if (e < d)
            WriteRole(kFirstNote, v, true);
        if (Has(kHighFading))
            UpdateViewFromModel(Id(kHighFading));
        if (Has(kLowFading))
            UpdateViewFromModel(Id(kLowFading));
    }
    else if (Has(kRootNote) && p == Id(kRootNote))
    {
        mRoot = NoteOfValue(v);
        ComputeRootMarker();
    }
    else if (Has(kLowFading) && p == Id(kLowFading))
    {
        mLowFadingEnd = std::clamp(f, 0, 127);
        // The low fade may not pass the start of the high one. With d = 40 and g = 75, a width of
        // 50 gives f = 90, so the fade ends at 75 and the width is written back as 35 / 127,
        // without notification.
        if (g < f)
        {
            mLowFadingEnd = std::clamp(g, 0, 127);
            WriteRole(kLowFading, static_cast<float>(g - d) / 127.0f, false);
        }
        if (f < d)
        {
            mLowFadingEnd = mZoneFirst;
            WriteRole(kLowFading, 0.0f, false);
        }
    }
    else if (Has(kHighFading) && p == Id(kHighFading))
    {
        mHighFadingStart = std::clamp(g, 0, 127);
        // The mirror case: the high fade being changed stops at the end of the low one, and its
        // width shrinks to e - f.
        if (g < f)
        {
            mHighFadingStart = std::clamp(f, 0, 127);
            WriteRole(kHighFading, static_cast<float>(e - f) / 127.0f, false);
        }
        if (e < g)
        {
            mHighFadingStart = mZoneLast;
            WriteRole(kHighFading, 0.0f, false);
        }
    }
    else if (Has(kNotePressed) && p >= Id(kNotePressed) && p < Id(kNotePressed) + mKeyCount)
    {
        // The distance from the first NotePressed id is the distance from the first key. Any value
        // above 0 counts as pressed.
        const int note = mFirstKey + (p - Id(kNotePressed));
        mPressed.set(static_cast<size_t>(note), v > 0.0f);
    }
}

bool KeyboardSelector::CreateSignal(const std::string& name)
{
    if (name == "ActiveZoneDragged")
    {
        // The signal object is made on first request and registered once; asking again simply
        // succeeds. Until then the pointer is null and the Emit methods do nothing.
        if (mZoneDragged == nullptr)
        {
            mZoneDragged = std::make_unique<DeclarativeUI::Signal<void(std::int32_t, std::int32_t)>>();
            RegisterSignal<void(std::int32_t, std::int32_t)>(name, mZoneDragged.get());
        }
        return true;
    }
    if (name == "RootNoteDragged")
    {
        if (mRootDragged == nullptr)
        {
            mRootDragged = std::make_unique<DeclarativeUI::Signal<void(std::int32_t)>>();
            RegisterSignal<void(std::int32_t)>(name, mRootDragged.get());
        }
        return true;
    }
    return SmartComponent::CreateSignal(name);
}

bool KeyboardSelector::CreateSlot(const std::string& name)
{
    // The returned slot keeps a reference to the colour member, so one lambda can serve several
    // colour slots.
    const auto colour = [this](juce::Colour& target) {
        return [this, &target](const std::string& text) {
            target = AColour::FromHexString(text);
            repaint();
        };
    };
    if (name == "SetActiveZone")
        RegisterSlot<void(std::int32_t, std::int32_t)>(name,
                                                       [this](std::int32_t a, std::int32_t b) { SetActiveZone(a, b); });
    else if (name == "SetActiveNote")
        RegisterSlot<void(std::int32_t)>(name, [this](std::int32_t n) { SetActiveZone(n, n); });
    else if (name == "SetWhiteActiveColor")
        RegisterSlot<void(const std::string&)>(name, colour(mWhiteActive));
    else if (name == "SetBlackActiveColor")
        RegisterSlot<void(const std::string&)>(name, colour(mBlackActive));
    else if (name == "SetAllPressedColor")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            // One colour for all four pressed states removes the difference between keys inside
            // and outside the zone.
            const juce::Colour c = AColour::FromHexString(text);
            mWhitePressedActive = mWhitePressedInactive = c;
            mBlackPressedActive = mBlackPressedInactive = c;
            repaint();
        });
    else
        return SmartComponent::CreateSlot(name);
    return true;
}

void KeyboardSelector::SetActiveZone(int first, int last)
{
    // Only the low byte counts, and 128 to 255 mean no note. SetActiveNote with 255 or -1 asks for
    // 127 to 0, a reversed zone; with no linked zone parameters it stays that way and no key is
    // active.
    const int a = first & 0xFF;
    const int b = last & 0xFF;
    mZoneFirst = a >= 128 ? 127 : a;
    mZoneLast = b >= 128 ? 0 : b;
    const juce::Component::SafePointer<SmartComponent> self(this);
    // Writing the first note can change mZoneLast through Apply, so the requested end is saved.
    // Asking for 70 to 80 while the last note is 60 first pushes the last to 70; the saved 80 is
    // then written.
    const int zoneLast = mZoneLast;
    WriteRole(kFirstNote, static_cast<float>(mZoneFirst) / 127.0f, true);
    if (self == nullptr)
        return;
    WriteRole(kLastNote, static_cast<float>(zoneLast) / 127.0f, true);
    if (self != nullptr)
        repaint();
}

void KeyboardSelector::EmitZone(int first, int last)
{
    if (mZoneDragged != nullptr)
        (*mZoneDragged)(first, last);
}

void KeyboardSelector::EmitRoot(int root)
{
    if (mRootDragged != nullptr)
        (*mRootDragged)(root);
}

void KeyboardSelector::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // Connected slots start with the reversed range 127 to 0, which is also what a finished drag
    // sends.
    EmitZone(127, 0);
}

void KeyboardSelector::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // The marker is placed from the key rectangles, so those must be computed first.
    ComputeKeyRectangles();
    ComputeRootMarker();
    repaint();
}

float KeyboardSelector::WhiteWidth() const
{
    return mWhiteKeyCount > 0 ? static_cast<float>(getWidth()) / static_cast<float>(mWhiteKeyCount) : 0.0f;
}

int KeyboardSelector::WhiteIndex(int note) const
{
    int index = 0;
    for (int n = mFirstKey; n < note; ++n)
        index += IsBlackNote(n) ? 0 : 1;
    return index;
}

void KeyboardSelector::ComputeKeyRectangles()
{
    // Clearing first leaves notes outside the keyboard with empty rectangles. The rectangles start
    // at y = 0 below the fading bar; painting shifts them down by its height.
    mKeyRectangles.fill({});
    const float W = static_cast<float>(getWidth());
    const float K = (1.0f - mFadingBarRatio) * static_cast<float>(getHeight());
    if (mConstantSpacedNotes)
    {
        // Here black and white keys are equal columns of full height, so no key overlaps another
        // by design.
        const float c = W / static_cast<float>(mKeyCount);
        float x = 0.0f;
        for (int n = mFirstKey; n <= LastKey(); ++n, x += c)
            mKeyRectangles[static_cast<size_t>(n)] = Container(x, 0.0f, c, K);
        return;
    }
    const float w = WhiteWidth();
    float x = 0.0f;
    int reference = 0;
    int previousRight = 0;
    bool first = true;
    for (int n = mFirstKey; n <= LastKey(); ++n)
    {
        if (IsBlackNote(n))
            continue;
        juce::Rectangle<int> key = Container(x, 0.0f, w - 1.0f, K);
        x += w;
        if (first)
            reference = key.getX();
        else
        {
            // Rounding can leave a pixel between keys, and this closes it. With w = 10.5 the
            // second key covers 10 to 20 and the third 21 to 31; the third is then moved to start
            // at 20.
            const int gap = key.getX() - previousRight;
            if (gap > reference && reference != 1)
            {
                // Moved left and widened by the excess: its right edge stays.
                key.setLeft(key.getX() - (gap - reference));
            }
        }
        first = false;
        previousRight = key.getRight();
        mKeyRectangles[static_cast<size_t>(n)] = key;
    }
    const float bw = std::trunc(w * mBlackWidth);
    const float bh = K * mBlackHeight;
    // Black keys are placed by their centres, walking from one black key to the next. The case is
    // the pitch class of the key just left, and its step includes the small shift of black keys
    // off the white boundaries. From C with w = 20, C# is centred at 19 and D# at 41. The cases
    // for white keys serve the first step, since the walk starts on the white first key.
    float centre = 0.0f;
    int current = mFirstKey;
    while (true)
    {
        float step = w;
        switch (current % 12)
        {
        case 0: step = w - 0.05f * w; break;
        case 1: step = w + 0.1f * w; break;
        case 2: step = w + 0.05f * w; break;
        case 3: step = 2.0f * w - 0.15f * w; break;
        case 4: step = 2.0f * w - 0.1f * w; break;
        case 5: step = w - 0.1f * w; break;
        case 6: step = w + 0.1f * w; break;
        case 7: step = w; break;
        case 8: step = w + 0.1f * w; break;
        case 9: step = w + 0.1f * w; break;
        case 10: step = 2.0f * w - 0.15f * w; break;
        default: step = 2.0f * w - 0.05f * w; break;
        }
        centre += step;
        int next = current + 1;
        // Skips the white keys in between. When no black key is left, the loop ends without
        // placing anything.
        while (next <= LastKey() && !IsBlackNote(next))
            ++next;
        if (next > LastKey())
            break;
        current = next;
        mKeyRectangles[static_cast<size_t>(current)] = Container(centre - bw / 2.0f, 0.0f, bw, bh);
    }
}

void KeyboardSelector::ComputeRootMarker()
{
    mRootMarker = {};
    // An unlinked root, or one off the keyboard, leaves the marker empty, which PaintRootMarker
    // takes as nothing to draw.
    if (!Has(kRootNote) || !OnKeyboard(mRoot) || mWhiteKeyCount <= 0)
        return;
    const float W = static_cast<float>(getWidth());
    const float K = (1.0f - mFadingBarRatio) * static_cast<float>(getHeight());
    const float mw = WhiteWidth() * 0.7f;
    const float mh = K * 0.15f;
    const juce::Rectangle<int>& key = mKeyRectangles[static_cast<size_t>(mRoot)];
    float cx = static_cast<float>(key.getX()) + static_cast<float>(key.getWidth()) / 2.0f;
    // Tall black keys cover much of a white key, so the marker is centred in the gap between the
    // neighbouring keys instead. At either end of the keyboard the component's edge stands in for
    // the missing neighbour.
    if (!IsBlackNote(mRoot) && mBlackHeight > 0.5f)
    {
        const float left = mRoot > mFirstKey
                               ? static_cast<float>(mKeyRectangles[static_cast<size_t>(mRoot - 1)].getRight())
                               : 0.0f;
        const float right = mRoot < LastKey()
                                ? static_cast<float>(mKeyRectangles[static_cast<size_t>(mRoot + 1)].getX())
                                : W;
        cx = (left + right) / 2.0f;
    }
    // With no fading bar, K = 100 and a black height of 0.5, mh is 15 and y is 67.5, midway down
    // the part below the black keys.
    const float y = mBlackHeight > 0.5f ? (mFadingBarRatio * K + mBlackHeight * K - mh) / 2.0f
                                        : ((1.0f - mBlackHeight) * K - mh) / 2.0f + mBlackHeight * K;
    mRootMarker = Container(cx - mw / 2.0f, y, mw, mh);
}

void KeyboardSelector::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    if (mHideWhenAllRangeAvailable && mZoneFirst <= mFirstKey && mZoneLast >= mFirstKey + mKeyCount)
        return;
    const int W = getWidth();
    const int fb = static_cast<int>(static_cast<float>(getHeight()) * mFadingBarRatio);
    {
        // Restoring the state afterwards undoes both the shift below the fading bar and the
        // clipping gathered while painting keys, so the fades and the marker can draw over them.
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(0, fb);
        // Protects the two rows above the keys from the black keys' contours, which reach one
        // pixel beyond the key.
        g.excludeClipRegion({0, -2, W, 2});
        // Black keys go first and cut themselves out of the clip region; the white keys are then
        // filled as plain rectangles without covering them.
        PaintBlackKeys(g);
        PaintWhiteKeys(g);
    }
    if (Has(kLowFading) && Has(kHighFading))
        PaintFading(g);
    PaintRootMarker(g);
}

void KeyboardSelector::PaintBlackKeys(juce::Graphics& g)
{
    // A reversed zone means no active keys, and it gets no contour either.
    const bool inverted = mZoneLast < mZoneFirst;
    const int zoneEnd = std::min(mZoneLast, mFirstKey + mKeyCount);
    for (int n = mFirstKey + 1; n <= LastKey(); ++n)
    {
        if (!IsBlackNote(n))
            continue;
        const juce::Rectangle<int> key = mKeyRectangles[static_cast<size_t>(n)];
        const bool active = !inverted && mZoneFirst <= n && n <= zoneEnd;
        const bool pressed = IsPressed(n);
        const juce::Colour fill = pressed ? (active ? mBlackPressedActive : mBlackPressedInactive)
                                          : (active ? mBlackActive : mBlackInactive);
        if (mFillBlackNotes)
        {
            g.setColour(fill);
            g.fillRect(key);
        }
        else
        {
            // Unfilled black keys are outlines whose inside takes the white key's colour, or the
            // pressed colour while held. The height reduction is taken off at both top and bottom.
            g.setColour(active ? mBlackActive : mBlackInactive);
            g.drawRect(key, 1);
            const juce::Colour inside = pressed ? fill : (active ? mWhiteActive : mWhiteInactive);
            const int r = mBlackHeightReduction;
            g.setColour(inside);
            g.fillRect(key.getX() + 1, key.getY() + r, std::max(key.getWidth() - 2, 0),
                       std::max(key.getHeight() - 2 * r, 0));
        }
        g.excludeClipRegion(key.expanded(0, 1));
        if (!mBlackActiveContour || inverted)
            continue;
        // Just the black keys on either side of a zone end get a contour. The neighbour is the
        // next key towards that end or into the zone.
        int neighbour = -1;
        if (n == mZoneFirst || n == mZoneFirst - 1)
            neighbour = n + 1;
        else if (n == mZoneLast || n == mZoneLast + 1)
            neighbour = n - 1;
        if (neighbour < 0)
            continue;
        // A ring one pixel wide around the key, without the part that lies on the neighbour. It is
        // cut out of the clip region as well, or the white keys would paint over it.
        juce::RectangleList<int> contour(key.expanded(1));
        contour.subtract(key);
        if (neighbour >= 0 && neighbour < 128)
            contour.subtract(mKeyRectangles[static_cast<size_t>(neighbour)]);
        g.setColour(active ? mWhiteActive : mWhiteInactive);
        g.fillRectList(contour);
        for (const juce::Rectangle<int>& part : contour)
            g.excludeClipRegion(part);
    }
}

void KeyboardSelector::PaintWhiteKeys(juce::Graphics& g)
{
    const int W = getWidth();
    const int K = static_cast<int>((1.0f - mFadingBarRatio) * static_cast<float>(getHeight()));
    const float w = WhiteWidth();
    if (mZoneFirst >= mFirstKey && mZoneLast >= mFirstKey && mZoneFirst <= LastKey())
    {
        // The lines run along white keys, so a black end moves inwards to the next white one. A
        // zone of a single black key ends up with e below s and gets no lines.
        int s = mZoneFirst;
        if (IsBlackNote(s))
            ++s;
        int e = std::min(mZoneLast, LastKey());
        if (IsBlackNote(e))
            --e;
        if (e >= s)
        {
            juce::Rectangle<int> span;
            if (mConstantSpacedNotes)
                span = mKeyRectangles[static_cast<size_t>(s)].getUnion(mKeyRectangles[static_cast<size_t>(e)]);
            else
            {
                // White columns are counted from the first key. With first key 36 and w = 20, the
                // zone 40 to 47 spans columns 2 to 6, which is x = 40 with a width of 100.
                const int si = WhiteIndex(s);
                const int ei = WhiteIndex(e);
                span = Container(static_cast<float>(si) * w, 0.0f, static_cast<float>(ei - si + 1) * w,
                                 static_cast<float>(K));
            }
            const juce::Rectangle<int> top(span.getX(), 0, span.getWidth(), 1);
            const juce::Rectangle<int> bottom(span.getX(), K - 1, span.getWidth(), 1);
            g.setColour(mBlackActive);
            for (const auto& line : {top, bottom})
            {
                g.fillRect(line);
                // The zone's lines are drawn early and then clipped out, so the key fills and the
                // inactive frame lines below cannot cover them.
                g.excludeClipRegion(line);
            }
        }
    }
    bool previousInZone = false;
    bool lastInZone = false;
    for (int n = mFirstKey; n <= LastKey(); ++n)
    {
        if (IsBlackNote(n))
            continue;
        const juce::Rectangle<int> key = mKeyRectangles[static_cast<size_t>(n)];
        const bool inZone = mZoneFirst <= n && n <= mZoneLast;
        const bool pressed = IsPressed(n);
        g.setColour(pressed ? (inZone ? mWhitePressedActive : mWhitePressedInactive)
                            : (inZone ? mWhiteActive : mWhiteInactive));
        // The left column of pixels is left for the separator drawn next.
        g.fillRect(key.getX() + 1, key.getY(), std::max(key.getWidth() - 1, 0), key.getHeight());
        if (mCBorderColour.getARGB() != 0 && n % 12 == 0)
            g.setColour(mCBorderColour);
        else
            g.setColour(inZone || previousInZone ? mBlackActive : mBlackInactive);
        g.fillRect(key.getX(), key.getY(), 1, key.getHeight());
        previousInZone = inZone;
        lastInZone = inZone;
    }
    g.setColour(lastInZone ? mBlackActive : mBlackInactive);
    // The last key has no successor to draw its right separator, so it is added here.
    g.fillRect(W - 1, 0, 1, K);
    g.setColour(mBlackInactive);
    g.fillRect(0, 0, W, 1);
    g.fillRect(0, K - 1, W, 1);
}

void KeyboardSelector::PaintFading(juce::Graphics& g)
{
    const int H = getHeight();
    const int fb = static_cast<int>(static_cast<float>(H) * mFadingBarRatio);
    const auto rect = [this](int note) -> juce::Rectangle<int> {
        return note >= 0 && note < 128 ? mKeyRectangles[static_cast<size_t>(note)] : juce::Rectangle<int>();
    };
    const int zf = mZoneFirst;
    const int zl = mZoneLast;
    const int lf = mLowFadingEnd;
    const int hf = mHighFadingStart;
    // The corners follow the visible part of a key: where a black neighbour covers the side of a
    // white key, the black key's edge is used instead. x1 and x4 bound the zone, x2 and x3 the
    // range between the fades.
    int x1 = rect(zf).getX();
    if (IsBlackNote(zf))
        x1 -= 1;
    else if (zf > 0 && IsBlackNote(zf - 1))
        x1 = rect(zf - 1).getRight() + 1;
    int x2 = rect(lf).getX();
    if (!IsBlackNote(lf) && lf > 0 && IsBlackNote(lf - 1))
        x2 = rect(lf - 1).getRight();
    int x3 = rect(hf).getRight();
    if (!IsBlackNote(hf) && hf < 127 && IsBlackNote(hf + 1))
        x3 = rect(hf + 1).getX();
    int x4 = rect(zl).getRight() + 1;
    if (!IsBlackNote(zl) && zl < 127 && IsBlackNote(zl + 1))
        x4 = rect(zl + 1).getX() - 1;
    g.setColour(mFadingColour);
    if (zf != lf)
    {
        juce::Path low;
        // The triangle has the full key height at the zone's start and shrinks to nothing at x2.
        // The high one mirrors it, and a fade of width 0 is not drawn.
        low.addTriangle(static_cast<float>(x1), static_cast<float>(fb), static_cast<float>(x2), static_cast<float>(fb),
                        static_cast<float>(x1), static_cast<float>(H));
        g.fillPath(low);
    }
    if (hf != zl)
    {
        juce::Path high;
        high.addTriangle(static_cast<float>(x3), static_cast<float>(fb), static_cast<float>(x4), static_cast<float>(fb),
                         static_cast<float>(x4), static_cast<float>(H));
        g.fillPath(high);
    }
    // The bar between the fade points is lightened while the mouse is on one of them; MouseStep
    // repaints when that changes.
    const bool editing = mMode == kLowFade || mMode == kHighFade;
    g.setColour(editing ? mFadingBarColour.interpolatedWith(juce::Colours::white, 0.2f) : mFadingBarColour);
    g.fillRect(x2, 0, x3 - x2, fb - 1);
}

void KeyboardSelector::PaintRootMarker(juce::Graphics& g)
{
    if (!Has(kRootNote) || !OnKeyboard(mRoot) || mRootMarker.isEmpty())
        return;
    const int fb = static_cast<int>(static_cast<float>(getHeight()) * mFadingBarRatio);
    // Note 0 has no neighbourhood.
    const int from = mRoot == 0 ? 1 : std::max(mRoot - 1, static_cast<int>(mFirstKey));
    const int to = mRoot == 0 ? 0 : std::min(mRoot + 1, LastKey());
    const auto inZone = [this](int n) { return mZoneFirst <= n && n <= mZoneLast; };
    // The marker takes the active colour over keys inside the zone and the inactive one over keys outside.
    for (const bool excludeOutside : {true, false})
    {
        juce::RectangleList<int> excluded;
        for (int n = from; n <= to; ++n)
            if (inZone(n) != excludeOutside)
                excluded.add(mKeyRectangles[static_cast<size_t>(n)].translated(0, fb));
        // White key rectangles reach under the black keys, so excluding a white key would also
        // remove part of a black one that belongs to this pass. Those black keys are given back.
        for (int n = from; n <= to; ++n)
            if (IsBlackNote(n) && inZone(n) == excludeOutside)
                excluded.subtract(mKeyRectangles[static_cast<size_t>(n)].translated(0, fb));
        juce::Graphics::ScopedSaveState state(g);
        for (const juce::Rectangle<int>& part : excluded)
            g.excludeClipRegion(part);
        g.setColour(excludeOutside ? mRootActive : mRootInactive);
        g.fillRect(mRootMarker);
    }
    // Whatever is drawn later with the same graphics context leaves the marker visible.
    g.excludeClipRegion(mRootMarker);
}

int KeyboardSelector::NoteAt(float x) const
{
    int low = mFirstKey;
    int high = LastKey() + 1;
    // The first key whose right edge reaches x.
    while (low < high)
    {
        // The search relies on right edges rising with the note number, black keys included.
        const int middle = (low + high) / 2;
        if (static_cast<float>(mKeyRectangles[static_cast<size_t>(middle)].getRight()) >= x)
            high = middle;
        else
            low = middle + 1;
    }
    // Right of the last key the result is the note after it, limited to 127; PlayNote takes a note
    // off the keyboard as silence.
    if (low > LastKey())
        return std::min(mFirstKey + mKeyCount, 127);
    // A black key overlaps the end of the white key before it and wins there. If C covers 0 to 19
    // and C# 12 to 26, x = 15 finds C first and then becomes C#.
    if (!IsBlackNote(low) && low < LastKey() &&
        static_cast<float>(mKeyRectangles[static_cast<size_t>(low + 1)].getX()) < x)
        return low + 1;
    return low;
}

void KeyboardSelector::ChooseMode(const juce::MouseEvent& e)
{
    const float x = e.position.x;
    const float y = e.position.y;
    // The marker lies on top of the keys, so it is tested first, with 5 extra pixels to make it
    // easier to grab.
    if (Has(kRootNote) && mRootMarker.expanded(5).contains(e.getPosition()))
    {
        mMode = kRoot;
        return;
    }
    if (y < static_cast<float>(getHeight()) * mFadingBarRatio && Has(kLowFading) && Has(kHighFading))
    {
        // In the bar the nearer fade point is taken; at equal distance it is the high one.
        const float low = std::fabs(x - static_cast<float>(mKeyRectangles[static_cast<size_t>(mLowFadingEnd)].getX()));
        const float high = std::fabs(
            x - static_cast<float>(mKeyRectangles[static_cast<size_t>(mHighFadingStart)].getRight()));
        mMode = low < high ? kLowFade : kHighFade;
        return;
    }
    const int n = NoteAt(x);
    // Outside the zone, the end on the pointer's side is grabbed and jumps to it.
    if (n < mZoneFirst)
        mMode = kZoneStart;
    else if (n > mZoneLast)
        mMode = kZoneEnd;
    else
    {
        // Within the zone, the 7 notes at each end grab that end and the middle moves the zone. On
        // a keyboard from 36 to 96 with a zone of 40 to 80, note 44 takes the start, 60 moves and
        // 76 takes the end.
        const int s = std::max(static_cast<int>(mFirstKey), mZoneFirst);
        const int t = std::min(mZoneLast, mFirstKey + mKeyCount);
        if (n - s >= 7)
            mMode = t - n < 7 ? kZoneEnd : kMoveZone;
        else if (t - n >= 7)
            mMode = kZoneStart;
        else
        {
            // Near both ends at once, a short zone is split into thirds. For 40 to 49 a third is 3
            // notes: 43 takes the start, 45 moves and 46 takes the end.
            const int third = (mZoneLast - mZoneFirst) / 3;
            if (n - mZoneFirst <= third)
                mMode = kZoneStart;
            else
                mMode = mZoneLast - n > third ? kMoveZone : kZoneEnd;
        }
    }
}

void KeyboardSelector::WriteZoneParameter(int role, int note, bool drag)
{
    if (!Has(role))
        return;
    const float value = static_cast<float>(std::clamp(note, 0, 127)) / 127.0f;
    const juce::Component::SafePointer<SmartComponent> self(this);
    // An unchanged value is not written again. During a drag nothing is signalled either, so
    // staying on one note is quiet; a press still signals, to announce the current zone or root.
    if (value != GetParamController(Id(role)).GetValue())
        WriteRole(role, value, true);
    else if (drag)
        return;
    if (self == nullptr)
        return;
    // The members are sent rather than the argument, because Apply may have moved the other end as
    // well.
    if (role == kFirstNote || role == kLastNote)
        EmitZone(mZoneFirst, mZoneLast);
    else if (role == kRootNote)
        EmitRoot(mRoot);
}

void KeyboardSelector::MouseStep(const juce::MouseEvent& e, bool drag)
{
    const int oldMode = mMode;
    // Hovering and pressing choose the mode, and a drag keeps it, so the pointer can cross other
    // parts without changing what is edited.
    if (!drag)
        ChooseMode(e);
    switch (mMode)
    {
    case kZoneStart:
    case kLowFade: setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor); break;
    case kZoneEnd:
    case kHighFade: setMouseCursor(juce::MouseCursor::LeftEdgeResizeCursor); break;
    case kRoot: setMouseCursor(juce::MouseCursor::DraggingHandCursor); break;
    case kMoveZone: setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor); break;
    default: setMouseCursor(juce::MouseCursor::NormalCursor); break;
    }
    const juce::Component::SafePointer<SmartComponent> self(this);
    // Without a button this was a hover, and the cursor shape is its main result.
    if (e.mods.isAnyMouseButtonDown())
    {
        const int n = NoteAt(e.position.x);
        if (mMode == kMoveZone)
        {
            if (mZoneMoveArmed)
            {
                // The step is limited so that the whole zone stays within 0 to 127: a zone of 40
                // to 80 moves up by 47 at most and keeps its length.
                const int delta = std::clamp(n - mLastMoveNote, -mZoneFirst, 127 - mZoneLast);
                if (delta == 0)
                    return;
                // Both targets are fixed before the first write, which may push the other end.
                // Moving 40 to 50 up by 20 sets the first note to 60 and drags the last to 60; the
                // last is then written as 70.
                const int first = mZoneFirst + delta;
                const int last = mZoneLast + delta;
                WriteZoneParameter(kFirstNote, first, drag);
                if (self == nullptr)
                    return;
                WriteZoneParameter(kLastNote, last, drag);
                if (self == nullptr)
                    return;
            }
            // The press itself records its note here without moving anything, because the move is
            // armed after that step.
            mLastMoveNote = n;
        }
        else if (mMode == kLowFade)
            WriteZoneParameter(kLowFading, std::max(0, n - mZoneFirst), drag);
        else if (mMode == kHighFade)
            WriteZoneParameter(kHighFading, std::max(0, mZoneLast - n), drag);
        else if (mMode == kZoneStart || mMode == kZoneEnd || mMode == kRoot)
            WriteZoneParameter(mMode, n, drag);
        if (self == nullptr)
            return;
    }
    const auto fading = [](int mode) { return mode == kLowFade || mode == kHighFade; };
    if (oldMode != mMode && (fading(oldMode) || fading(mMode)))
        repaint();
}

void KeyboardSelector::PlayNote(int note)
{
    // Dragging within one key does not strike it again. On a new key the old note is released
    // before the new one starts, so the mouse holds one note at a time.
    if (note == mHeldNote)
        return;
    const juce::Component::SafePointer<SmartComponent> self(this);
    ReleaseHeldNote();
    if (self == nullptr)
        return;
    // A note past the keys holds none.
    if (!OnKeyboard(note))
        return;
    mHeldNote = note;
    SetValueOf(Id(kNotePressed) + note - mFirstKey, 1.0f, true);
}

void KeyboardSelector::ReleaseHeldNote()
{
    if (mHeldNote == 255)
        return;
    const int held = mHeldNote;
    // Cleared before the write, so a call arriving during it finds nothing left to release. The
    // value 255 means no held note.
    mHeldNote = 255;
    if (Has(kNotePressed) && OnKeyboard(held))
        SetValueOf(Id(kNotePressed) + held - mFirstKey, 0.0f, true);
}

void KeyboardSelector::mouseMove(const juce::MouseEvent& e)
{
    if (!mIsRealKeyboard && mMouseInteraction)
        Guarded("mouseMove", [&] { MouseStep(e, false); });
    SmartComponent::mouseMove(e);
}

void KeyboardSelector::mouseExit(const juce::MouseEvent& e)
{
    // Leaving resets the mode to its neutral value, and the repaint removes the fading bar's
    // highlight.
    mMode = kMoveZone;
    repaint();
    SmartComponent::mouseExit(e);
}

void KeyboardSelector::mouseDown(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    if (mIsRealKeyboard)
        Guarded("mouseDown", [&] { PlayNote(NoteAt(e.position.x)); });
    else if (mMouseInteraction)
    {
        Guarded("mouseDown", [&] { MouseStep(e, false); });
        // Armed after the press has been handled, so the first drag step measures from the pressed
        // note.
        if (self != nullptr && mMode == kMoveZone)
            mZoneMoveArmed = true;
    }
    if (self != nullptr)
        SmartComponent::mouseDown(e);
}

void KeyboardSelector::mouseDrag(const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    if (mIsRealKeyboard)
        Guarded("mouseDrag", [&] { PlayNote(NoteAt(e.position.x)); });
    else if (mMouseInteraction)
        Guarded("mouseDrag", [&] { MouseStep(e, true); });
    if (self != nullptr)
        SmartComponent::mouseDrag(e);
}

void KeyboardSelector::mouseUp(const juce::MouseEvent&)
{
    if (mIsRealKeyboard)
    {
        Guarded("mouseUp", [&] { ReleaseHeldNote(); });
        return;
    }
    if (!mMouseInteraction)
        return;
    // The end of a drag is signalled with values no real drag reports: the reversed zone 127 to 0,
    // or root 255. A receiver's SetActiveZone or SetActiveNote reads these as no note. Fades send
    // nothing.
    Guarded("mouseUp", [&] {
        if (mMode == kZoneStart || mMode == kZoneEnd)
            EmitZone(127, 0);
        else if (mMode == kRoot)
            EmitRoot(255);
        else if (mMode == kMoveZone)
        {
            mZoneMoveArmed = false;
            EmitZone(127, 0);
        }
    });
}
} // namespace JuceVelmoraLib
