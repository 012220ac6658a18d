#include <gtest/gtest.h>

#include "ChannelEdit.h"
#include "ChannelEditor.h"

namespace {

constexpr int CHA = 0, CHB = 1, Out1 = 2, Out2 = 3, Out3 = 4, Out4 = 5;
const int ZeroDb = EqGainCodeOf(0.0);

struct EditFixture : ::testing::Test {
    CAudio_Data Image;
    AppState Links;

    EditResult Edit(int wire, Param id, int code, int filter = 0) {
        return ApplyEdit(Image, Links, {wire, id, filter}, code);
    }
    int Code(int wire, Param id, int filter = 0) const { return GetCode(Image, {wire, id, filter}); }
    void ClearMarks() {
        for (int w = 0; w < ChannelNames::Count; ++w) {
            CAudio_Channel& ch = Image.Channel(w);
            ch.SetNameDirty(0);
            ch.SetBasicDirty(0);
            ch.SetDynamicsDirty(0);
            for (int f = 0; f < CEQ::FilterCount; ++f)
                ch.Eq().Filter(f).SetDirty(0);
        }
    }
    bool Marked(int wire) const {
        const CAudio_Channel& ch = Image.Channel(wire);
        bool any = ch.NameDirty() || ch.BasicDirty() || ch.DynamicsDirty();
        for (int f = 0; f < CEQ::FilterCount; ++f)
            any = any || ch.Eq().Filter(f).Dirty();
        return any;
    }
};

// Each kind of edit on a linked pair reaches the partner; with the pair's flag
// off (or another pair's on) the partner keeps its value.
struct FollowCase {
    const char* Name;
    int Wire;
    int Partner;
    Param Id;
    int Filter;
    int Code;
    bool Follows;
};

class FollowTest : public EditFixture, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowTest, PartnerFollowsOnlyWhileItsPairIsLinked) {
    const FollowCase& c = GetParam();
    for (bool linked : {false, true}) {
        Image = CAudio_Data();
        Links = AppState();
        // The other pairs linked must not matter.
        Links.LinkInputs = c.Wire < 2 ? linked : true;
        Links.LinkOut12 = c.Wire == Out1 || c.Wire == Out2 ? linked : true;
        Links.LinkOut34 = c.Wire >= Out3 ? linked : true;
        ClearMarks();
        const int partnerBefore = Code(c.Partner, c.Id, c.Filter);
        const EditResult r = Edit(c.Wire, c.Id, c.Code, c.Filter);
        ASSERT_NE(r.Outcome, EditOutcome::Refused) << c.Name;
        EXPECT_EQ(Code(c.Wire, c.Id, c.Filter), c.Code) << c.Name;
        const bool follows = linked && c.Follows;
        EXPECT_EQ(Code(c.Partner, c.Id, c.Filter), follows ? c.Code : partnerBefore)
            << c.Name << " linked " << linked;
        EXPECT_EQ(Marked(c.Partner), follows) << c.Name << " linked " << linked;
        EXPECT_EQ(r.Step.Touches(c.Partner), follows) << c.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FollowTest,
    ::testing::Values(FollowCase{"InputGain", CHA, CHB, Param::Gain, 0, 370, true},
                      FollowCase{"InputDelay", CHB, CHA, Param::Delay, 0, 1950, true},
                      FollowCase{"GateThreshold", CHA, CHB, Param::GateThreshold, 0, 60, true},
                      FollowCase{"GateAttack", CHA, CHB, Param::GateAttack, 0, 3, true},
                      FollowCase{"GateRelease", CHA, CHB, Param::GateRelease, 0, 4, true},
                      FollowCase{"LimThreshold", Out1, Out2, Param::LimThreshold, 0, 150, true},
                      FollowCase{"LimAttack", Out2, Out1, Param::LimAttack, 0, 20, true},
                      FollowCase{"LimRelease", Out3, Out4, Param::LimRelease, 0, 5, true},
                      FollowCase{"BandType", Out4, Out3, Param::BandType, 2, 1, true},
                      FollowCase{"BandFreq", Out4, Out3, Param::BandFreq, 2, 1234, true},
                      FollowCase{"BandWidth", CHB, CHA, Param::BandBandwidth, 3, 100, true},
                      FollowCase{"BandGain", Out1, Out2, Param::BandGain, 5, 270, true},
                      FollowCase{"BandSlope", Out3, Out4, Param::BandSlope, 0, 1, true},
                      FollowCase{"HighPass", CHA, CHB, Param::XoverFreq, 6, 80, true},
                      FollowCase{"LowPassSlope", Out2, Out1, Param::XoverSlope, 7, 3, true},
                      FollowCase{"Alignment", Out3, Out4, Param::XoverAlign, 6, 0, true},
                      FollowCase{"Polarity", Out2, Out1, Param::Polarity, 0, 1, true},
                      FollowCase{"Mute", Out1, Out2, Param::Mute, 0, 1, false},
                      FollowCase{"Source", Out3, Out4, Param::Source, 0, 2, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditFixture, RangesAndChannelKindsAreRefusedWithoutAMark) {
    struct Case {
        int Wire;
        Param Id;
        int Filter;
        int Code;
    } cases[] = {
        {Out1, Param::Gain, 0, 521},          {CHA, Param::Gain, 0, -1},
        {CHA, Param::Delay, 0, 3800},         {CHA, Param::LimThreshold, 0, 10},
        {Out1, Param::GateAttack, 0, 3},      {CHA, Param::Source, 0, 1},
        {Out1, Param::BandBandwidth, 0, 296}, {Out1, Param::BandGain, 0, 451},
        {Out1, Param::BandFreq, 0, 19},       {Out1, Param::XoverFreq, 6, 20001},
        {Out1, Param::LimAttack, 0, 107},     {CHA, Param::GateRelease, 0, 6},
    };
    Links.LinkInputs = Links.LinkOut12 = Links.LinkOut34 = true;
    ClearMarks();
    for (const Case& c : cases) {
        const int before = Code(c.Wire, c.Id, c.Filter);
        const EditResult r = Edit(c.Wire, c.Id, c.Code, c.Filter);
        EXPECT_EQ(r.Outcome, EditOutcome::Refused) << static_cast<int>(c.Id) << " " << c.Code;
        EXPECT_TRUE(r.Step.Empty());
        EXPECT_EQ(Code(c.Wire, c.Id, c.Filter), before);
    }
    for (int w = 0; w < ChannelNames::Count; ++w)
        EXPECT_FALSE(Marked(w)) << w;
}

// The device's own rules for bands, whoever asks (a page, the graph,
// qb760ctl): input bands are peaking bands only, and a band at 0.0 dB stays
// bypassed. A refusal says why and changes nothing, on either channel.
TEST_F(EditFixture, BandRulesOfTheDeviceAreRefusedWithTheirReason) {
    struct Case {
        const char* Name;
        int Wire;
        Param Id;
        int BandGain; // the band's gain code first
        int Code;
        EditOutcome Outcome;
        EditRefusal Why;
    } cases[] = {
        {"input low shelf", CHA, Param::BandType, 270, CFilter::LowShelf, EditOutcome::Refused,
         EditRefusal::PeakingOnly},
        {"input high shelf", CHB, Param::BandType, 270, CFilter::HighShelf, EditOutcome::Refused,
         EditRefusal::PeakingOnly},
        {"output shelf", Out1, Param::BandType, 270, CFilter::LowShelf, EditOutcome::Applied,
         EditRefusal::None},
        {"on at 0.0 dB", Out2, Param::BandBypass, ZeroDb, 0, EditOutcome::Refused,
         EditRefusal::BypassedAtZeroDb},
        {"input on at 0.0 dB", CHA, Param::BandBypass, ZeroDb, 0, EditOutcome::Refused,
         EditRefusal::BypassedAtZeroDb},
        {"bypassed at -3 dB", Out2, Param::BandBypass, 270, 1, EditOutcome::Applied, EditRefusal::None},
        {"gain above range", Out1, Param::BandGain, 270, 451, EditOutcome::Refused, EditRefusal::OutOfRange},
    };
    for (const Case& c : cases) {
        Image = CAudio_Data();
        Links.LinkInputs = Links.LinkOut12 = Links.LinkOut34 = true;
        for (int w = 0; w < ChannelNames::Count; ++w)
            Image.Channel(w).Eq().Filter(2).SetGainCode(c.BandGain);
        ClearMarks();
        const CAudio_Data before = Image;
        const EditResult r = Edit(c.Wire, c.Id, c.Code, 2);
        EXPECT_EQ(r.Outcome, c.Outcome) << c.Name;
        EXPECT_EQ(r.Why, c.Why) << c.Name;
        if (c.Outcome == EditOutcome::Refused) {
            for (int w = 0; w < ChannelNames::Count; ++w) {
                EXPECT_FALSE(Marked(w)) << c.Name << " " << w;
                EXPECT_EQ(Image.Channel(w).Eq().Filter(2).Fields(), before.Channel(w).Eq().Filter(2).Fields())
                    << c.Name;
            }
        }
    }
}

TEST_F(EditFixture, CrossoverOrderIsKeptAndThePartnerTakesTheChannelsFrequency) {
    Links.LinkInputs = true;
    ASSERT_TRUE(Edit(CHA, Param::XoverFreq, 1000, CEQ::LowPassIndex).Applied());
    ASSERT_EQ(Code(CHB, Param::XoverFreq, CEQ::LowPassIndex), 1000);
    // Equal is allowed; above the low-pass is refused.
    EXPECT_TRUE(Edit(CHA, Param::XoverFreq, 1000, CEQ::HighPassIndex).Applied());
    ASSERT_TRUE(Edit(CHA, Param::XoverFreq, 500, CEQ::HighPassIndex).Applied());
    Image.Input(1).Eq().HighPass().SetFreq(300); // the partner drifted (a file, a copy)
    ClearMarks();
    const EditResult r = Edit(CHA, Param::XoverFreq, 2000, CEQ::HighPassIndex);
    EXPECT_EQ(r.Outcome, EditOutcome::Refused);
    EXPECT_EQ(Code(CHA, Param::XoverFreq, CEQ::HighPassIndex), 500);
    EXPECT_EQ(Code(CHB, Param::XoverFreq, CEQ::HighPassIndex), 500);
    EXPECT_TRUE(Image.Input(1).Eq().HighPass().Dirty());
    EXPECT_FALSE(Image.Input(0).Eq().HighPass().Dirty());
    // A low-pass below the high-pass is refused too.
    EXPECT_EQ(Edit(CHA, Param::XoverFreq, 400, CEQ::LowPassIndex).Outcome, EditOutcome::Refused);
}

TEST_F(EditFixture, SlopesAreAlwaysWrittenAndAlignmentsAlwaysReachThePartner) {
    Links.LinkOut12 = true;
    ClearMarks();
    // The slope the filter already has is still written (and sent).
    EXPECT_TRUE(Edit(Out1, Param::XoverSlope, Code(Out1, Param::XoverSlope, 7), 7).Applied());
    EXPECT_TRUE(Image.Output(0).Eq().LowPass().Dirty());
    ClearMarks();
    // Pressing the alignment the filter has changes nothing here, but the partner is set.
    Image.Output(1).Eq().HighPass().SetXoverType(0);
    ClearMarks();
    const EditResult r = Edit(Out1, Param::XoverAlign, Code(Out1, Param::XoverAlign, 6), 6);
    EXPECT_EQ(r.Outcome, EditOutcome::Unchanged);
    EXPECT_FALSE(Image.Output(0).Eq().HighPass().Dirty());
    EXPECT_EQ(Code(Out2, Param::XoverAlign, 6), Code(Out1, Param::XoverAlign, 6));
    EXPECT_TRUE(Image.Output(1).Eq().HighPass().Dirty());
}

// Edits that write the value already held still write it (the device is
// sent it again), but make no step: there is nothing to take back.
TEST_F(EditFixture, AWriteOfTheValueHeldIsSentButIsNoStep) {
    struct Case {
        const char* Name;
        int Wire;
        Param Id;
        int Filter;
        int Code; // -1: the value the channel holds
        int MarkedWire;
    } cases[] = {
        {"re-chosen low-pass slope", Out1, Param::XoverSlope, CEQ::LowPassIndex, -1, Out1},
        {"refused high-pass, partner already equal", CHA, Param::XoverFreq, CEQ::HighPassIndex, 5000, CHB},
        {"alignment held, partner already equal", Out3, Param::XoverAlign, CEQ::HighPassIndex, -1, Out4},
    };
    for (const Case& c : cases) {
        Image = CAudio_Data();
        Links.LinkInputs = Links.LinkOut12 = Links.LinkOut34 = true;
        ASSERT_TRUE(Edit(CHA, Param::XoverFreq, 1000, CEQ::LowPassIndex).Applied());
        ClearMarks();
        const int code = c.Code < 0 ? Code(c.Wire, c.Id, c.Filter) : c.Code;
        const EditResult r = Edit(c.Wire, c.Id, code, c.Filter);
        EXPECT_TRUE(r.Step.Empty()) << c.Name;
        EXPECT_TRUE(Image.Channel(c.MarkedWire).Eq().Filter(c.Filter).Dirty()) << c.Name;
    }
    // A refused high-pass whose partner drifted: the partner's move is the step.
    Image.Input(1).Eq().HighPass().SetFreq(300);
    const EditResult r = Edit(CHA, Param::XoverFreq, 5000, CEQ::HighPassIndex);
    ASSERT_EQ(r.Step.Changes.size(), 1u);
    EXPECT_EQ(r.Step.Changes[0].Key.Channel, CHB);
    EXPECT_EQ(r.Step.Changes[0].Old, 300);
    EXPECT_EQ(r.Step.Changes[0].New, 20);
}

TEST_F(EditFixture, BandRules) {
    ClearMarks();
    // The value the band has: nothing written, nothing marked.
    EXPECT_EQ(Edit(Out1, Param::BandType, 0, 0).Outcome, EditOutcome::Unchanged);
    EXPECT_FALSE(Marked(Out1));
    // A low shelf moves a band above the split down to it; typed back up it is taken.
    ASSERT_TRUE(Edit(Out1, Param::BandFreq, 5000, 0).Applied());
    ASSERT_TRUE(Edit(Out1, Param::BandType, CFilter::LowShelf, 0).Applied());
    EXPECT_EQ(Code(Out1, Param::BandFreq, 0), 2000);
    EXPECT_TRUE(Edit(Out1, Param::BandFreq, 5000, 0).Applied());
    // A high shelf takes nothing below the split.
    ASSERT_TRUE(Edit(Out1, Param::BandType, CFilter::HighShelf, 1).Applied());
    EXPECT_EQ(Edit(Out1, Param::BandFreq, 1999, 1).Outcome, EditOutcome::Refused);
    // Gain 0.0 dB bypasses; a band at 0.0 dB stays bypassed; -3 dB can be bypassed and back.
    ASSERT_TRUE(Edit(Out2, Param::BandGain, 270, 2).Applied());
    EXPECT_EQ(Code(Out2, Param::BandBypass, 2), 0);
    ASSERT_TRUE(Edit(Out2, Param::BandBypass, 1, 2).Applied());
    EXPECT_EQ(Code(Out2, Param::BandGain, 2), 270);
    ASSERT_EQ(Code(Out2, Param::BandGain, 3), ZeroDb); // a fresh band is bypassed at 0.0 dB
    EXPECT_EQ(Code(Out2, Param::BandBypass, 3), 1);
    ASSERT_TRUE(Edit(Out2, Param::BandGain, 310, 3).Applied());
    EXPECT_EQ(Code(Out2, Param::BandBypass, 3), 0);
}

// Undo gives back the image as it was, redo the image after the edit, for
// edits whose setters move other parameters too.
TEST_F(EditFixture, ReplayBackAndForthGivesTheSameImages) {
    Links.LinkOut12 = Links.LinkInputs = true;
    Image.Output(0).Eq().Filter(2).SetGainCode(250);
    Image.Output(0).Eq().Filter(2).SetBypass(1); // bypassed at -5 dB
    Image.Output(0).Eq().Filter(4).SetFreq(8000);
    Image.Output(2).SetGain(100);
    std::vector<EditResult> steps;
    steps.push_back(Edit(Out1, Param::BandGain, 360, 2));               // un-bypasses it
    steps.push_back(Edit(Out1, Param::BandType, CFilter::LowShelf, 4)); // moves 8000 to 2000
    steps.push_back(Edit(CHA, Param::XoverFreq, 150, CEQ::HighPassIndex));
    steps.push_back(ApplyName(Image, Out3, "Sub"));
    steps.push_back(CopyChannel(Image, 2, 0, false)); // Out3 onto Out1
    steps.push_back(SetLink(Image, Links, 2, true));
    const CAudio_Data before = Image;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        Replay(Image, Links, it->Step, true);
    // Back at the start: every stored field as it was.
    CAudio_Data original;
    original.Output(0).Eq().Filter(2).SetGainCode(250);
    original.Output(0).Eq().Filter(2).SetBypass(1);
    original.Output(0).Eq().Filter(4).SetFreq(8000);
    original.Output(2).SetGain(100);
    for (int w = 0; w < ChannelNames::Count; ++w) {
        const bool input = ChannelNames::IsInput(w);
        const int i = ChannelNames::Index(w);
        if (input)
            EXPECT_EQ(Image.Input(i).Stored(), original.Input(i).Stored()) << w;
        else
            EXPECT_EQ(Image.Output(i).Stored(), original.Output(i).Stored()) << w;
    }
    for (const EditResult& s : steps)
        Replay(Image, Links, s.Step, false);
    for (int i = 0; i < CAudio_Data::OutputCount(); ++i)
        EXPECT_EQ(Image.Output(i).Stored(), before.Output(i).Stored()) << i;
    for (int i = 0; i < CAudio_Data::InputCount(); ++i)
        EXPECT_EQ(Image.Input(i).Stored(), before.Input(i).Stored()) << i;
}

TEST_F(EditFixture, ChannelCopyKeepsTheTargetsOwnFieldsAndMarksOutputsWhole) {
    Image.Output(2).SetPolarity(1);
    Image.Output(2).SetGain(123);
    Image.Output(0).SetName("Main");
    Image.Output(0).SetSource(2);
    Image.Output(0).SetOn(0);
    ClearMarks();
    ASSERT_TRUE(CopyChannel(Image, 2, 0, false).Applied());
    EXPECT_EQ(Image.Output(0).Polarity(), 1);
    EXPECT_EQ(Image.Output(0).Gain(), 123);
    EXPECT_EQ(Image.Output(0).Name(), "Main");
    EXPECT_EQ(Image.Output(0).Source(), 2);
    EXPECT_EQ(Image.Output(0).On(), 0);
    EXPECT_TRUE(Image.Output(0).NameDirty() && Image.Output(0).BasicDirty() &&
                Image.Output(0).DynamicsDirty());
    for (int f = 0; f < CEQ::FilterCount; ++f)
        EXPECT_TRUE(Image.Output(0).Eq().Filter(f).Dirty()) << f;
    // An input copy marks nothing: its whole-channel frames are queued by the caller.
    Image.Input(1).SetGain(10);
    ClearMarks();
    ASSERT_TRUE(CopyChannel(Image, 1, 0, true).Applied());
    EXPECT_EQ(Image.Input(0).Gain(), 10);
    EXPECT_FALSE(Marked(CHA));
    // The same channel on both sides does nothing.
    EXPECT_EQ(CopyChannel(Image, 1, 1, true).Outcome, EditOutcome::Unchanged);
}

TEST(SourceClicks, NeverLeaveBothBoxesClear) {
    // old source, "A" clicked, "B" clicked
    const int table[3][3] = {{0, 0, 2}, {1, 2, 1}, {2, 1, 0}};
    for (const auto& row : table) {
        EXPECT_EQ(SourceAfterClick(row[0], true), row[1]) << row[0];
        EXPECT_EQ(SourceAfterClick(row[0], false), row[2]) << row[0];
    }
}

TEST(ParamTable, SetWordsFindTheirParameters) {
    struct Case {
        const char* Word;
        Param Id;
        int Filter;
    } cases[] = {{"gain", Param::Gain, 0},
                 {"EQ3-FREQ", Param::BandFreq, 2},
                 {"eq6-bypass", Param::BandBypass, 5},
                 {"hp-align", Param::XoverAlign, 6},
                 {"lp-slope", Param::XoverSlope, 7},
                 {"delay-ft", Param::Delay, 0}};
    for (const Case& c : cases) {
        ParamKey key;
        const ParamInfo* info = FindSetParam(c.Word, key);
        ASSERT_NE(info, nullptr) << c.Word;
        EXPECT_EQ(key.Id, c.Id) << c.Word;
        EXPECT_EQ(key.Filter, c.Filter) << c.Word;
    }
    ParamKey key;
    for (const char* bad : {"eq7-freq", "eq0-gain", "hp-bw", "eq1-align", "gains", ""})
        EXPECT_EQ(FindSetParam(bad, key), nullptr) << bad;
    EXPECT_EQ(ChannelNames::Find("out3"), 4);
    EXPECT_EQ(ChannelNames::Find("Out5"), -1);
    EXPECT_STREQ(ChannelNames::Of(1), "CHB");
}

} // namespace

namespace {

// A link switch is a step with the flag in it: undoing "on" releases the pair
// and gives the second channel back; undoing "off" links it again.
TEST(LinkSteps, TheFlagIsPartOfTheStep) {
    CAudio_Data image;
    AppState links;
    ChannelEditor editor(image, links);
    std::vector<EditStep> told;
    editor.SetListener([&](const EditStep& s) { told.push_back(s); });
    image.Output(0).SetGain(350);
    image.Output(0).SetPolarity(1);

    editor.Link(1, true);
    ASSERT_TRUE(links.LinkOut12);
    ASSERT_EQ(image.Output(1).Gain(), 350);
    ASSERT_EQ(told.size(), 1u);
    ASSERT_EQ(told.back().Links.size(), 1u);
    EXPECT_EQ(told.back().Links[0].Pair, 1);
    ASSERT_TRUE(editor.Undo());
    EXPECT_FALSE(links.LinkOut12) << "undo releases the button";
    EXPECT_EQ(image.Output(1).Gain(), 400);
    EXPECT_EQ(image.Output(1).Polarity(), 0);
    EXPECT_EQ(told.back().Links.size(), 1u) << "the listener hears of the switch";
    ASSERT_TRUE(editor.Redo());
    EXPECT_TRUE(links.LinkOut12);
    EXPECT_EQ(image.Output(1).Gain(), 350);

    // Linked channels that are equal already: the switch alone is the step.
    editor.Link(2, true);
    ASSERT_TRUE(links.LinkOut34);
    editor.Link(2, false);
    ASSERT_TRUE(editor.Undo());
    EXPECT_TRUE(links.LinkOut34);
    ASSERT_TRUE(editor.Undo());
    EXPECT_FALSE(links.LinkOut34);
    EXPECT_TRUE(links.LinkOut12) << "the pairs are separate";
    // A group that switches a link on and off again leaves no step.
    ChannelEditor fresh(image, links);
    fresh.BeginGroup();
    fresh.Link(0, true);
    fresh.Link(0, false);
    fresh.EndGroup();
    EXPECT_EQ(fresh.Steps().Size(), 0u);
}

// A group with an owner (a held arrow's page) gathers the owner's edits; an
// edit made elsewhere meanwhile is a step of its own between two of the
// owner's, so each undo takes back one thing.
TEST(EditHistory, AnOwnedGroupGathersOnlyItsOwnersEdits) {
    CAudio_Data image;
    AppState links;
    ChannelEditor editor(image, links);
    const int page = 0;
    editor.BeginGroup(&page);
    editor.Apply({2, Param::Gain, 0}, 401, &page);
    editor.Apply({2, Param::Gain, 0}, 402, &page);
    editor.Name(4, "Sub"); // a box elsewhere gives up its text
    editor.Apply({2, Param::Gain, 0}, 403, &page);
    editor.Apply({2, Param::Gain, 0}, 404, &page);
    editor.EndGroup();
    ASSERT_EQ(editor.Steps().Size(), 3u);
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(image.Output(0).Gain(), 402);
    EXPECT_EQ(image.Output(2).Name(), "Sub");
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(image.Output(2).Name(), "Out3");
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(image.Output(0).Gain(), 400);
    // Without an owner a group takes every edit (an import, several bands at once).
    editor.BeginGroup();
    editor.Apply({2, Param::Gain, 0}, 410);
    editor.Name(4, "Top");
    editor.EndGroup();
    EXPECT_EQ(editor.Steps().Size(), 1u);
}

// Undo and redo through the editor, one step per action and per group.
TEST(EditHistory, StepsGroupsAndTheirLimits) {
    CAudio_Data image;
    AppState links;
    ChannelEditor editor(image, links);
    int told = 0;
    editor.SetListener([&](const EditStep&) { ++told; });

    editor.Apply({2, Param::Gain, 0}, 370);
    // A drag: many band edits, one step.
    editor.BeginGroup();
    for (int f = 1000; f <= 1100; f += 10)
        editor.Apply({2, Param::BandFreq, 1}, f);
    editor.Apply({2, Param::BandGain, 1}, 250);
    editor.EndGroup();
    EXPECT_EQ(editor.Steps().Size(), 2u);
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(image.Output(0).Eq().Filter(1).Freq(), 20);
    EXPECT_EQ(image.Output(0).Eq().Filter(1).GainCode(), 300);
    EXPECT_EQ(image.Output(0).Eq().Filter(1).Bypass(), 1);
    EXPECT_EQ(image.Output(0).Gain(), 370);
    ASSERT_TRUE(editor.Undo());
    EXPECT_EQ(image.Output(0).Gain(), 400);
    EXPECT_FALSE(editor.Undo());
    ASSERT_TRUE(editor.Redo());
    ASSERT_TRUE(editor.Redo());
    EXPECT_EQ(image.Output(0).Eq().Filter(1).Freq(), 1100);
    EXPECT_EQ(image.Output(0).Eq().Filter(1).GainCode(), 250);
    EXPECT_FALSE(editor.Redo());

    // A new edit after an undo drops the redo.
    ASSERT_TRUE(editor.Undo());
    editor.Apply({0, Param::Delay, 0}, 5);
    EXPECT_FALSE(editor.Redo());
    // A drag that ends where it began is no step.
    const std::size_t before = editor.Steps().Size();
    editor.BeginGroup();
    editor.Apply({0, Param::Delay, 0}, 6);
    editor.Apply({0, Param::Delay, 0}, 5);
    editor.EndGroup();
    EXPECT_EQ(editor.Steps().Size(), before);
    // Refused edits and edits of the value held are no steps either.
    editor.Apply({0, Param::Gain, 0}, 9999);
    editor.Apply({2, Param::Source, 0}, 0);
    EXPECT_EQ(editor.Steps().Size(), before);

    // At most 1000 steps are kept.
    for (int i = 0; i < 1100; ++i)
        editor.Apply({0, Param::Delay, 0}, i % 2 ? 10 : 11);
    EXPECT_EQ(editor.Steps().Size(), EditHistory::MaxSteps);
    editor.ResetHistory();
    EXPECT_FALSE(editor.Undo());
    EXPECT_GT(told, 0);
}

} // namespace
