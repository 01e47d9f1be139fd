// The automatic fixes of the validator's findings: each edits the finding's working copy of the preset and the
// path it will be saved under, and answers whether the preset now passes that rule.
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace JuceVelmoraLib::SoundDesignManager
{
namespace
{
// Words that keep their case in a title.
bool IsSmallWord(const std::string& word)
{
    static const std::array<std::string_view, 31> kSmall {
        "and",  "to", "in",   "of", "is", "as",  "at", "a",  "an", "it", "or",  "on",  "the", "&",  "n",  "for",
        "into", "w",  "with", "m7", "m9", "bpm", "la", "du", "le", "un", "les", "des", "ne",  "de", "it)"};
    return std::find(kSmall.begin(), kSmall.end(), word) != kSmall.end();
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}

// C-locale upper case of one character.
char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    bool any = false;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    {
        text.replace(at, from.size(), to);
        any = true;
    }
    return any;
}

// Every word but the small ones and those starting with a digit begins with a capital ("(" counts as none);
// the words are changed only when one of them was treated.
bool Capitalise(std::string& text)
{
    std::vector<std::string> words;
    for (size_t start = 0; start <= text.size();)
    {
        const size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    bool treated = false;
    for (std::string& word : words)
    {
        if (IsSmallWord(word) || IsDigit(word.front()))
            continue;
        treated = true;
        if (word.front() == '(')
        {
            if (word.size() > 1)
                word[1] = Upper(word[1]);
        }
        else
            word.front() = Upper(word.front());
    }
    if (treated)
    {
        std::string joined;
        for (const std::string& word : words)
            joined += (joined.empty() ? "" : " ") + word;
        text = joined;
    }
    if (words.empty())
        return false;
    return std::all_of(words.begin(), words.end(), [](const std::string& word) {
        return IsSmallWord(word) || IsDigit(word.front()) || IsCapital(word.front());
    });
}

// The path rebuilt from its root and instrument folder (all but its last three components), the factory or user
// half, the pack and the name, so that a name that also occurs in the pack or the root cuts nothing.
void RebuildPath(std::string& path, const PresetDataId& id)
{
    size_t cut = path.size();
    for (int i = 0; i < 3 && cut != std::string::npos; ++i)
        cut = cut == 0 ? std::string::npos : path.rfind('/', cut - 1);
    if (cut == std::string::npos)
        return;
    path = path.substr(0, cut) + "/" + (id.mIsFactory ? PresetWords::kFactory : PresetWords::kUser) + "/" +
           id.mPackName + "/" + id.mName;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}
} // namespace

bool SoundDesignerModeController::ApplyFix(PresetValidationIssue& issue)
{
    PresetData& preset = issue.mPreset;
    PresetDataId& id = preset.mId;
    if (id.mName.empty() || id.mPackName.empty())
        return false;
    const auto renamed = [&](const std::string& mark) {
        RebuildPath(issue.mPath, id);
        return id.mName.find(mark) == std::string::npos;
    };
    switch (issue.mCode)
    {
    case 0:
    {
        if (id.mComment.empty())
            return false;
        id.mComment.front() = Upper(id.mComment.front());
        return IsCapital(id.mComment.front()) || IsDigit(id.mComment.front()) ||
               (id.mInstrumentId == 26 && id.mComment.rfind(".IN", 0) == 0);
    }
    case 1:
        id.mComment.erase(id.mComment.find_last_not_of(" \t\r\n") + 1);
        id.mComment += ".";
        return true;
    case 2: ReplaceAll(id.mName, "( ", "("); return renamed("( ");
    case 3: ReplaceAll(id.mName, " )", ")"); return renamed(" )");
    case 4: ReplaceAll(id.mName, "_", " "); return renamed("_");
    case 5:
    {
        const bool capitalised = Capitalise(id.mName);
        RebuildPath(issue.mPath, id);
        return capitalised;
    }
    case 6:
        ReplaceAll(id.mPackName, "_", " ");
        id.mPackName = Trimmed(id.mPackName);
        RebuildPath(issue.mPath, id);
        return id.mPackName.find('_') == std::string::npos;
    case 7:
        for (int part = 0; part < 3; ++part)
            if (!preset.IsVariationConsistent(part))
            {
                preset.UpdateSlotVariationIndex(part);
                break;
            }
        return true;
    case 8:
        if (!id.mIsFactory)
        {
            id.mIsFactory = true;
            RebuildPath(issue.mPath, id);
        }
        return true;
    case 9: id.mFavorite = false; return true;
    case 10: id.FilterCharacteristics(); return true;
    case 11: id.DeriveTypeFromSubtype(); return true;
    case 12:
    {
        // The macros are repaired on the running plug-in, then read back from it.
        IPresetParamWrapper* wrapper = mPresetManager != nullptr ? mPresetManager->GetPresetParamWrapper() : nullptr;
        if (wrapper == nullptr || !wrapper->ApplyPresetData(preset, 0, 0) || !mPresetManager->CheckMacroMappings())
            return false;
        PresetData current;
        mPresetManager->BuildCurrentPresetData(current);
        preset.mParamValues = current.mParamValues;
        preset.mStringValues = current.mStringValues;
        return true;
    }
    case 13: preset.RemoveMacrosParameters(0); return true;
    case 14:
        if (id.mInstrumentId == 60)
            for (const char* name : {"Part1_OnOff", "Part2_OnOff"})
                if (const auto found = preset.mParamValues.find(name);
                    found != preset.mParamValues.end() && found->second <= 0.5f)
                    found->second = 1.0f;
        return true;
    case 15: preset.RemoveReservedStateKeys(); return true;
    case 16:
        preset.RemoveKeys({"HardwareMappingChanged", "_Slot1_HardwareMappingChanged", "_Slot2_HardwareMappingChanged"},
                          {});
        return true;
    case 18:
    {
        const bool capitalised = Capitalise(id.mPackName);
        RebuildPath(issue.mPath, id);
        return capitalised;
    }
    default:
        // No automatic fix.
        return true;
    }
}
} // namespace JuceVelmoraLib::SoundDesignManager
