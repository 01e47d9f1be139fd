// Preparing a "save as": the record's factory flag, origin and time, and the order of the dialog's checks.
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/PresetDatabase/PresetSaveAsHelper.h"

#include <gtest/gtest.h>

using namespace JuceVelmoraLib;

namespace
{
// Stands in for the manager with a switchable sound design mode, which decides whether a built
// record is marked as factory.
class SoundDesignManager : public IPresetManager
{
public:
    SoundDesignManager() : IPresetManager(nullptr) {}
    bool IsSoundDesignModeActive() override { return mSoundDesign; }
    bool mSoundDesign = false;
};

// Replaces the four dialog questions with a recorder. Each check logs its number and answers true
// only when it equals mStopAt; true halts the save, so the default of -1 lets all four pass.
class Dialog : public PresetSaveAsHelper
{
public:
    bool CheckSaveInput(const PresetData&) override { return Ask(0); }
    bool CheckCaseConflict(const PresetData&) override { return Ask(1); }
    bool ConfirmFactoryOverwrite(const PresetData&) override { return Ask(2); }
    bool ConfirmOverwrite(const PresetData&) override { return Ask(3); }
    bool Ask(int check)
    {
        mAsked.push_back(check);
        return check == mStopAt;
    }
    int mStopAt = -1;
    std::vector<int> mAsked;
};
} // namespace

TEST(PresetSaveAsHelper, TheRecordKeepsItsOriginAndTheChecksRunInOrder)
{
    SoundDesignManager manager;
    Dialog dialog;
    dialog.mPresetManager = &manager;
    // A fixed clock makes the save time an exact value to compare.
    dialog.mClock = [] { return int64_t(1234); };
    dialog.mEditedPreset.mId.mName = "Acid";
    dialog.mEditedPreset.mId.mPackName = "Factory";
    dialog.mEditedPreset.mId.mIsFactory = true;

    // Saving a factory preset as a user clears the factory flag and takes the origin from the
    // edited preset's own name and bank.
    PresetData user = dialog.BuildPresetToSave();
    EXPECT_FALSE(user.mId.mIsFactory);
    EXPECT_TRUE(user.mId.mOriginalFactory);
    EXPECT_EQ(user.mId.mOriginalPackName, "Factory");
    EXPECT_EQ(user.mId.mOriginalPresetName, "Acid");
    EXPECT_EQ(user.mId.mSaveTime, 1234u);

    manager.mSoundDesign = true;
    dialog.mEditedPreset.mId.mIsFactory = false;
    // An origin bank that is already filled in wins over the current bank, so "Earlier" is kept in
    // both builds below.
    dialog.mEditedPreset.mId.mOriginalPackName = "Earlier";
    const PresetData factory = dialog.BuildPresetToSave();
    EXPECT_TRUE(factory.mId.mIsFactory);
    EXPECT_EQ(factory.mId.mOriginalPackName, "Earlier");

    manager.mSoundDesign = false;
    const PresetData plain = dialog.BuildPresetToSave();
    EXPECT_FALSE(plain.mId.mOriginalFactory);
    EXPECT_EQ(plain.mId.mOriginalPackName, "Earlier");

    EXPECT_TRUE(dialog.PrepareSave().has_value());
    EXPECT_EQ(dialog.mAsked, std::vector<int>({0, 1, 2, 3}));
    // The log grows across calls, so it is emptied before the run that stops at check 1.
    dialog.mAsked.clear();
    dialog.mStopAt = 1;
    EXPECT_FALSE(dialog.PrepareSave().has_value());
    EXPECT_EQ(dialog.mAsked, std::vector<int>({0, 1}));
}
