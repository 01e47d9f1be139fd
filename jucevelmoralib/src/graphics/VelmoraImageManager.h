#pragma once

// The process-wide cache through which widgets get their bitmaps, filmstrip frames and SVG drawables.
//
// Image names are paths relative to the resource folders (or absolute), and may hold the variables
// "__SIZE__" (the image folder of the current resolution) and "__SHARED__" (the maker's shared folder). A
// name may end with a frame selector "[N]", N from 1: frame N-1 of a ".astr" strip, or the numbered file
// (frame 2 of "knob.png" is "knob2.png"). Used on the message thread only.

#include "basictools/CSingleton.h"
#include "basictools/StringConstants.h"
#include "jucevelmoralib/src/Utils/CaseChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class VelmoraImageManager : public CSingleton<VelmoraImageManager>, public CaseChecker
{
public:
    struct ImageSize
    {
        int width = 0;
        int height = 0;
    };

    ~VelmoraImageManager() override;

    // The full path of the image file the name denotes (variables substituted, selector cut, found in the
    // working folder or the resource folders); empty for an empty name; the name itself when not found.
    std::string GetImagePath(const std::string& name);
    // Finds the file of the name; out receives the found folder followed by the name as given (variables and
    // selector kept). With allowStrip a ".astr" strip, then the first numbered frame, is looked for first. The
    // found path's case is checked (CheckPath may throw).
    bool ResolveImageFile(const std::string& name, std::string& out, bool allowStrip, bool warn);
    // The frame size of the strip or numbered file the name denotes, from its file header.
    bool GetStripFrameSize(const std::string& name, int frame, int& width, int& height);
    // The size of the image file, from its header; with useCache, from and into the image cache entry of path.
    bool GetImageSize(const std::string& path, int& width, int& height, bool useCache);

    // One file, or one selected frame ("name[N]"); a null image on failure. A bad selector and a missing frame
    // are logged; a plain file that gives no image is not (a missing file is reported when its name is resolved).
    juce::Image LoadImage(const std::string& name);
    // Frame index (from 0) of the strip file, through the toolkit's image cache.
    juce::Image LoadStripFrame(const std::string& stripName, int index);
    // The SVG drawable of the file, cached by name; none for a file that is not an SVG document.
    juce::Drawable* GetDrawable(const std::string& name);
    // A copy of the SVG drawable with its opaque black replaced by the colour, one per name and colour, so
    // the shared drawable is never recoloured.
    juce::Drawable* GetTintedDrawable(const std::string& name, juce::Colour colour);

    // The cached image of the name, or a null image.
    const juce::Image& FindImage(const std::string& name) const;
    // Frame N (from 1) of the strip or numbered files of the name, loaded on first use; a null image when it
    // fails (not cached, so the next call tries again).
    const juce::Image& GetImageFromStrip(const std::string& name, int frame);

    // Sets "__SIZE__"; a new value reloads every cached image and strip whose name uses a variable.
    void SetSizeVariable(const std::string& value);
    // The value of "__SIZE__"; empty before it is set.
    const std::string& GetSizeVariable() const { return mSizeValue; }
    // Sets "__SHARED__" to the "Shared" folder beside the resources folder, else the ProgramData stand-in's
    // "Velmora/Shared", else the resources folder's "Shared".
    void InitSharedPath();
    const std::string& GetSharedPath() const { return mSharedPath; }

    // Decodes, on worker threads, the PNG files of the plain image names (no frame selector) that neither
    // this cache nor the toolkit's holds yet, for a paint about to need them. FinishDecoding waits for the
    // workers and hands the images to the toolkit's cache, where the names' first LoadImage finds them; the
    // next LoadImage, StartDecoding or Clear calls it, except a StartDecoding whose files the running batch
    // all holds, which leaves it running. A name whose file is missing is left for its load to report.
    void StartDecoding(const std::vector<std::string>& names);
    void FinishDecoding();

    // (Re)loads the image entry of the name; failures are logged, the cache keeps its previous state.
    void ReloadImage(const std::string& name);
    // Registers the strip of the name, or makes it forget its cut frames.
    void ReloadImageStrip(const std::string& name);
    // Reloads what depends on "__SIZE__" or "__SHARED__", then releases the toolkit's unused cached images.
    void ReloadAllImages();
    // Removes every image entry whose file name equals the file name of the path.
    void RemoveImagesWithFileName(const std::string& path);

    // Forgets the images, strips, checked paths and load time; drawables and variables stay.
    void Clear() override;

    // The strip file of the name: a ".astr" name as it is, else the name without extension (and trailing
    // separators) plus ".astr"; variables substituted.
    std::string GetStripFilePath(const std::string& name) const;
    // Microseconds spent loading images and frames since construction or the last Clear.
    std::int32_t GetLoadTime() const { return mLoadTime; }
    // The images and strips held in the cache.
    size_t CachedCount() const { return mImages.size() + mStrips.size(); }

    // True when no pixel has a non-zero alpha (a null image is fully transparent).
    static bool IsFullyTransparent(const juce::Image& image);
    // Width and height from the file's header (PNG, GIF, JPEG, ".astr"), without decoding; none for an SVG
    // name, an unreadable file or an unknown format.
    static std::optional<ImageSize> ReadImageFileSize(const std::string& path);
    // Frame index (from 0) of an ".astr" file, or a null image.
    static juce::Image ReadStripFrame(const std::string& path, std::uint32_t index);

private:
    friend class CSingleton<VelmoraImageManager>;
    VelmoraImageManager();

    struct ImageEntry
    {
        juce::Image image;
        int width = 0;
        int height = 0;
    };
    struct StripEntry
    {
        std::string path;
        std::map<int, juce::Image> frames;
    };

    struct DecodeJob
    {
        juce::MemoryBlock data;
        juce::int64 key = 0;
        juce::Image image;
        bool decoded = false;
    };
    static constexpr std::size_t kMaxDecoders = 4;

    std::string Substitute(const std::string& name) const;
    std::string FindImagePath(const std::string& name, bool warn) const;
    void SetVariable(const std::string& name, const std::string& value);
    // The substituted name of a frame selector's numbered file: stem, N, extension.
    static std::string NumberedFile(const std::string& name, int frame);
    void AddLoadTime(std::int64_t microseconds);

    std::int32_t mLoadTime = 0;
    std::map<std::string, std::unique_ptr<juce::Drawable>> mDrawables;
    std::map<std::pair<std::string, std::uint32_t>, std::unique_ptr<juce::Drawable>> mTintedDrawables;
    std::unordered_map<std::string, ImageEntry> mImages;
    std::unordered_map<std::string, StripEntry> mStrips;
    std::string mSizeValue;
    std::string mSharedPath;
    stlutils::StringConstantMap mVariables;
    std::vector<DecodeJob> mDecodeJobs;
    std::vector<std::thread> mDecoders;
    std::atomic<std::size_t> mNextDecodeJob {0};
};

// Checks a configuration name: at most maxLength characters, not empty, only letters, digits and
// "._- (){}[]&'". On failure the message says why and the answer is false; otherwise message is untouched.
bool ValidateConfigName(const std::string& name, std::size_t maxLength, std::string& message);

// True for a non-empty text that starts with a digit, '-' or '+' and is a whole decimal integer.
bool IsIntegerText(const std::string& text);
} // namespace JuceVelmoraLib
