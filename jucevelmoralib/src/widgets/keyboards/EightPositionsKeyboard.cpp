/*
 * Shows a piano keyboard whose keys are drawn from a folder of images, up to eight per key, chosen
 * by whether the key and its left neighbours are pressed. The constructor scans the folder into
 * mKeys, and InitAsynchronouslyAtTheEnd later builds the key components inside mTransformed, which
 * is scaled to the keyboard's width. Mouse events on a key come back through the listener methods,
 * become a velocity and go out through the key's parameter. Toggle changes then pick new images
 * for that key and its right neighbour. mDragStates maps the key where a press began to the note
 * it now sounds.
 */
#include "jucevelmoralib/src/widgets/keyboards/EightPositionsKeyboard.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/widgets/sliders/SliderNumbers.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;
using Node = rapidxml::xml_node<char>;
namespace fs = std::filesystem;

namespace
{
constexpr const char* kSizeVariable = "__SIZE__";

// Splits at underscores and drops empty parts, so "key__36" gives "key" and "36", the same as
// "key_36".
std::vector<std::string> SplitParts(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text)
    {
        if (c != '_')
        {
            part += c;
            continue;
        }
        if (!part.empty())
            parts.push_back(part);
        part.clear();
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// A whole decimal integer, optionally signed.
std::optional<int> WholeInt(const std::string& text)
{
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.back())) != 0))
        return std::nullopt;
    // Printing the number again and comparing it with the text rejects leftovers and padding:
    // "1.5" and "036" both fail, while "+5" passes because its sign is removed before the
    // comparison.
    const auto value = SliderNumbers::LeadingInt(text);
    if (!value || std::to_string(*value) != (text.front() == '+' ? text.substr(1) : text))
        return std::nullopt;
    return value;
}

// Sorted by name ignoring case, then bytewise, so every file system gives the same order.
std::vector<fs::directory_entry> SortedEntries(const fs::path& folder)
{
    // Errors are collected in a code instead of thrown, so a folder that cannot be opened gives an
    // empty list.
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    std::sort(entries.begin(), entries.end(), [&](const fs::directory_entry& a, const fs::directory_entry& b) {
        const std::string na = a.path().filename().string();
        const std::string nb = b.path().filename().string();
        const std::string la = lower(na);
        const std::string lb = lower(nb);
        return la != lb ? la < lb : na < nb;
    });
    return entries;
}

int RequiredInt(const Node* node, const char* name)
{
    const auto* attribute = node->first_attribute(name);
    if (attribute == nullptr)
        THROW_CEXCEPTION(std::string("Attribute (") + name + ") required not defined");
    return DeclarativeUI::LeadingInteger(attribute->value());
}
} // namespace

// ---- keys ----

EightPositionsKeyboardKey::EightPositionsKeyboardKey(const std::string& name, int note,
                                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                                     std::int32_t paramId)
    : ButtonControlled(name, true, generator, paramId), mNote(note)
{
    // The alpha test is done by this class's own hitTest, which has its own threshold.
    mAlphaHitTest = false;
    SetClickOnMouseDown(true);
    if (IsParamDiscrete(-1))
        THROW_CEXCEPTION("Do not use a discrete parameter for EightPositionsKeyboard keys - it makes the top part of "
                         "the keys inactive due to a velocity < 0.5");
}

void EightPositionsKeyboardKey::mouseDown(const juce::MouseEvent& e)
{
    // Calls the SmartComponent handler directly and so bypasses the ButtonControlled one. The
    // value of the parameter is set by SendVelocity, from the position of the press; mouseUp
    // follows the same pattern.
    SmartComponent::mouseDown(e);
}

void EightPositionsKeyboardKey::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
}

// Neighbouring key images overlap, so a key accepts the mouse only where its picture is solid
// enough and leaves the rest to the key beneath. Without an image, it is hit anywhere, provided
// its background colour is not fully transparent.
bool EightPositionsKeyboardKey::hitTest(int x, int y)
{
    CLOG_AT("gui_event", LogLevel::Notice, "Down  on component " + GetNameUtf8());
    if (!mCurrentImage.isValid())
        return Background().GetColour().getAlpha() != 0;
    if (getWidth() <= 0 || getHeight() <= 0)
        return false;
    // Component pixels are converted to image pixels, as the two sizes can differ: with an image
    // 40 wide shown 20 wide, x = 10 reads column 20.
    const int px = static_cast<int>(static_cast<double>(mCurrentImage.getWidth()) / getWidth() * x);
    const int py = static_cast<int>(static_cast<double>(mCurrentImage.getHeight()) / getHeight() * y);
    if (px < 0 || py < 0 || px >= mCurrentImage.getWidth() || py >= mCurrentImage.getHeight())
        return false;
    return mCurrentImage.getPixelAt(px, py).getAlpha() >= 64;
}

void EightPositionsKeyboardKey::PaintComponent(juce::Graphics& g)
{
    if (mCurrentImage.isValid())
        g.drawImage(mCurrentImage, getLocalBounds().toFloat());
}

int EightPositionsKeyboardKey::ComputePositionIndex() const
{
    // The three states form a number from 0 to 7, which selects the image file whose position is
    // one higher. A pressed key with its left white neighbour also pressed gives 1 + 4 = 5, the
    // file marked "pos_6".
    return (GetToggleState() ? 1 : 0) + (mBlackLeftPressed ? 2 : 0) + (mWhiteLeftPressed ? 4 : 0);
}

// A key may have fewer than eight images, so an index past the end is logged and gives an empty
// path, which RefreshImage turns into an invalid image.
std::string EightPositionsKeyboardKey::GetKeyPositionImagePath(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mPositionPaths.size())
    {
        CLOG_AT("internal", LogLevel::Error,
                "[EightPositionsKeyboard] Trying to access an element at an invalid position, mPositionPaths size : " +
                    std::to_string(mPositionPaths.size()) + " , position : " + std::to_string(index));
        return {};
    }
    const std::string& path = mPositionPaths[static_cast<size_t>(index)];
    if (path.empty())
        CLOG_AT("internal", LogLevel::Error, "[EightPositionsKeyboard] Position path is an empty string");
    return path;
}

void EightPositionsKeyboardKey::RefreshImage()
{
    const std::string path = GetKeyPositionImagePath(mPositionIndex);
    // The manager puts the size folder of now in place of "__SIZE__".
    mCurrentImage = path.empty() ? juce::Image() : VelmoraImageManager::GetInstance()->LoadImage(path);
    repaint();
}

// Maps 0 to 127 onto 0 to 1, so 64 is sent as about 0.504; a velocity of 0 is how NoteOff releases
// a note.
void EightPositionsKeyboardKey::SendVelocity(int velocity)
{
    const float value = static_cast<float>(std::clamp(velocity, 0, 127)) / 127.0f;
    CLOG_AT("gui_event", LogLevel::Notice,
            "EightPositionsKeyboard key clicked, param:" + GetParamName(-1) + " velocity:" + std::to_string(value));
    // Setting the value can run code that deletes this key, so EndEdit is called only if the key
    // still exists.
    const juce::Component::SafePointer<SmartComponent> self(this);
    GetParamController(-1).BeginEdit();
    SetActiveParamsValue(value, true);
    if (self != nullptr)
        GetParamController(-1).EndEdit();
}

// ---- keyboard ----

EightPositionsKeyboard* EightPositionsKeyboard::Create(const Node* node, const std::string& title,
                                                       DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, title, context);
    const auto* path = node->first_attribute("img-path");
    if (path == nullptr)
        THROW_CEXCEPTION("Attribute (img-path) required not defined");
    const std::string folder = XMLUtils::ResolveConstants(context, path->value());
    const int firstNote = RequiredInt(node, "midi-first");
    const int keyCount = RequiredInt(node, "nb-keys");
    if (keyCount < 1)
        THROW_CEXCEPTION("[EightPositionsKeyboard] " + title + ": nb-keys must be at least 1");
    float keyScale = 1.0f;
    if (const auto* scale = node->first_attribute("scale-keys-pos-x"))
    {
        // A scale that is zero, negative or not finite falls back to 1, because it multiplies the
        // transform and the drag coordinates.
        keyScale = SliderNumbers::LeadingFloat(scale->value());
        if (!std::isfinite(keyScale) || keyScale <= 0.0f)
            keyScale = 1.0f;
    }
    bool transparency = false;
    if (const auto* attribute = node->first_attribute("transparency"))
        transparency = DeclarativeUI::LeadingInteger(attribute->value()) > 0;
    // Held by a unique_ptr until the return, so an exception while reading the last attribute
    // frees the keyboard; after that the caller owns it.
    auto keyboard = std::make_unique<EightPositionsKeyboard>(title, folder, parameters.mParamId, firstNote, keyCount,
                                                             parameters.mGenerator, keyScale, transparency);
    if (const auto* height = node->first_attribute("black-key-height"))
        keyboard->SetBlackKeyHeight(DeclarativeUI::LeadingInteger(height->value()));
    return keyboard.release();
}

EightPositionsKeyboard::EightPositionsKeyboard(const std::string& name, const std::string& folder,
                                               std::int32_t firstParamId, int firstMidiNote, int keyCount,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               float keyPositionScale, bool transparency)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mGenerator(generator),
      mFirstParamId(firstParamId), mFirstMidiNote(firstMidiNote), mKeyCount(keyCount), mTransparency(transparency),
      mKeyPositionScale(keyPositionScale), mTransformed(name + "_Transformed")
{
    mTransformed.SetLayoutMode(LayoutUsingScale);
    // Must come before LoadImages, which uses the size folder both to find the images and to turn
    // their paths back into templates.
    mSizeFolder = VelmoraImageManager::GetInstance()->GetSizeVariable();
    LoadImages(folder);
}

// The keys are told to forget this listener while the keyboard is still whole. They live in
// mTransformed, which is destroyed after this body, and must not call back into it then.
EightPositionsKeyboard::~EightPositionsKeyboard()
{
    ReleaseAll();
    for (auto& [note, key] : mKeys)
        for (EightPositionsKeyboardKey* part : {key.mLowerKey.getComponent(), key.mUpperKey.getComponent()})
            if (part != nullptr)
                part->RemoveListener(this);
}

std::string EightPositionsKeyboard::AsTemplate(const std::string& path) const
{
    // Paths are stored with the placeholder in place of the size folder they were found in, so
    // RefreshImage can load the same picture from another size folder later.
    return stlutils::ReplaceAll(path, mSizeFolder, kSizeVariable);
}

void EightPositionsKeyboard::SetBlackKeyHeight(int height)
{
    // Stores pixels only, since the keyboard's height may not be set yet;
    // UpdateAfterChildrenLoading makes the ratio from them. The flag also stops
    // onSmartComponentClicked from measuring the ratio from an image.
    mBlackKeyHeight = height;
    mBlackKeyRatioKnown = true;
}

void EightPositionsKeyboard::LoadImages(const std::string& folder)
{
    const std::string scanned = stlutils::ReplaceAll(folder, kSizeVariable, mSizeFolder);
    std::string found;
    const std::string info = scanned + "/info.txt";
    if (!Velmora::Resources::GetInstance()->FindFile(info, found, true))
        THROW_CEXCEPTION("EightPositionsKeyboard folder not found: " + folder);
    // The folder is located through its info.txt: FindFile fills in the part that goes before the
    // path asked for, and the parent of the joined path is the folder to scan.
    const fs::path root = fs::path(found + info).parent_path();
    for (const fs::directory_entry& entry : SortedEntries(root))
    {
        std::error_code error;
        if (!entry.is_directory(error))
            continue;
        const std::string folderName = entry.path().filename().string();
        const std::vector<std::string> parts = SplitParts(folderName);
        if (parts.empty() || parts.front() != "key")
        {
            CLOG_AT("gui", LogLevel::Error, "Folder found in EightPositionsKeyboard path is not a key : " + folderName);
            break;
        }
        const auto note = parts.size() > 1 ? WholeInt(parts[1]) : std::nullopt;
        if (!note)
        {
            mKeys.clear();
            THROW_CEXCEPTION(
                "EightPositionsKeyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND " +
                entry.path().string());
        }
        // Folders outside the requested range are skipped, so one image set can serve keyboards of
        // different sizes. With a first note of 36 and 25 keys, notes 36 to 60 are kept.
        if (*note < mFirstMidiNote || *note >= mFirstMidiNote + mKeyCount)
            continue;
        KeyDescription& key = mKeys[*note];
        for (const fs::directory_entry& file : SortedEntries(entry.path()))
        {
            if (file.is_directory(error))
                continue;
            const std::vector<std::string> name = SplitParts(file.path().stem().string());
            bool lower = false;
            std::optional<int> position;
            std::optional<int> x;
            // Two name forms are read: "lower_pos_3_x_120" and the shorter "pos_3_x_120". In the
            // long form, a first word other than "lower" means the upper part, as the short form
            // does.
            if (name.size() >= 5 && name[1] == "pos" && name[3] == "x")
            {
                lower = name[0] == "lower";
                position = WholeInt(name[2]);
                x = WholeInt(name[4]);
            }
            else if (name.size() >= 4 && name[0] == "pos" && name[2] == "x")
            {
                position = WholeInt(name[1]);
                x = WholeInt(name[3]);
            }
            if (!position || !x || *position < 1 || *position > 8)
            {
                mKeys.clear();
                THROW_CEXCEPTION(
                    "EightPositionsKeyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND " +
                    file.path().string());
            }
            // Positions are numbered from 1 in file names and from 0 in the arrays, so "pos_3"
            // fills slot 2. Both parts share one x offset per position, and the file read last
            // decides it: sorting puts "lower" before "upper".
            const size_t j = static_cast<size_t>(*position - 1);
            (lower ? key.mLowerPaths : key.mUpperPaths)[j] = AsTemplate(file.path().string());
            key.mXOffsets[j] = *x;
        }
    }
    // Each kept note lies within the requested range, so a matching count means no note is
    // missing. With the minimum of one key that Create demands, it also means mKeys is not empty
    // when its first entry is read below.
    if (static_cast<int>(mKeys.size()) != mKeyCount)
        THROW_CEXCEPTION("Nb keys in xml (" + std::to_string(mKeyCount) + ") is different of nb resources files (" +
                         std::to_string(mKeys.size()) + ")");
    if (mKeys.begin()->first != mFirstMidiNote)
        THROW_CEXCEPTION("Midi Note found in xml (" + std::to_string(mFirstMidiNote) + ") is not in the file (" +
                         std::to_string(mKeys.begin()->first) + ")");
}

void EightPositionsKeyboard::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    if (mBlackKeyRatioKnown)
    {
        // The ratio is the black key's share of the keyboard height: 120 of 200 gives 0.6. It
        // later divides velocities, so a result that is not positive and finite becomes 1.
        const float ratio = getHeight() > 0 ? static_cast<float>(mBlackKeyHeight) / static_cast<float>(getHeight())
                                            : 1.0f;
        mBlackKeyRatio = std::isfinite(ratio) && ratio > 0.0f ? ratio : 1.0f;
    }
}

void EightPositionsKeyboard::ReleaseAll()
{
    // The origins are copied first because NoteOff sets parameters, and code run by that may
    // change mDragStates or delete the keyboard.
    std::vector<unsigned> origins;
    for (const auto& [origin, state] : mDragStates)
        origins.push_back(origin);
    const juce::Component::SafePointer<SmartComponent> self(this);
    for (const unsigned origin : origins)
    {
        if (self == nullptr)
            return;
        NoteOff(static_cast<int>(origin));
    }
    mDragStates.clear();
}

void EightPositionsKeyboard::InitAsynchronouslyAtTheEnd()
{
    // A rebuild first releases the notes and drops the earlier keys.
    ReleaseAll();
    for (auto& [note, key] : mKeys)
        for (EightPositionsKeyboardKey* part : {key.mLowerKey.getComponent(), key.mUpperKey.getComponent()})
            if (part != nullptr)
                part->RemoveListener(this);
    mTransformed.ClearNamedChildren();
    // The width is a running maximum in BuildKeys, so it must restart or an earlier, wider build
    // would persist.
    mImagesWidth = -1;
    BuildKeys();
}

void EightPositionsKeyboard::BuildKeys()
{
    const std::string name = GetNameUtf8();
    VelmoraImageManager& images = *VelmoraImageManager::GetInstance();
    std::vector<std::unique_ptr<EightPositionsKeyboardKey>> lowers;
    std::vector<std::unique_ptr<EightPositionsKeyboardKey>> uppers;
    int rank = 0;
    for (auto& [note, key] : mKeys)
    {
        // Parameters are numbered in the order of mKeys: with a first id of 500 and a first note
        // of 36, note 38 uses 502. Both parts of a key share the id, so they toggle together.
        const std::int32_t id = mFirstParamId + rank++;
        std::unique_ptr<EightPositionsKeyboardKey> lower;
        if (!IsBlackNote(note) && !key.mLowerPaths[0].empty())
            lower = std::make_unique<EightPositionsKeyboardKey>(name + "_" + std::to_string(note) + "_Lower", note,
                                                                mGenerator, id);
        auto upper = std::make_unique<EightPositionsKeyboardKey>(name + "_" + std::to_string(note) + "_Upper", note,
                                                                 mGenerator, id);
        // Stops at the first position without an upper image, which leaves no gaps in the upper
        // part's list, so its index still matches the value of ComputePositionIndex.
        for (size_t j = 0; j < 8 && !key.mUpperPaths[j].empty(); ++j)
        {
            upper->mPositionPaths.push_back(key.mUpperPaths[j]);
            int width = 0;
            int height = 0;
            if (images.GetImageSize(images.GetImagePath(key.mUpperPaths[j]), width, height, true))
            {
                key.mWidths[j] = width;
                key.mUpperHeights[j] = height;
            }
            // Collects the rightmost edge over all keys and positions; RefreshLayout divides the
            // keyboard's width by it.
            mImagesWidth = std::max(mImagesWidth, key.mXOffsets[j] + key.mWidths[j]);
            if (lower != nullptr && !key.mLowerPaths[j].empty())
            {
                lower->mPositionPaths.push_back(key.mLowerPaths[j]);
                if (images.GetImageSize(images.GetImagePath(key.mLowerPaths[j]), width, height, true))
                {
                    key.mWidths[j] = width;
                    key.mLowerHeights[j] = height;
                }
            }
        }
        key.mUpperKey = upper.get();
        key.mLowerKey = lower.get();
        uppers.push_back(std::move(upper));
        // A key without a lower part still adds a null entry, which keeps both lists in step with
        // the index i used below.
        lowers.push_back(std::move(lower));
    }

    addAndMakeVisible(mTransformed);
    const int n = static_cast<int>(mKeys.size());
    int i = 0;
    for (auto& [note, key] : mKeys)
    {
        // A child added at -1 goes in front of the others and one added at 0 goes behind them.
        // With transparency on, the left half therefore stacks upwards to the middle and the right
        // half downwards from it.
        const int order = mTransparency && i < n / 2 ? -1 : 0;
        for (std::unique_ptr<EightPositionsKeyboardKey>* part :
             {&uppers[static_cast<size_t>(i)], &lowers[static_cast<size_t>(i)]})
        {
            if (*part == nullptr)
                continue;
            (*part)->AddListener(this);
            (*part)->setVisible(true);
            mTransformed.addChildComponent(part->get(), order);
        }
        PlaceNote(note);
        for (std::unique_ptr<EightPositionsKeyboardKey>* part :
             {&uppers[static_cast<size_t>(i)], &lowers[static_cast<size_t>(i)]})
            if (*part != nullptr)
                mTransformed.AddNamedChild(part->release());
        ++i;
    }
    // Divides the zoom out of the height, so 300 at a zoom of 1.5 gives 200. An unusable zoom
    // leaves the height as it is.
    const float zoom = GetScaleFactor();
    const int height = zoom > 0.0f && std::isfinite(zoom) ? static_cast<int>(static_cast<float>(getHeight()) / zoom)
                                                          : getHeight();
    mTransformed.setBounds(0, 0, std::max(mImagesWidth, 0), height);
    RefreshLayout();

    // The middle of the keyboard ends on top.
    const auto front = [&](int note, bool upper) {
        const auto found = mKeys.find(note);
        if (found == mKeys.end())
            return;
        EightPositionsKeyboardKey* key = upper ? found->second.mUpperKey.getComponent()
                                               : found->second.mLowerKey.getComponent();
        if (key != nullptr)
            key->toFront(false);
    };
    const int f = mFirstMidiNote;
    // Works inwards from both ends, and each call covers the earlier ones. With 25 keys from 36,
    // the first step raises uppers 37 and 59, then lowers 36 and 60. As 59 and 60 are both white,
    // upper 59 is raised again to lie over lower 60.
    for (int k = 0; k < n / 2; ++k)
    {
        front(f + k + 1, true);
        front(f + n - k - 2, true);
        front(f + k, false);
        front(f + n - k - 1, false);
        if (!IsBlackNote(f + k) && !IsBlackNote(f + k + 1))
            front(f + k + 1, true);
        if (!IsBlackNote(f + n - k - 1) && !IsBlackNote(f + n - k - 2))
            front(f + n - k - 2, true);
    }
    if (!IsBlackNote(f + n / 2))
        front(f + n / 2, false);
    mTransformed.SetLayoutMode(LayoutProportional);

    // The keys show the notes already held: each reads its parameter, and its neighbours follow.
    const juce::Component::SafePointer<SmartComponent> self(this);
    for (auto& [note, key] : mKeys)
        for (EightPositionsKeyboardKey* part : {key.mUpperKey.getComponent(), key.mLowerKey.getComponent()})
        {
            if (self == nullptr)
                return;
            if (part != nullptr)
                part->UpdateViewFromModel(-1);
        }
}

// Loads an image only when the position has changed or none is valid. Force is for a new size
// folder, where the index stays the same but the template path leads to another file.
void EightPositionsKeyboard::Refresh(EightPositionsKeyboardKey* key, bool force)
{
    if (key == nullptr)
        return;
    const int index = key->ComputePositionIndex();
    if (force || index != key->mPositionIndex || !key->mCurrentImage.isValid())
    {
        key->mPositionIndex = index;
        key->RefreshImage();
    }
}

void EightPositionsKeyboard::PlaceNote(int note)
{
    const auto found = mKeys.find(note);
    if (found == mKeys.end())
        return;
    KeyDescription& key = found->second;
    EightPositionsKeyboardKey* upper = key.mUpperKey.getComponent();
    EightPositionsKeyboardKey* lower = key.mLowerKey.getComponent();
    // The images are brought up to date first because the bounds depend on the position index:
    // each position has its own offset and size. The lower part takes its place from the upper
    // part's index, so the two stay aligned.
    Refresh(upper, false);
    Refresh(lower, false);
    if (upper == nullptr)
        return;
    const size_t p = static_cast<size_t>(std::clamp(upper->mPositionIndex, 0, 7));
    upper->setBounds(key.mXOffsets[p], 0, key.mWidths[p], key.mUpperHeights[p]);
    if (lower != nullptr)
        lower->setBounds(key.mXOffsets[p], 0, key.mWidths[p], key.mLowerHeights[p]);
}

void EightPositionsKeyboard::RefreshLayout()
{
    // Layout can run before the keys are built, when there is no image width to divide by.
    if (mImagesWidth <= 0)
        return;
    for (auto& [note, key] : mKeys)
    {
        PlaceNote(note);
        // A new size folder is picked up.
        Refresh(key.mUpperKey.getComponent(), true);
        Refresh(key.mLowerKey.getComponent(), true);
    }
    // Keys are placed in image pixels and the transform fits them to the component: 700 wide over
    // images 1400 wide gives 0.5. The same factor scales both axes, and an unusable one leaves the
    // keys unscaled.
    mScale = static_cast<float>(getWidth()) / static_cast<float>(mImagesWidth);
    const float s = mScale * mKeyPositionScale;
    mTransformed.setTransform(std::isfinite(s) && s > 0.0f ? juce::AffineTransform::scale(s, s)
                                                           : juce::AffineTransform());
    mTransformed.repaint();
    repaint();
}

void EightPositionsKeyboard::LayoutChildren()
{
    // The base layout runs first, so that RefreshLayout sees the final width.
    SmartComponent::LayoutChildren();
    mSizeFolder = VelmoraImageManager::GetInstance()->GetSizeVariable();
    RefreshLayout();
}

void EightPositionsKeyboard::UpdateAfterScaleChange()
{
    SmartComponent::UpdateAfterScaleChange();
    mSizeFolder = VelmoraImageManager::GetInstance()->GetSizeVariable();
    RefreshLayout();
}

int EightPositionsKeyboard::GetVelocity(bool isBlackKey, bool plainScale, const int& y, const int& keyHeight)
{
    float v = keyHeight > 0 ? static_cast<float>(y) / static_cast<float>(keyHeight) : 0.0f;
    // A black key ends above the bottom of its image, so its height fraction is stretched to reach
    // full velocity at its visible end; plainScale leaves the raw fraction.
    if (isBlackKey && !plainScale)
        v = mBlackKeyRatio > 0.0f ? v / mBlackKeyRatio : v;
    if (!std::isfinite(v))
        v = 0.0f;
    return static_cast<int>(std::clamp(v, 1.0f / 127.0f, 1.0f) * 127.0f);
}

// Velocity grows from the top of the key to the bottom. At y = 60 of 200 a white key gives 38, and
// a black key with a ratio of 0.6 gives 0.5 * 127, cut to 63. The lower limit of 1/127 keeps a
// press from becoming 0, which would mean a release.
int EightPositionsKeyboard::VelocityOf(int note, float y, int keyHeight)
{
    const float v = keyHeight > 0 ? y / static_cast<float>(keyHeight) : 0.0f;
    const float scaled = IsBlackNote(note) && mBlackKeyRatio > 0.0f ? v / mBlackKeyRatio : v;
    return static_cast<int>(std::clamp(std::isfinite(scaled) ? scaled : 0.0f, 1.0f / 127.0f, 1.0f) * 127.0f);
}

void EightPositionsKeyboard::MeasureBlackKeyRatio(const EightPositionsKeyboardKey& key)
{
    // Marked as known before measuring, so a failed attempt keeps the ratio of 1 and is not
    // repeated on each press.
    mBlackKeyRatioKnown = true;
    mBlackKeyRatio = 1.0f;
    const juce::Image& image = key.mCurrentImage;
    if (!image.isValid() || image.getHeight() <= 0)
        return;
    bool seen = false;
    // Looks for the first fully transparent row below an opaque one, which is where the visible
    // key ends. If row 120 of 200 is that row, the ratio is 0.6; a picture opaque down to its last
    // row keeps 1.
    for (int row = 10; row < image.getHeight(); ++row)
    {
        bool opaque = false;
        for (int x = 0; x < image.getWidth() && !opaque; ++x)
            opaque = image.getPixelAt(x, row).getAlpha() > 0;
        if (opaque)
            seen = true;
        else if (seen)
        {
            mBlackKeyRatio = static_cast<float>(row) / static_cast<float>(image.getHeight());
            return;
        }
    }
}

int EightPositionsKeyboard::CurrentNoteOf(int origin) const
{
    const auto found = mDragStates.find(static_cast<unsigned>(origin));
    // -1 stands for an origin with no press; NoteOff then finds no such key, logs it and returns.
    return found == mDragStates.end() ? -1 : found->second.mCurrentNote;
}

void EightPositionsKeyboard::NoteOn(int note, int velocity, int origin)
{
    const auto found = mKeys.find(note);
    if (found == mKeys.end() || found->second.mUpperKey == nullptr)
    {
        CLOG_AT("midi", LogLevel::Error,
                "Midi Note sent not enabled on EightPositionsKeyboard\n[LOG] ## inKeyNum = " + std::to_string(note) +
                    "\n[LOG] ## inParentKey = " + std::to_string(origin));
        return;
    }
    // The note is recorded before it is sent, because sending may run code that reads the state or
    // deletes this keyboard. For the same reason nothing follows the send.
    mDragStates[static_cast<unsigned>(origin)].mCurrentNote = note;
    found->second.mUpperKey->SendVelocity(velocity);
}

void EightPositionsKeyboard::NoteOff(int origin)
{
    const int current = CurrentNoteOf(origin);
    const auto found = mKeys.find(current);
    if (found == mKeys.end() || found->second.mUpperKey == nullptr)
    {
        CLOG_AT("midi", LogLevel::Error,
                "Midi Note sent not enabled on EightPositionsKeyboard\n[LOG] ## inKeyNum = " + std::to_string(current) +
                    "\n[LOG] ## inParentKey = " + std::to_string(origin) +
                    "\n[LOG] ## key = " + std::to_string(current));
        return;
    }
    // The drag entry is left in place: onMouseUp erases it, a drag overwrites its note and
    // ReleaseAll clears the map.
    found->second.mUpperKey->SendVelocity(0);
}

void EightPositionsKeyboard::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (key == nullptr)
        return;
    const int note = key->mNote;
    // The first press on a black key measures the ratio, unless it is already known, and must do
    // so before the velocity is worked out.
    if (!mBlackKeyRatioKnown && IsBlackNote(note))
        MeasureBlackKeyRatio(*key);
    const int velocity = VelocityOf(note, e.position.y, key->getHeight());
    // Stored relative to mTransformed instead of the key, so that later drag positions can be
    // compared across different keys.
    const int x = key->getX() + e.x;
    const int y = key->getY() + e.y;
    const juce::Component::SafePointer<SmartComponent> self(this);
    NoteOn(note, velocity, note);
    if (self == nullptr)
        return;
    DragState& state = mDragStates[static_cast<unsigned>(note)];
    state.mLastX = x;
    state.mLastY = y;
}

void EightPositionsKeyboard::onMouseUp(SmartComponent* component, const juce::MouseEvent&)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (key == nullptr)
        return;
    const int note = key->mNote;
    const juce::Component::SafePointer<SmartComponent> self(this);
    NoteOff(note);
    if (self != nullptr)
        mDragStates.erase(static_cast<unsigned>(note));
}

void EightPositionsKeyboard::onMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (key == nullptr)
        return;
    // Drag events keep coming from the key where the press began, so its note identifies the press
    // even after other notes have taken over.
    const int origin = key->mNote;
    const int x = key->getX() + e.x;
    const int y = key->getY() + e.y;
    const float s = mScale * mKeyPositionScale;
    // Key coordinates are unscaled, while getComponentAt expects the keyboard's own: at a factor
    // of 0.5, x = 400 is looked up at 200. Off the keys there is no target, and the current note
    // goes on sounding.
    auto* target = dynamic_cast<EightPositionsKeyboardKey*>(
        getComponentAt(juce::Point<float>(static_cast<float>(x) * s, static_cast<float>(y) * s).roundToInt()));
    const auto found = mDragStates.find(static_cast<unsigned>(origin));
    if (target == nullptr || found == mDragStates.end())
        return;
    DragState& state = found->second;
    const int current = state.mCurrentNote;
    const int tn = target->mNote;
    const int yT = y - target->getY();
    // The note changes only if the pointer has moved towards the target since the last change:
    // right for a higher note, left for a lower one, down from black to white, up from white to
    // black. Pressing a key swaps images and bounds, and this keeps a resting pointer from jumping
    // to another key.
    const bool sw = (current < tn && x > state.mLastX) || (tn < current && x < state.mLastX) ||
                    (!IsBlackNote(tn) && IsBlackNote(current) && yT > state.mLastY) ||
                    (IsBlackNote(tn) && !IsBlackNote(current) && yT < state.mLastY);
    if (!sw || tn == current)
        return;
    // Written before NoteOff, since the reference may be dead once the release has been sent.
    state.mLastX = x;
    state.mLastY = y;
    CLOG_AT("gui_event", LogLevel::Notice, "Drag kbd - release note " + std::to_string(current));
    const juce::Component::SafePointer<SmartComponent> self(this);
    NoteOff(origin);
    if (self == nullptr)
        return;
    const int velocity = VelocityOf(tn, static_cast<float>(yT), target->getHeight());
    CLOG_AT("gui_event", LogLevel::Notice,
            "Drag event from " + std::to_string(origin) + " to " + std::to_string(tn) +
                "(velo:" + std::to_string(velocity) + ")");
    NoteOn(tn, velocity, origin);
}

// Tells a key that the black or white key on its left went down or up. Both parts get the flag so
// they show the same position, and a note past the end of the keyboard is ignored.
void EightPositionsKeyboard::SetNeighbourFlag(int note, bool white, bool pressed)
{
    const auto found = mKeys.find(note);
    if (found == mKeys.end())
        return;
    for (EightPositionsKeyboardKey* part :
         {found->second.mLowerKey.getComponent(), found->second.mUpperKey.getComponent()})
    {
        if (part == nullptr)
            continue;
        bool& flag = white ? part->mWhiteLeftPressed : part->mBlackLeftPressed;
        if (flag == pressed)
            continue;
        flag = pressed;
        Refresh(part, false);
    }
    // The new position may have another offset or width, so the bounds have to follow the image.
    PlaceNote(note);
}

void EightPositionsKeyboard::onToggleStateChanged(SmartComponent* component)
{
    auto* key = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (key == nullptr)
        return;
    const int note = key->mNote;
    const bool pressed = key->GetToggleState();
    Refresh(key, false);
    PlaceNote(note);
    if (IsBlackNote(note))
    {
        SetNeighbourFlag(note + 1, false, pressed);
        return;
    }
    // A pressed white key affects the next white key, past a black one if there is one: note 60
    // flags 62, while 64 flags 65 directly. A black key such as 61 flags 62 through the other
    // flag, so both can apply at once.
    const int next = IsBlackNote(note + 1) ? note + 2 : note + 1;
    SetNeighbourFlag(next, true, pressed);
}
} // namespace JuceVelmoraLib
