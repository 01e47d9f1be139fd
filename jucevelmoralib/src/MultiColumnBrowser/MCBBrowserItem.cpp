/*
 * Gives one entry of a browser column its text, state images and icons, working from a declared
 * template item. The template reads its attributes, then finds its icon children and loads the
 * conversion file in UpdateAfterChildrenLoading. Clone hands those results to each new item, so no
 * clone reads the file again. On a clone, SetText has to come before CreateIcons, because image
 * and icon names are derived from the item text. After that SetSelected, SetItemState and the
 * mouse handlers only switch visibility, colours and hover of the icons already made.
 */
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserItem.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBTreePreparation.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/Resources.h"
#include "basictools/stlutils.h"

#include <locale>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// Both markers are replaced by ResolveConversionPath. Neither string contains the other, so
// replacing one cannot damage the other.
constexpr const char* kSharedConstant = "__SHARED__";
constexpr const char* kSharedImagesConstant = "IMG_SHARED_PATH_KX8";

// An empty folder gives the bare name, not a path from the root. "img" and "img/" both give
// "img/bass" for the name "bass"; a trailing backslash is not taken as a separator.
std::string JoinFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// A name used as one path component: refused when it could name another folder.
bool IsSafeComponent(const std::string& name)
{
    // The name is compared with its sanitized form and refused when they differ, rather than
    // silently replaced by another name.
    return !name.empty() && SanitizePathComponent(name) == name;
}

// Icons use this colour while their item is neither hovered nor selected, see SetItemState.
juce::Colour DisabledTextColour(SmartComponent& component)
{
    return component.GetDisableDrawable().GetTextColour();
}
} // namespace

MCBBrowserItem::MCBBrowserItem(const std::string& name, DeclarativeUI::SShared* builder, const std::string& text)
    : IMCBBrowserItem(name, builder, text)
{
}

MCBBrowserItem::~MCBBrowserItem() = default;

// The caller owns the returned item. Until the release a unique_ptr holds it, so an exception
// while reading attributes does not leak it.
MCBBrowserItem* MCBBrowserItem::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    auto item = std::make_unique<MCBBrowserItem>(name, &context, "Declared_Template");
    item->LoadItemAttributes(element);
    return item.release();
}

const AttributeTable& MCBBrowserItem::GetAttributeTable() const
{
    // Built once, on the first call, and shared by every instance. The lambda needs this just to
    // reach the base table; the entries are member pointers and hold no instance data. The
    // defaults given here match those in LoadItemAttributes, so change both together.
    static const AttributeTable table = [this] {
        using M = MCBBrowserItem;
        AttributeTable t("MCBBrowsertextitem", IMCBBrowserItem::GetAttributeTable());
        t.AddMember("image-folder", &M::mImageFolder, std::string());
        t.AddMember("image-extension", &M::mImageExtension, std::string());
        t.AddMember("image-is-background", &M::mImageIsBackground, false);
        t.AddMember("icon-folder", &M::mIconFolder, std::string());
        t.AddMember("item-conversion-file", &M::mItemConversionFile, std::string());
        t.AddMember("use-default-factory-icon", &M::mUseDefaultFactoryIcon, true);
        return t;
    }();
    return table;
}

void MCBBrowserItem::LoadItemAttributes(const rapidxml::xml_node<char>* node)
{
    // The base reads its own attributes first, even when the missing builder or node makes this
    // method stop before the ones below, which then keep their values.
    IMCBBrowserItem::LoadItemAttributes(node);
    if (mBuilder == nullptr || node == nullptr)
        return;
    DeclarativeUI::SShared& context = *mBuilder;
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(node);
    // With constants set, a non-empty value also goes through constant resolution. The image
    // extension is taken literally.
    const auto text = [&](const char* name, bool constants) {
        const std::string raw = XMLUtils::GetOptionalAttribute(name, node, style, "");
        return constants && !raw.empty() ? XMLUtils::ResolveConstants(context, raw) : raw;
    };
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(name, node, style, fallback, context.mDoubleConstants);
    };
    mImageFolder = text("image-folder", true);
    mImageExtension = text("image-extension", false);
    mImageIsBackground = flag("image-is-background", false);
    mIconFolder = text("icon-folder", true);
    mItemConversionFile = text("item-conversion-file", true);
    mUseDefaultFactoryIcon = flag("use-default-factory-icon", true);
}

// The name maps and the template pointers are copied, but mItemIcon and mSelectedIcon stay null so
// that CreateIcons makes separate icons for the clone. The copied template pointers are not owned,
// so the declared item has to outlive its clones. A new attribute member must be added to this
// list, or clones fall back to its default.
std::unique_ptr<IMCBBrowserItem> MCBBrowserItem::Clone(const std::string& text)
{
    auto copy = std::make_unique<MCBBrowserItem>("tmp", mBuilder, text);
    copy->setBounds(0, 0, getWidth(), getHeight());
    copy->SetScaleContext(FindScaleContext());
    copy->CopyAttributesFrom(*this);
    copy->mSubMenuIconTemplate = mSubMenuIconTemplate;
    copy->mDeleteIconTemplate = mDeleteIconTemplate;
    copy->mPreSelectedColours = mPreSelectedColours;
    copy->mImageNames = mImageNames;
    copy->mIconNames = mIconNames;
    copy->mImageFolder = mImageFolder;
    copy->mImageExtension = mImageExtension;
    copy->mImageIsBackground = mImageIsBackground;
    copy->mIconFolder = mIconFolder;
    copy->mItemConversionFile = mItemConversionFile;
    copy->mUseDefaultFactoryIcon = mUseDefaultFactoryIcon;
    copy->mItemIconTemplate = mItemIconTemplate;
    copy->mSelectedIconTemplate = mSelectedIconTemplate;
    return copy;
}

void MCBBrowserItem::SetText(const std::string& text)
{
    // Either separator counts: "Bass/Deep" shows "Deep". A text ending in a separator leaves an
    // empty part.
    const std::size_t slash = text.find_last_of("/\\");
    SmartComponent::SetText(slash == std::string::npos ? text : text.substr(slash + 1));
    UpdateIcon();
}

std::string MCBBrowserItem::LowerCaseText() const
{
    // The classic locale: a host's global locale changes no key.
    const std::locale& classic = std::locale::classic();
    std::string lower = mItemText;
    // Works byte by byte and changes just A to Z, so UTF-8 sequences pass through intact: "Bass
    // 01" becomes "bass 01". Conversion file keys are stored as written, so a key with a capital A
    // to Z is never found.
    for (char& c : lower)
        c = std::tolower(c, classic);
    return lower;
}

// A path with a marker is built from the shared folder; any other path is looked up through the
// resources and returned unchanged when that finds nothing.
std::string MCBBrowserItem::ResolveConversionPath() const
{
    std::string path = mItemConversionFile;
    const bool shared = path.find(kSharedConstant) != std::string::npos;
    const bool sharedImages = path.find(kSharedImagesConstant) != std::string::npos;
    if (shared || sharedImages)
    {
        std::string folder;
        try
        {
            folder = Velmora::Resources::GetInstance()->GetSharedFolder();
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, "[MCBBrowserItem] ", GetNameUtf8(),
                 " : no shared folder for the item conversion file ", mItemConversionFile, " : ", e.what());
            // UpdateAfterChildrenLoading takes the empty path as a reason to skip the file, so the
            // item still works without its name maps.
            return {};
        }
        // The image marker's replacement ends in a slash, the other one is the folder as it
        // stands. With the folder "/s", "IMG_SHARED_PATH_KX8map.txt" becomes
        // "/s/kx8_images/map.txt" and "__SHARED__/map.txt" becomes "/s/map.txt".
        stlutils::ReplaceAllInPlace(path, kSharedImagesConstant, JoinFolder(folder, "kx8_images/"));
        stlutils::ReplaceAllInPlace(path, kSharedConstant, folder);
        return path;
    }
    std::string folder;
    if (Velmora::Resources::GetInstance()->FindFile(path, folder, false))
        return JoinFolder(folder, path);
    return path;
}

void MCBBrowserItem::ReadConversionFile(const std::string& path)
{
    try
    {
        ReadTextFileLines(path, [this](const std::string& line) {
            const std::vector<std::string> fields = SplitRuleFields(line);
            // Lines with fewer than three fields or no key are passed over, and extra fields are
            // ignored. An exception later in the file leaves the entries read so far in the maps.
            if (fields.size() < 3 || fields[0].empty())
                return;
            mImageNames.emplace(fields[0], fields[1]);
            mIconNames.emplace(fields[0], fields[2]);
        });
    }
    catch (const std::exception&)
    {
        CLOG("The item conversion file is not valid ", LogLevel::Error, path);
    }
}

void MCBBrowserItem::UpdateAfterChildrenLoading()
{
    // The icon templates are children named after the item, such as "row_ItemIcon" for an item
    // named "row". A missing child leaves a null pointer, and CreateIcons then makes no icon of
    // that kind.
    mItemIconTemplate = FindChild(GetNameUtf8() + "_ItemIcon", true);
    mSelectedIconTemplate = FindChild(GetNameUtf8() + "_SelectedIcon", true);
    if (!mItemConversionFile.empty())
    {
        const std::string path = ResolveConversionPath();
        std::error_code error;
        // The error_code form does not throw, so a missing or unreadable path just leaves the maps
        // empty.
        if (!path.empty() && std::filesystem::is_regular_file(path, error))
            ReadConversionFile(path);
    }
    IMCBBrowserItem::UpdateAfterChildrenLoading();
}

void MCBBrowserItem::CreateIcons(IMCBBrowserItem& itemTemplate, bool isLeaf, bool isDeletable)
{
    IMCBBrowserItem::CreateIcons(itemTemplate, isLeaf, isDeletable);
    const std::string key = LowerCaseText();
    // Item texts come from disk and preset names: one that could reach outside the folders gets nothing.
    if (!IsSafeComponent(key))
    {
        CLOG("gui", LogLevel::Warning, "[MCBBrowserItem] ", GetNameUtf8(), " : no image or icon for the item text ",
             mItemText);
        return;
    }
    if (!mImageFolder.empty() && mImageIsBackground)
    {
        const auto listed = mImageNames.find(key);
        // A listed name replaces the key. It comes from a file, so it gets the same check as the
        // item text; an empty one fails it and sets no images.
        const std::string name = listed != mImageNames.end() ? listed->second : key;
        if (IsSafeComponent(name))
        {
            const std::string base = JoinFolder(mImageFolder, name + "_");
            // The fallback is tried when the first path is not accepted. With folder "img", text
            // "Bass" and extension ".png", the hover role tries "img/bass_hover_off.png", then
            // "img/bass_off.png".
            const auto set = [&](const char* role, const std::string& suffix, const char* fallback) {
                if (!SetImagePath(role, base + suffix + mImageExtension, false) && fallback != nullptr)
                    SetImagePath(role, base + fallback + mImageExtension, false);
            };
            set("img-off", "off", nullptr);
            set("img-hover-off", "hover_off", "off");
            set("img-on", "on", nullptr);
            set("img-hover-on", "hover_on", "on");
            set("img-pre-selected", "pre_selected", "on");
        }
    }
    // A template of another class has no icon templates to offer, so the item keeps its images and
    // gets no icons.
    auto* source = dynamic_cast<MCBBrowserItem*>(&itemTemplate);
    if (source == nullptr)
        return;
    // The test for an existing icon keeps a repeated call from making a second one.
    if (source->mSelectedIconTemplate != nullptr && mSelectedIcon == nullptr)
    {
        mSelectedIconTemplate = source->mSelectedIconTemplate;
        mSelectedIcon = CloneIcon("_SelectedIcon", *mSelectedIconTemplate);
        mSelectedIcon->setVisible(false);
    }
    if (source->mItemIconTemplate != nullptr && mItemIcon == nullptr)
    {
        mItemIconTemplate = source->mItemIconTemplate;
        mItemIcon = CloneIcon("_ItemIcon", *mItemIconTemplate);
        std::string icon;
        // The conversion file comes first, then the factory icon, then the key. An unlisted
        // factory item "Bass" gets "velmora.svg", or "bass.svg" with the default factory icon
        // turned off. A listed but empty icon name goes straight to the key.
        if (const auto listed = mIconNames.find(key); listed != mIconNames.end())
            icon = listed->second;
        else if (mUseDefaultFactoryIcon && mIsFactory)
            icon = "velmora";
        if (icon.empty())
            icon = key;
        if (IsSafeComponent(icon))
            mItemIcon->SetImagePath("bg-image", JoinFolder(mIconFolder, icon + ".svg"), false);
        mItemIcon->SetTextColour(DisabledTextColour(*mItemIconTemplate));
    }
}

void MCBBrowserItem::SetSelected(bool on)
{
    IMCBBrowserItem::SetSelected(on);
    // The two icons swap places only when a selected icon exists; otherwise the item icon stays
    // visible in both states.
    if (mSelectedIcon != nullptr)
    {
        mSelectedIcon->setVisible(on);
        if (mItemIcon != nullptr)
            mItemIcon->setVisible(!on);
    }
}

void MCBBrowserItem::SetItemState(IMCBBrowserItem& itemTemplate, int state, std::uint64_t index)
{
    if (mItemIcon != nullptr && mItemIconTemplate != nullptr)
    {
        // Colours come from the template because this icon's own text colour is overwritten below.
        // Selected states use the normal colour with or without hover, pre-selected uses the
        // disabled colour for both, and the remaining states go from disabled to the hover colour.
        const juce::Colour normal = mItemIconTemplate->GetTextColour();
        const juce::Colour hover = mItemIconTemplate->GetHoverDrawable().GetTextColour();
        const juce::Colour disabled = DisabledTextColour(*mItemIconTemplate);
        juce::Colour plain = disabled;
        juce::Colour hovered = hover;
        if (state == kPreSelected)
            hovered = disabled;
        else if (state == kSelected || state == kSelectedAndPreSelected)
            plain = hovered = normal;
        mItemIcon->SetTextColour(plain);
        mItemIcon->GetHoverDrawable().SetTextColour(hovered);
    }
    IMCBBrowserItem::SetItemState(itemTemplate, state, index);
}

juce::Image MCBBrowserItem::GetImageForState(bool on) const
{
    // An item drawn as on without being selected is merely pre-selected, so it gets its own image
    // if there is one.
    if (on && !mIsSelected && HasImage("img-pre-selected"))
        return GetImage("img-pre-selected");
    return IMCBBrowserItem::GetImageForState(on);
}

void MCBBrowserItem::mouseEnter(const juce::MouseEvent& e)
{
    // The base handler may end in this item being deleted. The pointer is therefore tested before
    // any member is read.
    const juce::Component::SafePointer<SmartComponent> self(this);
    IMCBBrowserItem::mouseEnter(e);
    if (self == nullptr || mItemIcon == nullptr)
        return;
    // The mouse is over the item, not necessarily over its icon, so hover is forced and the event
    // is passed on in the icon's coordinates.
    mItemIcon->SetForcedHover(true);
    mItemIcon->repaint();
    mItemIcon->mouseEnter(e.getEventRelativeTo(mItemIcon));
}

void MCBBrowserItem::mouseExit(const juce::MouseEvent& e)
{
    // The same guard as in mouseEnter: the base call comes first and the item may be gone after
    // it.
    const juce::Component::SafePointer<SmartComponent> self(this);
    IMCBBrowserItem::mouseExit(e);
    if (self == nullptr || mItemIcon == nullptr)
        return;
    mItemIcon->SetForcedHover(false);
    mItemIcon->repaint();
    mItemIcon->mouseExit(e.getEventRelativeTo(mItemIcon));
}
} // namespace JuceVelmoraLib
