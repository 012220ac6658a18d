#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <memory>

#include "ChannelEditor.h"
#include "CorvanView.h"
#include "DelayDlg.h"
#include "EQDlg.h"
#include "EditorRig.h"
#include "FStatic.h"
#include "GainDlg.h"
#include "GraphPainter.h"
#include "LimtDlg.h"
#include "NoiseGainDlg.h"
#include "NumEdit.h"
#include "NumSpin.h"
#include "XOverDlg.h"

namespace {

constexpr int CHA = 0, CHB = 1, Out1 = 2, Out2 = 3, Out3 = 4, Out4 = 5;

// A page on the rig's window over a fresh device image, the edit layer and
// a graph, showing the channel a test asks for.
template <typename Page> class PageRig : public EditorRig {
protected:
    static constexpr int Never = 24 * 3600 * 1000;

    void SetUp() override {
        EditorRig::SetUp();
        Graph.Attach(Image);
        Pg = new Page(&Window);
        Pg->setGeometry(0, 0, 300, 190); // the gain bar whole
        Elsewhere->raise();
        ShowWindow();
    }

    void Open(int wire) {
        Request.IsInput = ChannelNames::IsInput(wire);
        Request.Channel = ChannelNames::Index(wire);
        Pg->SetContext(Request, Editor, &Graph);
        Pg->Refresh();
        Image.ClearAllMarks();
    }

    template <typename T> T* Find(const char* name) {
        T* w = Pg->template findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    CNumEdit* Box(const char* name) { return Find<CNumEdit>(name); }
    void Type(const char* box, const char* text) {
        TypeInto(Box(box), QString::fromLatin1(text));
        LeaveBox();
    }
    int Code(int wire, Param id) const { return GetCode(Image, {wire, id, 0}); }
    bool Marked(int wire) const {
        const CAudio_Channel& ch = Image.Channel(wire);
        return ch.NameDirty() || ch.BasicDirty() || ch.DynamicsDirty();
    }

    CAudio_Data Image;
    AppState Links;
    ChannelEditor Editor{Image, Links};
    EditRequest Request;
    CFStatic Graph;
    Page* Pg = nullptr;
};

// ---- Ranges ----

// Every page takes the ranges, scales and display modes of its boxes, spins
// and bars from the parameter table, the one place they are written.
TEST(PageRanges, EveryBoxSpinAndBarTakesItsRangeFromTheParameterTable) {
    GuiTestApp();
    struct Box {
        const char* Name;
        const ParamInfo& Info;
        DisplayMode Mode; // the table's, or the page's own (a low-pass, a release)
    };
    const auto rows = [](Param id) {
        std::vector<const ParamInfo*> out;
        for (const ParamInfo& p : ParamTable())
            if (p.Id == id)
                out.push_back(&p);
        return out;
    };
    const auto check = [](QWidget* page, const Box& b) {
        SCOPED_TRACE(b.Name);
        auto* box = page->findChild<CNumEdit*>(QString::fromLatin1(b.Name));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetMin(), b.Info.Min);
        EXPECT_EQ(box->GetMax(), b.Info.Max);
        EXPECT_EQ(box->GetMode(), b.Mode);
        for (CNumSpin* spin : page->findChildren<CNumSpin*>()) {
            if (spin->GetBuddy() == box) {
                EXPECT_EQ(spin->GetRange(), std::make_pair(b.Info.Min, b.Info.Max));
            }
        }
    };
    const auto mode = [](Param id) { return static_cast<DisplayMode>(InfoOf(id).Mode); };

    CGainDlg gain;
    check(&gain, {"gainBox", InfoOf(Param::Gain), mode(Param::Gain)});
    auto* gainBar = gain.findChild<QScrollBar*>(QStringLiteral("gainScroll"));
    EXPECT_EQ(gainBar->maximum() - gainBar->minimum(), InfoOf(Param::Gain).Max - InfoOf(Param::Gain).Min);

    CDelayDlg delay;
    const std::vector<const ParamInfo*> delays = rows(Param::Delay);
    ASSERT_EQ(delays.size(), 3u);
    const char* delayBoxes[] = {"msBox", "cmBox", "ftBox"};
    for (std::size_t i = 0; i < 3; ++i)
        check(&delay, {delayBoxes[i], *delays[i], static_cast<DisplayMode>(delays[i]->Mode)});
    auto* delayBar = delay.findChild<QScrollBar*>(QStringLiteral("delayScroll"));
    EXPECT_EQ(delayBar->minimum(), InfoOf(Param::Delay).Min);
    EXPECT_EQ(delayBar->maximum(), InfoOf(Param::Delay).Max);

    CLimtDlg limiter;
    check(&limiter, {"thresholdBox", InfoOf(Param::LimThreshold), mode(Param::LimThreshold)});
    check(&limiter, {"attackBox", InfoOf(Param::LimAttack), mode(Param::LimAttack)});
    check(&limiter, {"releaseBox", InfoOf(Param::LimRelease), ModeRelease});
    CNoiseGainDlg gate;
    check(&gate, {"thresholdBox", InfoOf(Param::GateThreshold), mode(Param::GateThreshold)});
    check(&gate, {"attackBox", InfoOf(Param::GateAttack), mode(Param::GateAttack)});
    check(&gate, {"releaseBox", InfoOf(Param::GateRelease), ModeRelease});

    CEQDlg eq;
    for (int k = 0; k < CEQ::BandCount; ++k) {
        check(&eq,
              {qPrintable(QStringLiteral("freq%1").arg(k)), InfoOf(Param::BandFreq), mode(Param::BandFreq)});
        check(&eq, {qPrintable(QStringLiteral("bw%1").arg(k)), InfoOf(Param::BandBandwidth),
                    mode(Param::BandBandwidth)});
        check(&eq,
              {qPrintable(QStringLiteral("gain%1").arg(k)), InfoOf(Param::BandGain), mode(Param::BandGain)});
    }
    CXOverDlg xover;
    check(&xover, {"hpFreq", InfoOf(Param::XoverFreq), mode(Param::XoverFreq)});
    check(&xover, {"lpFreq", InfoOf(Param::XoverFreq), ModeLowPassFreq});
}

// ---- Gain ----

using GainPageTest = PageRig<CGainDlg>;

TEST_F(GainPageTest, ATypedGainReachesTheChannelAndItsLinkedPartnerOnly) {
    struct Case {
        const char* Typed;
        int Code; // expected gain of Out1 (400 = kept)
        bool OutOfRange;
    };
    const Case cases[] = {{"12", 520, false}, {"-3.3", 367, false}, {"-39.7", 3, false}, {"13", 400, true}};
    for (bool linked : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Typed) + (linked ? " linked" : " alone"));
            Image = CAudio_Data();
            Links.LinkOut12 = linked;
            Links.LinkOut34 = true; // another pair's flag does not matter
            Open(Out1);
            Messages.clear();
            Type("gainBox", c.Typed);
            EXPECT_EQ(Code(Out1, Param::Gain), c.Code);
            EXPECT_EQ(Code(Out2, Param::Gain), linked ? c.Code : 400);
            EXPECT_EQ(Code(Out3, Param::Gain), 400);
            EXPECT_EQ(Marked(Out1), !c.OutOfRange);
            EXPECT_EQ(Marked(Out2), linked && !c.OutOfRange);
            EXPECT_EQ(Messages.size(), c.OutOfRange ? 1 : 0);
            // The top of the bar is the largest gain.
            EXPECT_EQ(Find<QScrollBar>("gainScroll")->value(), 520 - c.Code);
        }
    }
}

TEST_F(GainPageTest, RefreshShowsTheChannelAndPutsTheGraphInItsView) {
    Editor.Apply({CHB, Param::Gain, 0}, 250);
    Open(CHB);
    EXPECT_EQ(Box("gainBox")->text(), QStringLiteral("-15.0"));
    EXPECT_EQ(Find<QScrollBar>("gainScroll")->value(), 270);
    EXPECT_EQ(Graph.ViewMode(), ModeInputGain);
    EXPECT_EQ(Graph.InputIndex(), 1);
    EXPECT_FALSE(Find<QWidget>("mixerList")->isVisible());

    Open(Out3);
    EXPECT_EQ(Graph.ViewMode(), ModeOutputCurve);
    EXPECT_EQ(Graph.OutputIndex(), 2);
}

// An arrow held down steps at the pause's pace: its repeats inside a pause
// are dropped (a click is counted, as above).
TEST_F(GainPageTest, ScrollArrowsStepInvertedAndPauseBeforeTheNextStep) {
    Pg->SetStepPause(Never);
    Open(Out2);
    QScrollBar* bar = Find<QScrollBar>("gainScroll");
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub); // up: louder
    EXPECT_EQ(Code(Out2, Param::Gain), 401);
    EXPECT_EQ(Box("gainBox")->text(), QStringLiteral("0.1"));
    EXPECT_EQ(bar->value(), 119);
    EXPECT_TRUE(Pg->Pausing());

    // Steps during the pause are dropped, the bar stays with the gain.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Code(Out2, Param::Gain), 401);
    EXPECT_EQ(bar->value(), 119);

    Pg->EndPause();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); // down: quieter
    EXPECT_EQ(Code(Out2, Param::Gain), 400);
    Pg->EndPause();

    // Page steps keep the gain.
    Image.ClearAllMarks();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), 120);
    EXPECT_FALSE(Marked(Out2));
}

// Ten clicks on an arrow, each inside the pause the one before it started,
// are ten steps: one at once, then one each time the pause ends. The window
// is never blocked meanwhile.
TEST_F(GainPageTest, EveryArrowClickCountsOneStepAPause) {
    Pg->SetStepPause(Never);
    Open(Out2);
    QScrollBar* bar = Find<QScrollBar>("gainScroll");
    const QPoint up(bar->width() / 2, 2);
    for (int i = 0; i < 10; ++i) {
        WindowPress(bar, up);
        WindowRelease(bar, up);
    }
    EXPECT_EQ(Code(Out2, Param::Gain), 401) << "the first at once";
    for (int i = 2; i <= 10; ++i) {
        ASSERT_TRUE(Pg->Pausing());
        Pg->EndPause();
        EXPECT_EQ(Code(Out2, Param::Gain), 400 + i);
    }
    Pg->EndPause();
    EXPECT_EQ(Code(Out2, Param::Gain), 410) << "nothing more";
    EXPECT_FALSE(Pg->Pausing());
    EXPECT_EQ(bar->value(), 110);
    EXPECT_EQ(Box("gainBox")->text(), QStringLiteral("1.0"));

    // Up, then down inside its pause: the down comes when the pause ends.
    WindowPress(bar, up);
    WindowRelease(bar, up);
    const QPoint down(bar->width() / 2, bar->height() - 3);
    WindowPress(bar, down);
    WindowRelease(bar, down);
    EXPECT_EQ(Code(Out2, Param::Gain), 411);
    Pg->EndPause();
    EXPECT_EQ(Code(Out2, Param::Gain), 410);
    Pg->EndPause();
    EXPECT_EQ(Code(Out2, Param::Gain), 410);

    // Clicks still waiting when the page shows another channel are dropped.
    WindowPress(bar, up);
    WindowRelease(bar, up);
    WindowPress(bar, up);
    WindowRelease(bar, up);
    Open(Out3);
    Pg->EndPause();
    EXPECT_EQ(Code(Out2, Param::Gain), 411);
    EXPECT_EQ(Code(Out3, Param::Gain), 400);
}

TEST_F(GainPageTest, ThePauseTimerTakesTheWaitingClicks) {
    Pg->SetStepPause(5);
    Open(Out1);
    QScrollBar* bar = Find<QScrollBar>("gainScroll");
    const QPoint up(bar->width() / 2, 2);
    for (int i = 0; i < 3; ++i) {
        WindowPress(bar, up);
        WindowRelease(bar, up);
    }
    QTRY_COMPARE_WITH_TIMEOUT(Code(Out1, Param::Gain), 403, 5000);
}

TEST_F(GainPageTest, ScrollStepsStopAtTheEnds) {
    Pg->SetStepPause(0);
    Editor.Apply({Out1, Param::Gain, 0}, 520);
    Open(Out1);
    QScrollBar* bar = Find<QScrollBar>("gainScroll");
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Code(Out1, Param::Gain), 520);
    EXPECT_FALSE(Marked(Out1));

    Editor.Apply({Out1, Param::Gain, 0}, 0);
    Open(Out1);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Code(Out1, Param::Gain), 0);
    EXPECT_FALSE(Marked(Out1));
}

TEST_F(GainPageTest, DraggingTheThumbSetsTheGain) {
    Links.LinkInputs = true;
    Open(CHA);
    QScrollBar* bar = Find<QScrollBar>("gainScroll");
    bar->setSliderDown(true);
    bar->setSliderPosition(20);
    EXPECT_EQ(Code(CHA, Param::Gain), 500);
    EXPECT_EQ(Code(CHB, Param::Gain), 500);
    EXPECT_EQ(Box("gainBox")->text(), QStringLiteral("10.0"));
    bar->setSliderPosition(0);
    EXPECT_EQ(Code(CHA, Param::Gain), 520);
    // Straight from the top to the bottom: dropped.
    bar->setSliderPosition(520);
    EXPECT_EQ(Code(CHA, Param::Gain), 520);
    EXPECT_EQ(bar->sliderPosition(), 0);
    bar->setSliderDown(false);
}

TEST_F(GainPageTest, ABoxBeingEditedCommitsWhenThePageGoesAway) {
    Open(Out1);
    TypeInto(Box("gainBox"), QStringLiteral("-6"));
    Pg->hide(); // a tab change or the window closing
    EXPECT_EQ(Code(Out1, Param::Gain), 340);
    EXPECT_TRUE(Marked(Out1));
}

// A page in a dialog with a default button: Enter and Esc in a box commit
// the box and do nothing else.
TEST(PageKeysTest, EnterAndEscInABoxCommitItAndCloseNothing) {
    GuiTestApp();
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        CAudio_Data image;
        AppState links;
        ChannelEditor editor(image, links);
        const EditRequest request{false, 0, 0};
        QDialog dialog;
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        ok->setGeometry(10, 150, 60, 24);
        QSignalSpy pressed(ok, &QPushButton::clicked);
        auto* page = new CGainDlg(&dialog);
        page->setGeometry(0, 0, 300, 140);
        page->SetContext(request, editor, nullptr);
        page->Refresh();
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

        auto* box = page->findChild<CNumEdit*>(QStringLiteral("gainBox"));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("-6"));
        QTest::keyClick(box, static_cast<Qt::Key>(key));
        EXPECT_EQ(image.Output(0).Gain(), 340);
        EXPECT_EQ(QApplication::focusWidget(), page);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_EQ(pressed.count(), 0);
    }
}

// ---- Delay ----

using DelayPageTest = PageRig<CDelayDlg>;

TEST_F(DelayPageTest, AnyBoxSetsTheDelayAndTheOthersFollow) {
    struct Case {
        const char* Box;
        const char* Typed;
        int Code;
    };
    const Case cases[] = {
        {"msBox", "50", 1400}, {"cmBox", "1720", 1400}, {"ftBox", "56.43", 1400}, {"msBox", "150", 1950}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Box) + " " + c.Typed);
        Image = CAudio_Data();
        Open(Out1);
        Type(c.Box, c.Typed);
        EXPECT_EQ(Code(Out1, Param::Delay), c.Code);
        EXPECT_TRUE(Marked(Out1));
        EXPECT_EQ(Find<QScrollBar>("delayScroll")->value(), c.Code);
        for (const char* box : {"msBox", "cmBox", "ftBox"})
            EXPECT_EQ(Box(box)->GetValue(), c.Code) << box;
    }
    EXPECT_EQ(Box("msBox")->text(), QStringLiteral("150.0"));
    EXPECT_EQ(Box("cmBox")->text(), QStringLiteral("5160.0"));
    EXPECT_EQ(Box("ftBox")->text(), QStringLiteral("169.3"));

    // Out of range in ms: refused, nothing marked.
    Image.ClearAllMarks();
    Type("msBox", "2000");
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Out of Range")});
    EXPECT_EQ(Code(Out1, Param::Delay), 1950);
    EXPECT_FALSE(Marked(Out1));
}

TEST_F(DelayPageTest, TheLinkedPartnerFollowsOnlyWithItsOwnPairLinked) {
    for (bool out34 : {false, true}) {
        SCOPED_TRACE(out34);
        Image = CAudio_Data();
        Links.LinkOut12 = true;
        Links.LinkOut34 = out34;
        Open(Out4);
        QScrollBar* bar = Find<QScrollBar>("delayScroll");
        bar->setSliderDown(true);
        bar->setSliderPosition(900);
        bar->setSliderDown(false);
        EXPECT_EQ(Code(Out4, Param::Delay), 900);
        EXPECT_EQ(Code(Out3, Param::Delay), out34 ? 900 : 0);
        EXPECT_EQ(Code(Out1, Param::Delay), 0);
        EXPECT_EQ(Box("msBox")->text(), QStringLiteral("9.00"));
    }
}

TEST_F(DelayPageTest, ScrollStepsAndTheStrayFarEndReport) {
    Open(CHA);
    QScrollBar* bar = Find<QScrollBar>("delayScroll");
    // At no delay a thumb report of the far end is dropped.
    bar->setSliderDown(true);
    bar->setSliderPosition(3799);
    bar->setSliderDown(false);
    EXPECT_EQ(Code(CHA, Param::Delay), 0);
    EXPECT_EQ(bar->value(), 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Code(CHA, Param::Delay), 0);
    EXPECT_FALSE(Marked(CHA));

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Code(CHA, Param::Delay), 2);
    EXPECT_EQ(Box("cmBox")->text(), QStringLiteral("0.688"));
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Code(CHA, Param::Delay), 2);
    EXPECT_EQ(bar->value(), 2);

    Editor.Apply({CHA, Param::Delay, 0}, 3799);
    Open(CHA);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Code(CHA, Param::Delay), 3799);
    EXPECT_FALSE(Marked(CHA));
}

// ---- Limiter and noise gate ----

using LimiterPageTest = PageRig<CLimtDlg>;
using GatePageTest = PageRig<CNoiseGainDlg>;

TEST_F(LimiterPageTest, TheReleaseBoxShowsTheReleaseTime) {
    struct Case {
        int Attack;
        int Release;
        const char* Text;
    };
    const Case cases[] = {{3, 4, "16X (9.6ms)"}, {2, 1, "4X (2.0ms)"}, {16, 5, "32X (320ms)"},
                          {7, 1, "4X (4ms)"},    {0, 0, "2X (0.6ms)"}, {106, 5, "32X (3200ms)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Editor.Apply({Out2, Param::LimAttack, 0}, c.Attack);
        Editor.Apply({Out2, Param::LimRelease, 0}, c.Release);
        Open(Out2);
        EXPECT_EQ(Box("releaseBox")->text(), QString::fromLatin1(c.Text));
    }
    EXPECT_TRUE(Box("releaseBox")->isReadOnly());
}

TEST_F(LimiterPageTest, EachControlReachesTheChannelAndItsLinkedPartner) {
    Links.LinkOut34 = true;
    Editor.Apply({Out3, Param::LimAttack, 0}, 3);
    Open(Out3);
    Type("thresholdBox", "-10");
    EXPECT_EQ(Code(Out3, Param::LimThreshold), 100);
    EXPECT_EQ(Code(Out4, Param::LimThreshold), 100);
    EXPECT_EQ(Code(Out2, Param::LimThreshold), 300);

    Type("attackBox", "0.5");
    EXPECT_EQ(Code(Out3, Param::LimAttack), 2);
    EXPECT_EQ(Code(Out4, Param::LimAttack), 2);
    EXPECT_EQ(Box("releaseBox")->text(), QStringLiteral("2X (1.0ms)"));

    Find<CNumSpin>("releaseSpin")->Step(1);
    EXPECT_EQ(Code(Out3, Param::LimRelease), 1);
    EXPECT_EQ(Code(Out4, Param::LimRelease), 1);
    EXPECT_EQ(Box("releaseBox")->text(), QStringLiteral("4X (2.0ms)"));

    Find<CNumSpin>("attackSpin")->Step(1);
    EXPECT_EQ(Code(Out4, Param::LimAttack), 3);
    EXPECT_EQ(Box("releaseBox")->text(), QStringLiteral("4X (2.4ms)"));

    // Refused typing changes nothing anywhere.
    Image.ClearAllMarks();
    Type("attackBox", "105");
    EXPECT_EQ(Code(Out3, Param::LimAttack), 3);
    EXPECT_FALSE(Marked(Out3) || Marked(Out4));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Out of Range")});
}

TEST_F(GatePageTest, EachControlReachesTheInputAndItsLinkedPartner) {
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        Image = CAudio_Data();
        Links.LinkInputs = linked;
        Open(CHB);
        Type("thresholdBox", "-60");
        EXPECT_EQ(Code(CHB, Param::GateThreshold), 60);
        EXPECT_EQ(Code(CHA, Param::GateThreshold), linked ? 60 : 0);
        Find<CNumSpin>("thresholdSpin")->Step(-1);
        EXPECT_EQ(Code(CHB, Param::GateThreshold), 59);
        EXPECT_EQ(Box("thresholdBox")->text(), QStringLiteral("-61"));

        Type("attackBox", "10");
        EXPECT_EQ(Code(CHB, Param::GateAttack), 16);
        EXPECT_EQ(Code(CHA, Param::GateAttack), linked ? 16 : 0);
        Find<CNumSpin>("releaseSpin")->Step(1);
        Find<CNumSpin>("releaseSpin")->Step(1);
        EXPECT_EQ(Code(CHB, Param::GateRelease), 2);
        EXPECT_EQ(Code(CHA, Param::GateRelease), linked ? 2 : 0);
        EXPECT_EQ(Box("releaseBox")->text(), QStringLiteral("6X (60ms)"));
    }
    // Typing into the release box is never read and the next update writes over it.
    Type("releaseBox", "99");
    EXPECT_EQ(Code(CHB, Param::GateRelease), 2);
    Find<CNumSpin>("attackSpin")->Step(1);
    EXPECT_EQ(Box("releaseBox")->text(), QStringLiteral("6X (66ms)"));
}

} // namespace
