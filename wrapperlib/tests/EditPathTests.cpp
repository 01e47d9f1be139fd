// What the mapping manager reads of an edit's source, source by source.
#include "wrapperlib/src/Params/EditPath.h"

#include <gtest/gtest.h>

#include <set>

using namespace WrapperLib;

TEST(EditPathOf, TheMappingManagersQuestionsSelectTheirSources)
{
    struct Case
    {
        const char* question;
        // A pointer to member lets one loop check a different flag for each row.
        bool EditPath::*flag;
        std::set<int> sources; // among -2..12; 13 and above answer as 12
    };
    const Case cases[] = {
        {"outside edit", &EditPath::mIsOutsideEdit, {0, 5}},
        {"moves mappings", &EditPath::mMovesMappings, {0, 3, 5, 10, 11, 12}},
        {"rewrites mapped target", &EditPath::mRewritesMappedTarget, {0, 11, 12}},
        {"records proxy undo", &EditPath::mRecordsProxyUndo, {5, 11, 12}},
        {"marks proxy target", &EditPath::mMarksProxyTarget, {5, 10, 11, 12}},
        {"keyboard", &EditPath::mIsKeyboard, {5}},
        {"GUI edit", &EditPath::mIsGuiEdit, {11, 12}},
        {"mirrors to source", &EditPath::mMirrorsToSource, {-2, -1, 0, 11, 12}},
    };
    // Numbers from 12 up are looked up as 12, so source 25 must answer like 12, while -2 to 11 are
    // looked up as themselves. A row without 12, such as the outside edit, must therefore be false
    // for all the higher ones.
    for (const Case& c : cases)
        for (int source = -2; source <= 40; ++source)
            EXPECT_EQ(EditPathOf(source).*c.flag, c.sources.count(source < 12 ? source : 12) > 0)
                << c.question << " " << source;
}

TEST(EditSource, EveryNumberReadsAsOneKindAndTravelsOnUnchanged)
{
    struct Case
    {
        int number;
        EditKind kind;
    };
    // Several numbers can share a kind, such as -2 and -1, so the kind alone cannot give the
    // number back.
    const Case cases[] = {
        {-2, EditKind::Unnamed},
        {-1, EditKind::Unnamed},
        {0, EditKind::Host},
        {1, EditKind::Silent},
        {4, EditKind::PresetLoad},
        {7, EditKind::Other},
        {8, EditKind::Bookkeeping},
        {11, EditKind::Gui},
        {12, EditKind::Rpn},
        {ParamChangeSource::kFirstActionSource, EditKind::Taken},
        {ParamChangeSource::kFirstListenerToken, EditKind::Taken},
        {ParamChangeSource::kFirstListenerToken + 40, EditKind::Taken},
    };
    for (const Case& c : cases)
    {
        const EditSource source = EditSource::Of(c.number);
        EXPECT_EQ(source.kind, c.kind) << c.number;
        // The original number has to survive the conversion, or a listener token could no longer
        // be told from the others of its kind.
        EXPECT_EQ(source.Number(), c.number);
    }
    for (int number = -3; number <= 40; ++number)
        EXPECT_EQ(EditSource::Of(number).Number(), number);
}

TEST(EditSource, OnlyHostSilentAndUnnamedSourcesSetTheNormalisedValueDirectly)
{
    // The limit is exclusive: Internal itself and the numbers above it do not set the value
    // directly.
    for (int number = -2; number <= 40; ++number)
        EXPECT_EQ(EditSource::Of(number).SetsNormalizedDirectly(), number < ParamChangeSource::Internal) << number;
    // Asked by name, so the check holds wherever the tokens start in relation to the range of the
    // loop.
    EXPECT_FALSE(EditSource::Of(ParamChangeSource::kFirstListenerToken).SetsNormalizedDirectly());
}

TEST(EditSource, GuiEditsAreTheGuisOwnRpnValuesAndEveryTakenNumber)
{
    // Here the limit is inclusive, so Gui itself counts, as do the numbers taken at run time above
    // it.
    for (int number = -2; number <= 40; ++number)
        EXPECT_EQ(EditSource::Of(number).IsGuiEdit(), number >= ParamChangeSource::Gui) << number;
    EXPECT_TRUE(EditSource::Of(ParamChangeSource::kFirstListenerToken + 3).IsGuiEdit());
    // The same token is put to EditPathOf as well, since both ways of asking must agree on what a
    // GUI edit is.
    EXPECT_TRUE(EditPathOf(ParamChangeSource::kFirstListenerToken + 3).mIsGuiEdit);
}
