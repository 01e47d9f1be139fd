/*
 * Lists the skins on offer and picks the active one. PrepareSkins parses each XML file of the
 * skins folder into a SkinRecord, drops the files that another skin names as its subskin, sorts
 * the rest by name and matches them with the choice stored in the preset manager. The outcome goes
 * into mSkins, mContext.mSkinName and the string constant "__SKIN__". mContext.mSyntaxVersion must
 * be set beforehand.
 */
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace JuceVelmoraLib::DeclarativeUI
{
void UIBuilder::PrepareSkins()
{
    // Cleared first, because the early returns below rely on it: they leave no skin name and no
    // "__SKIN__" constant.
    mContext.mSkinName.clear();
    mSkins.clear();
    mContext.mStringConstants.erase("__SKIN__");

    const std::string folderName = GetSkinsFolder();
    std::string base;
    if (!Velmora::Resources::GetInstance()->FindFile(folderName, base, false))
        return;
    const std::filesystem::path folder = std::filesystem::path(base + folderName);
    CLOG("gui", LogLevel::Info, "Found skin folder: ", folder.string());

    std::set<std::string> subskinFiles;
    std::error_code error;
    // If the folder cannot be opened, error is set and the loop runs zero times.
    for (const auto& item : std::filesystem::directory_iterator(folder, error))
    {
        if (!item.is_regular_file(error) || item.path().extension() != ".xml")
            continue;
        SkinRecord record;
        record.mName = item.path().stem().string();
        record.mDisplayName = record.mName;
        const std::string relative = folderName + item.path().filename().string();
        std::string found;
        if (!Velmora::Resources::GetInstance()->FindFile(relative, found, true))
            THROW_CEXCEPTION("template-xml-file: File " + item.path().string() + " not found");
        std::int32_t version = 1;
        const std::unique_ptr<Document> reader = ReadGUIFile(found + relative, version);
        // Skins written for another syntax version than the main description are not listed.
        if (version != mContext.mSyntaxVersion)
            continue;
        if (const Node* skin = reader->mRoot->first_node("skin"))
        {
            if (const auto* display = XMLUtils::FindAttribute("display-name", skin, nullptr))
                record.mDisplayName = std::string(xml_tools::ValueOf(*display));
            for (const Node* subskin = skin->first_node("subskin"); subskin != nullptr;
                 subskin = subskin->next_sibling("subskin"))
            {
                const auto* file = XMLUtils::FindAttribute("filename", subskin, nullptr);
                if (file == nullptr)
                    THROW_CEXCEPTION("Missing attribut filename which is mandatory for subskin");
                record.mSubskinFile = std::string(xml_tools::ValueOf(*file));
                // Compared below with mName, the file name without its extension: "dark" hides
                // dark.xml, while "dark.xml" would not.
                subskinFiles.insert(record.mSubskinFile);
            }
        }
        mSkins.push_back(std::move(record));
    }
    mSkins.erase(
        std::remove_if(mSkins.begin(), mSkins.end(),
                       [&subskinFiles](const SkinRecord& skin) { return subskinFiles.count(skin.mName) != 0; }),
        mSkins.end());
    // Directory iteration has no specified order, so the list is sorted to be the same on each
    // run.
    std::sort(mSkins.begin(), mSkins.end(), [](const SkinRecord& a, const SkinRecord& b) { return a.mName < b.mName; });

    std::string stored;
    if (mPresetManager == nullptr || !mPresetManager->FindSlotValue("__SKIN__", stored, 0))
        return;
    // The stored name is only compared with the listed skins, never used as a path.
    const auto match = std::find_if(mSkins.begin(), mSkins.end(), [&stored](const SkinRecord& skin) {
        // A stored subskin name selects the skin that refers to it.
        return skin.mName == stored || skin.mSubskinFile == stored;
    });
    if (match != mSkins.end())
        mContext.mSkinName = match->mName;
    else if (mContext.mBuilderIndex == 0)
    {
        // A stale choice from a preset or the host: the description's default skin applies.
        CLOG("gui", LogLevel::Warning, "[UIBuilder] Stored skin is not a valid skin (", stored,
             "), using the default skin");
        return;
    }
    else
    {
        // Other builders choose only when there is no doubt: a single listed skin is used, while
        // with none or several the name stays empty. The constant is set either way.
        mContext.mSkinName.clear();
        if (mSkins.size() == 1)
            mContext.mSkinName = mSkins.front().mName;
    }
    mContext.mStringConstants["__SKIN__"] = mContext.mSkinName;
}
} // namespace JuceVelmoraLib::DeclarativeUI
