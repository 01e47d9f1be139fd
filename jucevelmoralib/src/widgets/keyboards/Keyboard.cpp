#include "jucevelmoralib/src/widgets/keyboards/Keyboard.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/ViewParameters.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/Utils/NumberText.h"

#include "basictools/CException.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

namespace JuceVelmoraLib
{
namespace
{
constexpr float kVelocityStep = 0.007874016f;

int VelocityOf(float r)
{
    return static_cast<int>(std::clamp(r, kVelocityStep, 1.0f) * 127.0f);
}

std::vector<std::string> SplitPieces(const std::string& stem)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= stem.size())
    {
        const size_t at = stem.find('_', start);
        const std::string piece = stem.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!piece.empty())
            pieces.push_back(piece);
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return pieces;
}

// The step from a white key's pitch class to the previous white key; 0 for black keys.
int StepToPreviousWhite(int note)
{
    switch (((note % 12) + 12) % 12)
    {
    case 0:
    case 5: return 1;
    case 2:
    case 4:
    case 7:
    case 9:
    case 11: return 2;
    default: return 0;
    }
}

std::int32_t RequiredDecimal(const rapidxml::xml_node<char>* element, const char* name)
{
    const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute(name, element, nullptr);
    if (attribute == nullptr)
        throw Velmora::CException(std::string("Attribute (") + name + ") required not defined", __FILE__, __LINE__);
    return LeadingDecimal(attribute->value());
}
} // namespace

// ---- Keys ----

KeyboardKey::KeyboardKey(const std::string& name, std::int32_t note,
                         DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId)
    : ButtonControlled(name, true, generator, paramId), mNote(note)
{
    mTrigOnMouseDown = true;
    SetClickOnMouseDown(true);
    SetLayoutMode(LayoutUsingScale);
    if (!GetEntries().empty() && GetParamControllerAt(0).IsDiscrete())
        throw Velmora::CException("Do not use a discrete parameter for Keyboard keys - it makes the top part of the "
                                  "keys inactive due to a velocity < 0.5",
                                  __FILE__, __LINE__);
}

void KeyboardKey::SendVelocity(std::uint32_t velocity)
{
    const float value = static_cast<float>(std::min<std::uint32_t>(velocity, 127)) * kVelocityStep;
    IParameterController& controller = GetParamControllerAt(0);
    CLOG("gui_event", LogLevel::Notice, "Keyboard key clicked, param:", controller.GetName(), " velocity:", value);
    controller.BeginEdit();
    SetValueOf(GetParamIdFromIdx(0), value, true);
    controller.EndEdit();
}

void KeyboardKey::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
}

void KeyboardKey::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
}

// ---- The keyboard ----

Keyboard::Keyboard(const std::string& name, const Settings& settings,
                   DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mGenerator(generator), mSettings(settings)
{
    const std::string size = VelmoraImageManager::GetInstance()->GetSizeVariable();
    const std::string resolved = stlutils::ReplaceAll(settings.mImagePath, "__SIZE__", size);
    std::string folder;
    if (!Velmora::Resources::GetInstance()->FindFile(resolved, folder, true))
        throw Velmora::CException("Keyboard " + name + ": can't find the image folder " + resolved, __FILE__, __LINE__);
    const std::string scanFolder = folder.empty() ? resolved : folder + "/" + resolved;
    std::string prefix = scanFolder;
    if (!settings.mOnly200pImages)
    {
        const size_t at = scanFolder.find(resolved);
        prefix = scanFolder.substr(0, at) + settings.mImagePath;
    }
    Scan(scanFolder, prefix);
}

Keyboard::~Keyboard()
{
    for (auto& [note, info] : mKeyInfos)
        for (KeyboardKey* key : {info.mTopKey, info.mBottomKey})
            if (key != nullptr)
                key->RemoveListener(this);
    mKeyInfos.clear();
    mHeldNotes.clear();
}

void Keyboard::Scan(const std::string& folder, const std::string& prefix)
{
    namespace fs = std::filesystem;
    mKeyInfos.clear();
    // Sorted, so that a note named twice resolves the same on every file system.
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder)))
        if (!entry.is_directory())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    const auto fail = [&](const char* form, const fs::path& path) {
        mKeyInfos.clear();
        throw Velmora::CException(std::string("Keyboard bitmap name not well formed : ") + form + " " + path.string(),
                                  __FILE__, __LINE__);
    };
    for (const fs::path& path : files)
    {
        const std::string stem = path.stem().string();
        const std::vector<std::string> pieces = SplitPieces(stem);
        if (pieces.size() < 5)
            continue;
        if (pieces[0] != "key" || pieces[3] != "bounds")
            fail("key_up_MIDI_bounds_POSXSTART_POSXEND", path);
        const int note = std::stoi(pieces[2]);
        if (note < mSettings.mMidiFirst || note >= mSettings.mMidiFirst + mSettings.mKeyCount)
            continue;
        const int position = std::stoi(pieces[4]);
        const auto stored = static_cast<std::int32_t>(mSettings.mScaleKeysPosX * static_cast<float>(position));
        const std::string full = prefix + "/" + stem + path.extension().string();
        KeyInfo& info = mKeyInfos[note];
        const bool up = pieces[1] == "up";
        if (!up && pieces[1] != "down")
            fail("key_up_MIDI_bounds_POSXSTART_POSXEND", path);
        if (pieces.size() == 7)
        {
            if (up)
                mHasBottomParts = true;
            if (pieces[6] == "top")
                (up ? info.mUpImage : info.mDownImage) = full;
            else if (pieces[6] == "bottom")
                (up ? info.mUpBottomImage : info.mDownBottomImage) = full;
            else
                fail("key_up_MIDI_bounds_POSXSTART_POSXEND_top", path);
        }
        else
            (up ? info.mUpImage : info.mDownImage) = full;
        (up ? info.mUpX : info.mDownX) = stored;
    }
    mHeldNotes.clear();
    if (static_cast<std::int32_t>(mKeyInfos.size()) != mSettings.mKeyCount)
        throw Velmora::CException("Nb keys in xml (" + std::to_string(mSettings.mKeyCount) +
                                      ") is different of nb resources files (" + std::to_string(mKeyInfos.size()) + ")",
                                  __FILE__, __LINE__);
}

Keyboard* Keyboard::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                           DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const DeclarativeUI::ParametersAttributes parameters(element, name, context);
    Settings settings;
    settings.mFirstParamId = parameters.mParamId;
    settings.mImagePath = XMLUtils::GetRequiredStringAttribute(context, "img-path", element, nullptr, "");
    settings.mMidiFirst = RequiredDecimal(element, "midi-first");
    settings.mKeyCount = RequiredDecimal(element, "nb-keys");
    if (const auto* scale = XMLUtils::FindAttribute("scale-keys-pos-x", element, nullptr))
        settings.mScaleKeysPosX = static_cast<float>(ReadLeadingDouble(scale->value()));
    if (const auto* transparency = XMLUtils::FindAttribute("transparency", element, nullptr))
        settings.mTransparency = LeadingDecimal(transparency->value()) > 0;
    if (const auto* adjust = XMLUtils::FindAttribute("adjust-spacing", element, nullptr))
        settings.mAdjustSpacing = LeadingDecimal(adjust->value()) > 0;
    settings.mMinimalSpacing = XMLUtils::GetOptionalAttributeWithMax<int>(
        "minimal-spacing", element, nullptr, 0, context.mDoubleConstants, std::numeric_limits<int>::max());
    settings.mDragMargin = XMLUtils::GetOptionalAttributeWithMax<int>(
        "drag-margin", element, style, 10, context.mDoubleConstants, std::numeric_limits<int>::max());
    settings.mOnly200pImages = XMLUtils::GetOptionalBoolAttribute("only-200p-images", element, style, true,
                                                                  context.mDoubleConstants);
    return new Keyboard(name, settings, parameters.mGenerator);
}

KeyboardKey* Keyboard::MakeKey(const std::string& name, std::int32_t note, std::int32_t paramId,
                               const std::string& down, const std::string& up)
{
    auto key = std::make_unique<KeyboardKey>(name, note, mGenerator, paramId);
    key->SetImagePath("img-on", down, true);
    key->SetImagePath("img-hover-on", down, true);
    key->SetImagePath("img-off", up, true);
    key->SetImagePath("img-hover-off", up, true);
    return key.release();
}

void Keyboard::BringToFront(juce::Component* component)
{
    if (component != nullptr)
        component->toFront(false);
}

void Keyboard::InitAsynchronouslyAtTheEnd()
{
    SmartComponent::InitAsynchronouslyAtTheEnd();
    Guarded("InitAsynchronouslyAtTheEnd", [&] {
        ClearNamedChildren();
        std::int32_t k = 0;
        for (auto& [note, info] : mKeyInfos)
        {
            const std::string keyName = GetNameUtf8() + "_" + std::to_string(note);
            const std::int32_t paramId = mSettings.mFirstParamId + k++;
            info.mTopKey = MakeKey(keyName, note, paramId, info.mDownImage, info.mUpImage);
            info.mBottomKey = nullptr;
            if (mHasBottomParts && !info.mDownBottomImage.empty())
                info.mBottomKey = MakeKey(keyName + "_Bottom", note, paramId, info.mDownBottomImage,
                                          info.mUpBottomImage);
        }
        if (const auto first = mKeyInfos.find(mSettings.mMidiFirst); first != mKeyInfos.end())
            mMinX = std::min(first->second.mDownX, first->second.mUpX);
        const int n = static_cast<int>(mKeyInfos.size());
        int i = 0;
        for (auto& [note, info] : mKeyInfos)
        {
            info.mDownX -= mMinX;
            info.mUpX -= mMinX;
            const bool front = mSettings.mTransparency && i < n / 2;
            for (KeyboardKey* key : {info.mTopKey, info.mBottomKey})
            {
                if (key == nullptr)
                    continue;
                key->AddListener(this);
                key->setVisible(true);
                addChildComponent(key, front ? -1 : 0);
                int w = 0;
                int h = 0;
                key->GetImageSize("img-off", w, h);
                key->setBounds(info.mUpX, 0, w, h);
                AddNamedChild(key);
            }
            ++i;
        }
        if (mHasBottomParts)
        {
            const auto top = [&](int j) {
                const auto found = mKeyInfos.find(mSettings.mMidiFirst + j);
                return found != mKeyInfos.end() ? found->second.mTopKey : nullptr;
            };
            const auto bottom = [&](int j) {
                const auto found = mKeyInfos.find(mSettings.mMidiFirst + j);
                return found != mKeyInfos.end() ? found->second.mBottomKey : nullptr;
            };
            const auto white = [&](int j) { return !IsBlackNote(mSettings.mMidiFirst + j); };
            for (int j = 0; j < n / 2; ++j)
            {
                BringToFront(top(j + 1));
                BringToFront(top(n - 2 - j));
                BringToFront(bottom(j));
                BringToFront(bottom(n - 1 - j));
                if (white(j) && white(j + 1))
                    BringToFront(top(j + 1));
                if (white(n - 1 - j) && white(n - 2 - j))
                    BringToFront(top(n - 2 - j));
            }
            if (white(n / 2))
                BringToFront(bottom(n / 2));
        }
        LayoutChildren();
    });
}

void Keyboard::ApplyKeyBounds(std::int32_t note, bool pressed)
{
    const auto found = mKeyInfos.find(note);
    if (found == mKeyInfos.end())
        return;
    const KeyInfo& info = found->second;
    const juce::Rectangle<int> bounds = pressed ? juce::Rectangle<int>(info.mXOn, 0, info.mWOn, info.mHOn)
                                                : juce::Rectangle<int>(info.mXOff, 0, info.mWOff, info.mHOff);
    if (info.mTopKey != nullptr)
        info.mTopKey->setBounds(bounds);
    if (mHasBottomParts && info.mBottomKey != nullptr)
        info.mBottomKey->setBounds(bounds);
}

void Keyboard::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const float height = static_cast<float>(getHeight());
    for (auto& [note, info] : mKeyInfos)
    {
        if (info.mTopKey == nullptr || info.mTopKey->getWidth() <= 0)
            continue;
        info.mXOn = info.mXOff = info.mTopKey->getX();
        // A lambda captures a variable, not a structured binding.
        auto* const key = info.mTopKey;
        const auto fit = [&](const char* role, std::int32_t& w, std::int32_t& h) {
            int iw = 0;
            int ih = 0;
            key->GetImageSize(role, iw, ih);
            // An image without height keeps the key's size at 0.
            if (ih <= 0)
            {
                w = h = 0;
                return;
            }
            const float s = height / static_cast<float>(ih);
            w = static_cast<std::int32_t>(static_cast<float>(iw) * s);
            h = static_cast<std::int32_t>(static_cast<float>(ih) * s);
        };
        fit("img-on", info.mWOn, info.mHOn);
        fit("img-off", info.mWOff, info.mHOff);
        ApplyKeyBounds(note, false);
    }
    if (!mSettings.mAdjustSpacing)
        return;
    const auto previousOf = [&](std::int32_t note) -> KeyInfo* {
        const int step = StepToPreviousWhite(note);
        if (step == 0)
            return nullptr;
        const auto found = mKeyInfos.find(note - step);
        return found != mKeyInfos.end() ? &found->second : nullptr;
    };
    int smallest = 1000;
    for (auto& [note, info] : mKeyInfos)
        if (info.mTopKey != nullptr && info.mTopKey->getWidth() > 0)
            if (const KeyInfo* previous = previousOf(note))
                smallest = std::min(smallest, info.mXOn - (previous->mXOn + previous->mWOn));
    const int target = std::max(smallest, mSettings.mMinimalSpacing);
    for (auto& [note, info] : mKeyInfos)
        if (info.mTopKey != nullptr && info.mTopKey->getWidth() > 0)
            if (KeyInfo* previous = previousOf(note))
            {
                const int gap = info.mXOn - (previous->mXOn + previous->mWOn);
                if (gap == target)
                    continue;
                previous->mWOn += gap - target;
                previous->mWOff += gap - target;
                ApplyKeyBounds(note - StepToPreviousWhite(note), false);
            }
}

int Keyboard::GetVelocity(bool isBlackKey, bool plainScale, const int& y, const int& keyHeight)
{
    float r = keyHeight != 0 ? static_cast<float>(y) / static_cast<float>(keyHeight) : 1.0f;
    if (isBlackKey && !plainScale)
        r *= 2.0f;
    return VelocityOf(r);
}

void Keyboard::onToggleStateChanged(SmartComponent* component)
{
    if (auto* key = dynamic_cast<KeyboardKey*>(component))
        ApplyKeyBounds(key->mNote, key->GetToggleState());
}

void Keyboard::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    auto* key = dynamic_cast<KeyboardKey*>(component);
    if (key == nullptr)
        return;
    try
    {
        const int velocity = GetVelocity(IsBlackNote(key->mNote), false, e.y, key->getHeight());
        NoteOnMouse(key->mNote, velocity, key->mNote);
        if (mHasBottomParts)
            if (const auto held = mHeldNotes.find(static_cast<std::uint32_t>(key->mNote)); held != mHeldNotes.end())
            {
                held->second.mX = key->getX() + e.x;
                held->second.mY = key->getY() + e.y;
            }
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "keyboard ", GetNameUtf8(), ": ", error.what());
    }
}

void Keyboard::onMouseUp(SmartComponent* component, const juce::MouseEvent&)
{
    auto* key = dynamic_cast<KeyboardKey*>(component);
    if (key == nullptr)
        return;
    try
    {
        NoteOffMouse(key->mNote);
        if (mHasBottomParts)
            mHeldNotes.erase(static_cast<std::uint32_t>(key->mNote));
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "keyboard ", GetNameUtf8(), ": ", error.what());
    }
}

void Keyboard::onMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    auto* parent = dynamic_cast<KeyboardKey*>(component);
    if (parent == nullptr)
        return;
    try
    {
        const int mx = parent->getX() + e.x;
        const int my = parent->getY() + e.y;
        auto* target = dynamic_cast<KeyboardKey*>(getComponentAt(mx, my));
        const auto held = mHeldNotes.find(static_cast<std::uint32_t>(parent->mNote));
        if (target == nullptr || held == mHeldNotes.end())
            return;
        const std::int32_t d = target->mNote;
        const std::int32_t c = held->second.mNote;
        if (!mHasBottomParts)
        {
            if (d != c)
                SwitchDraggedNote(*parent, *target, c, e);
            return;
        }
        const int m = static_cast<int>(std::ceil(static_cast<float>(mSettings.mDragMargin) * GetScaleFactor()));
        const int sx = held->second.mX;
        const int sy = held->second.mY;
        bool doSwitch = false;
        if (d > c && mx > sx + m)
            doSwitch = true;
        else if (d < c && mx < sx - m)
            doSwitch = true;
        else if (!IsBlackNote(d))
            doSwitch = IsBlackNote(c) && (my - target->getY()) > sy + m;
        else
            doSwitch = !IsBlackNote(c) && (my - target->getY()) < sy - m;
        if (!doSwitch)
            return;
        held->second.mX = mx;
        held->second.mY = my;
        SwitchDraggedNote(*parent, *target, c, e);
    }
    catch (const std::exception& error)
    {
        CLOG("gui", LogLevel::Error, "keyboard ", GetNameUtf8(), ": ", error.what());
    }
}

void Keyboard::SwitchDraggedNote(KeyboardKey& parent, KeyboardKey& target, std::int32_t current,
                                 const juce::MouseEvent& e)
{
    CLOG("gui_event", LogLevel::Notice, "Drag kbd - release note ", current);
    NoteOffMouse(parent.mNote);
    const int height = target.getHeight();
    const int velocity = VelocityOf(height != 0 ? static_cast<float>(e.y) / static_cast<float>(height) : 1.0f);
    CLOG("gui_event", LogLevel::Notice, "Drag event from ", parent.mNote, " to ", target.mNote, "(velo:", velocity,
         ")");
    NoteOnMouse(target.mNote, velocity, parent.mNote);
}

void Keyboard::NoteOnMouse(std::int32_t note, std::int32_t velocity, std::int32_t parent)
{
    const auto found = mKeyInfos.find(note);
    if (found == mKeyInfos.end() || found->second.mTopKey == nullptr)
    {
        CLOG_AT("midi", LogLevel::Error, "Midi Note sent not enabled on Keyboard\n[LOG] ## inKeyNum = ", note,
                "\n[LOG] ## inParentKey = ", parent);
        return;
    }
    HeldNote& held = mHeldNotes[static_cast<std::uint32_t>(parent)];
    held.mNote = note;
    found->second.mTopKey->SendVelocity(static_cast<std::uint32_t>(std::max(0, velocity)));
}

void Keyboard::NoteOffMouse(std::int32_t parent)
{
    const auto held = mHeldNotes.find(static_cast<std::uint32_t>(parent));
    const std::int32_t sounding = held != mHeldNotes.end() ? held->second.mNote : -1;
    const auto found = mKeyInfos.find(sounding);
    if (found == mKeyInfos.end() || found->second.mTopKey == nullptr)
    {
        CLOG_AT("midi", LogLevel::Error, "Midi Note sent not enabled on Keyboard\n[LOG] ## inParentKey = ", parent);
        return;
    }
    found->second.mTopKey->SendVelocity(0);
    if (!mHasBottomParts)
        mHeldNotes.erase(static_cast<std::uint32_t>(parent));
}
} // namespace JuceVelmoraLib
