// The words of `set` as a second host uses them: what a change moved, in the
// texts the entry boxes show, and all or nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SetWords.h"

namespace {

constexpr int CHA = 0, Out1 = 2, Out2 = 3;

// Every parameter's text reads back through `set` to the code it came from,
// over each code of its range: the texts a reply shows can be sent again.
TEST(ParamTexts, EveryCodeOfEveryParameterReadsBackToItself) {
    for (const ParamInfo& info : ParamTable()) {
        if (info.Text == TextKind::NameText || (info.Text == TextKind::Delay && info.Mode != ModeDelayMs))
            continue;
        const ParamKey key{info.Kinds == ChannelKinds::Inputs ? CHA : Out1, info.Id,
                           info.Family == FilterFamily::Crossover ? CEQ::HighPassIndex : 0};
        const std::string word = SetWord(key);
        ParamKey found;
        ASSERT_EQ(FindSetParam(word, found), &InfoOf(info.Id)) << word;
        for (int code = info.Min; code <= info.Max; ++code) {
            const std::string text = CodeText(info.Id, code);
            int back = -1;
            if (info.Text == TextKind::Choice) {
                back = ChoiceOf(info, text);
            } else {
                const ParseResult r =
                    ParseTyped(info, text, code == info.Min ? info.Max : info.Min, info.Min);
                ASSERT_TRUE(r.Changed) << word << " " << text;
                back = r.Code;
            }
            ASSERT_EQ(back, code) << word << " " << text;
        }
    }
}

TEST(ParamTexts, WordsAndTextsOfKeys) {
    struct Case {
        ParamKey Key;
        int Code;
        const char* Word;
        const char* Text;
    } cases[] = {
        {{Out1, Param::Gain, 0}, 370, "gain", "-3.0"},
        {{Out1, Param::Mute, 0}, 1, "mute", "on"},
        {{Out1, Param::Polarity, 0}, 1, "polarity", "-"},
        {{Out2, Param::BandGain, 1}, 330, "eq2-gain", "3.0"},
        {{Out2, Param::BandFreq, 5}, 250, "eq6-freq", "250"},
        {{CHA, Param::XoverAlign, CEQ::LowPassIndex}, 2, "lp-align", "BTWorth"},
        {{CHA, Param::Delay, 0}, 100, "delay", "1.00"},
        {{CHA, Param::GateThreshold, 0}, 60, "gate-threshold", "-60"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetWord(c.Key), c.Word);
        EXPECT_EQ(CodeText(c.Key.Id, c.Code), c.Text) << c.Word;
        CAudio_Data image;
        SetCode(image, c.Key, c.Code);
        EXPECT_EQ(ParamText(image, c.Key), c.Text) << c.Word;
    }
    CAudio_Data image;
    image.Channel(Out1).SetName("Sub");
    EXPECT_EQ(ParamText(image, {Out1, Param::Name, 0}), "Sub");
}

TEST(SetWords, ChangesListWhatEachSetMovedInOrder) {
    CAudio_Data image;
    std::vector<Change> changes;
    std::string error;
    ASSERT_TRUE(ApplySets(image, {{Out1, "gain", "-3"}, {Out1, "eq1-gain", "3"}, {Out1, "name", "Sub"}},
                          error, {}, &changes))
        << error;
    std::vector<std::string> seen;
    for (const Change& c : changes)
        seen.push_back(SetWord(c.Key) + " " + std::to_string(c.Old) + ">" + std::to_string(c.New));
    // A band at 0.0 dB is bypassed (code 1): a gain of 3 dB takes it out of bypass.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"gain 400>370", "eq1-bypass 1>0", "eq1-gain 300>330", "name 0>0"}));
    EXPECT_EQ(changes.back().NewName, "Sub");
}

TEST(SetWords, ALinkedPartnerFollowsWhenThePairIsLinked) {
    CAudio_Data image;
    AppState links;
    links.LinkOut12 = true;
    std::vector<Change> changes;
    std::string error;
    ASSERT_TRUE(ApplySets(image, {{Out1, "gain", "-6"}, {Out1, "mute", "on"}}, error, links, &changes))
        << error;
    EXPECT_EQ(image.Output(1).Gain(), 340);
    EXPECT_EQ(image.Output(1).On(), 1) << "mute never follows";
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[1].Key.Channel, Out2);
}

TEST(SetWords, OneRefusedChangeLeavesImageAndChangesAlone) {
    CAudio_Data image;
    const ImageStored before = image.Stored();
    std::vector<Change> changes;
    std::string error;
    EXPECT_FALSE(ApplySets(image, {{Out1, "gain", "-3"}, {Out1, "gain", "99"}}, error, {}, &changes));
    EXPECT_EQ(error, "gain: Out of Range: 99");
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(image.Stored(), before);
    EXPECT_FALSE(image.Output(0).BasicDirty()) << "nothing marked for sending";
}

// A refusal quotes what was sent up to 80 characters, whatever was sent.
TEST(SetWords, RefusalsQuoteAtMostEightyCharacters) {
    const std::string eighty(80, '9');
    const std::string umlauts = std::string(79, 'a') + "\xC3\xBC\xC3\xBC"; // 81 characters, 83 bytes
    struct Case {
        SetRequest Request;
        std::string Error;
    } cases[] = {
        {{Out1, "gain", eighty}, "gain: Out of Range: " + eighty},
        {{Out1, "gain", eighty + "1"}, "gain: Out of Range: " + eighty + "..."},
        {{Out1, "gain", std::string(100000, 'q')}, "gain: Out of Range: " + std::string(80, 'q') + "..."},
        {{Out1, "polarity", umlauts}, "polarity wants +|-, not " + std::string(79, 'a') + "\xC3\xBC..."},
        {{Out1, std::string(5000, 'x'), "1"}, "unknown parameter " + std::string(80, 'x') + "..."},
    };
    for (const Case& c : cases) {
        CAudio_Data image;
        std::string error;
        EXPECT_FALSE(ApplySet(image, c.Request, error));
        EXPECT_EQ(error, c.Error);
    }
    EXPECT_EQ(Excerpt(""), "");
}

} // namespace
