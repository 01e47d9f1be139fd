/*
 * Turns a font name into a juce::Font, first from the typeface names gathered at construction,
 * otherwise from a font file whose bytes FreeType checks before the toolkit gets them. GetFont is
 * the centre: it fills a cache keyed by requested name and a second map from typeface name back to
 * requested name, which GetFontName reads. GetFontOr wraps it and turns a CException into a logged
 * error and a fallback; the icon and default fonts go that way, while the brand font lets the
 * exception through.
 */
#include "jucevelmoralib/src/graphics/AFont.h"
#include "basictools/InputFile.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "jucevelmoralib/src/graphics/SystemTypefaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <iterator>

namespace JuceVelmoraLib
{
namespace
{
// The place recorded with the font loading errors.
constexpr const char* kLoadFontLocation = "Velmora::JuceVelmoraLib::AFont::LoadFont";

const char* const kIconFontFile = "fontawesome-webfont.ttf";
const char* const kDefaultFontFile = "Inter-Regular.ttf";
const char* const kBrandFontFile = "Velmora.ttf";
constexpr float kIconFallbackHeight = 15.0f;

// Whether FreeType opens the data as a scalable font face with a height and a character map: the toolkit divides
// by the height (ascender less descender), and takes the first character map when the face has no Unicode one
// (reading past an empty list).
bool IsFontData(const juce::MemoryBlock& data)
{
    FT_Library library = nullptr;
    // Empty data is refused before FreeType starts, so this early return leaves nothing to
    // release.
    if (data.getSize() == 0 || FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    // FreeType reads from the caller's buffer without copying it, so data must outlive the face.
    // Index 0 picks the first face of a collection.
    bool ok = FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data.getData()),
                                 static_cast<FT_Long>(data.getSize()), 0, &face) == 0;
    if (ok)
    {
        ok = FT_IS_SCALABLE(face) && face->ascender > face->descender && face->num_charmaps > 0 &&
             face->charmaps != nullptr;
        FT_Done_Face(face);
    }
    // The face is released before its library, because FT_Done_FreeType also destroys the faces
    // that still belong to it.
    FT_Done_FreeType(library);
    return ok;
}
} // namespace

AFont::AFont()
{
    // A snapshot: a typeface installed later is not in this list, so a request for it takes the
    // file route.
    mAvailableNames = SystemTypefaces::Names();
    mAvailableNames.push_back(juce::Font::getDefaultSansSerifFontName().toStdString());
    mAvailableNames.push_back(juce::Font::getDefaultSerifFontName().toStdString());
    mAvailableNames.push_back(juce::Font::getDefaultMonospacedFontName().toStdString());
}

juce::Font AFont::GetFont(const std::string& name)
{
    if (const auto found = mFonts.find(name); found != mFonts.end())
        return found->second;

    juce::Font font;
    if (std::find(mAvailableNames.begin(), mAvailableNames.end(), name) != mAvailableNames.end())
    {
        if (font.getTypefaceName().toStdString() != name)
            font.setTypefaceName(juce::String(name));
    }
    else
    {
        CLOG("gui", LogLevel::Info, "Font ", name, " not available on the system");
        // LoadFont may throw. Both maps are written only after it, so a failed name is tried again
        // on the next request.
        font = juce::Font(LoadFont(name));
        font.setHeight(kFileFontHeight);
        font.setHorizontalScale(1.0f);
        font.setExtraKerningFactor(0.0f);
        font.setUnderline(false);
    }

    // try_emplace keeps the first name. If "A.ttf" and "B.ttf" both hold typeface "X", GetFontName
    // answers "A.ttf" for either font.
    mRequestedNames.try_emplace(font.getTypefaceName().toStdString(), name);
    mFonts.emplace(name, font);
    return font;
}

std::string AFont::GetFontName(const juce::Font& font) const
{
    const std::string typefaceName = font.getTypefaceName().toStdString();
    const auto found = mRequestedNames.find(typefaceName);
    return found != mRequestedNames.end() ? found->second : typefaceName;
}

juce::Typeface::Ptr AFont::LoadFont(const std::string& name)
{
    const std::string relative = "fonts/" + name;
    std::string folder;
    if (!Velmora::Resources::GetInstance()->FindFile(relative, folder, false))
        throw Velmora::CException("Font " + name + " not existing on folder fonts/", kLoadFontLocation, __LINE__);
    const std::string path = folder + relative;
    CheckPath(path);

    std::string bytes;
    std::string why;
    if (!ReadRegularFile(path, 256u * 1024u * 1024u, bytes, why))
    {
        // The exception keeps the plain text its readers know; the cause goes to the log beside it.
        CLOG("gui", LogLevel::Error, "Font file ", path, " not read: ", why);
        throw Velmora::CException("Failed to open file " + path, kLoadFontLocation, __LINE__);
    }
    juce::MemoryBlock data;
    data.append(bytes.data(), bytes.size());
    // A file that is not a font is refused before the toolkit reads it.
    juce::Typeface::Ptr typeface;
    if (IsFontData(data))
        typeface = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    // A refused file leaves the pointer null and ends here too. A nameless typeface is rejected
    // because GetFont uses the typeface name as a key.
    if (typeface == nullptr || typeface->getName().isEmpty())
        throw Velmora::CException("Font " + name + " could not be loaded.", kLoadFontLocation, __LINE__);
    return typeface;
}

juce::Font AFont::GetFontOr(const std::string& name, const juce::Font& fallback, const char* category)
{
    // Only CException leads to the fallback; other exception types reach the caller.
    try
    {
        return GetFont(name);
    }
    catch (const Velmora::CException& e)
    {
        CLOG(category, LogLevel::Error, e.what());
        return fallback;
    }
}

juce::Font AFont::GetIconFont()
{
    return GetFontOr(kIconFontFile, juce::Font(kIconFallbackHeight));
}

juce::Font AFont::GetDefaultFont(float pointHeight)
{
    // The height is applied to the returned copy, found font or fallback alike, so the cached font
    // keeps its own height.
    return GetFontOr(kDefaultFontFile, juce::Font()).withPointHeight(pointHeight);
}

juce::Font AFont::GetBrandFont()
{
    return GetFont(kBrandFontFile);
}
} // namespace JuceVelmoraLib
