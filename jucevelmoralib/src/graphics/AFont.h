#pragma once

#include "basictools/CSingleton.h"
#include "jucevelmoralib/src/Utils/CaseChecker.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
// The GUI's fonts by the names the GUI and look-and-feel files give them: a typeface installed on the
// system, else the file of that name in the resources' "fonts/" folder. Fonts are cached for the life of
// the process under the name they were asked for. Font file paths go through the case check when it is on.
// GUI thread only.
class AFont : public CSingleton<AFont>, public CaseChecker
{
public:
    // Height of a font read from a file.
    static constexpr float kFileFontHeight = 14.0f;

    AFont();

    // A copy of the font of that name, made and cached on the first request. Throws CException when the
    // system lacks the typeface and "fonts/" + name cannot be found or opened; nothing is cached then.
    juce::Font GetFont(const std::string& name);
    // The name under which the font's typeface was first asked for, else its typeface name.
    std::string GetFontName(const juce::Font& font) const;
    // The typeface of the file "fonts/" + name, found through the resource lookup.
    juce::Typeface::Ptr LoadFont(const std::string& name);

    // GetFont, or the fallback when it throws; the exception text is logged as an error in the category.
    juce::Font GetFontOr(const std::string& name, const juce::Font& fallback, const char* category = "description");

    // The look and feel's fonts: the icon font ("fontawesome-webfont.ttf", else a plain font of height 15)
    // and the default text font ("Inter-Regular.ttf", else the toolkit's default) at the point height.
    juce::Font GetIconFont();
    juce::Font GetDefaultFont(float pointHeight);
    // The brand icon font "Velmora.ttf"; errors pass to the caller.
    juce::Font GetBrandFont();

    // Every installed typeface name, then the toolkit's three placeholder names.
    const std::vector<std::string>& GetAvailableNames() const { return mAvailableNames; }

private:
    std::map<std::string, juce::Font> mFonts;
    std::vector<std::string> mAvailableNames;
    std::unordered_map<std::string, std::string> mRequestedNames;
};
} // namespace JuceVelmoraLib
