/*
 * Checks PlotProgramFile, which draws one program from a program-set file or a single-program file
 * into a PNG. SetUp gives every program in Set its own high-pass and filter frequencies. It writes
 * the whole set to set.dia and Set[4] alone to one.dat, both in a fresh temporary directory. The
 * tests compare each written picture pixel by pixel with a CFStatic graph grabbed in overview
 * mode, or with RenderOverview. A parametrised suite checks that each failure gives the expected
 * kind and a non-empty error, and leaves an existing old.png as it was.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "Audio_Data.h"
#include "FStatic.h"
#include "FormFont.h"
#include "GraphPlot.h"
#include "GuiTestApp.h"
#include "ProgramFiles.h"

namespace {
class PlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int p = 0; p < ProgramCount; ++p) {
            CAudio_Data& image = Set[static_cast<std::size_t>(p)];
            // Both frequencies grow with the index, so every program draws a different curve. For
            // example, index 2 gets a 120 high-pass and a 1500 filter, while index 0 gets 40 and
            // 500.
            image.Output(1).Eq().HighPass().SetFreq(40 * (p + 1));
            image.Input(0).Eq().Filter(2).SetFreq(500 * (p + 1));
            image.Input(0).Eq().Filter(2).SetGainCode(400);
        }
        ASSERT_TRUE(SaveProgramSetFile(Path("set.dia"), Set).Ok);
        ASSERT_TRUE(SaveProgramFile(Path("one.dat"), Set[4]).Ok);
    }

    // Path gives a std::string for the file-saving functions, and QPath gives a QString for Qt and
    // for PlotProgramFile.
    std::string Path(const char* name) const { return Dir.filePath(QString::fromLatin1(name)).toStdString(); }
    QString QPath(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }
    // Converts to RGB32 so that the comparisons look at pixels and not at how the PNG was stored.
    QImage Written(const char* name) const {
        return QImage(QPath(name)).convertToFormat(QImage::Format_RGB32);
    }

    QApplication& App = GuiTestApp();
    QTemporaryDir Dir;
    ProgramImages Set;
};

// The picture is what the window's graph shows for the same program.
TEST_F(PlotTest, DrawsTheChosenProgramAsTheWindowDoes) {
    // The program number is one-based, so 3 draws Set[2], the image the reference graph below
    // uses. The empty size asks for DefaultPlotSize.
    const PlotOutcome r = PlotProgramFile({QPath("set.dia"), 3, QPath("three.png"), {}});
    ASSERT_EQ(r.Result, PlotOutcome::Kind::Done) << r.Error;
    const QImage picture = Written("three.png");
    ASSERT_EQ(picture.size(), DefaultPlotSize());

    CAudio_Data shown;
    // Builds the reference the way the window does: stored image, form font, default size, attach,
    // InitGraph, then every channel's curve shown before overview mode.
    shown.AssignStored(Set[2].Stored());
    CFStatic graph;
    graph.setFont(FormFont());
    graph.resize(DefaultPlotSize());
    graph.Attach(shown);
    graph.InitGraph();
    for (int n = 0; n < CAudio_Data::ChannelCount; ++n)
        shown.Channel(n).SetCurveShown(1);
    graph.SetViewMode(ModeOverview);
    graph.show();
    // The grab is taken only after the window is exposed, so the widget has been painted at its
    // real size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    EXPECT_TRUE(picture == graph.grab().toImage().convertToFormat(QImage::Format_RGB32));

    // Program 0 means none was named. Since the frequencies differ per program, its picture cannot
    // match program 3's.
    ASSERT_EQ(PlotProgramFile({QPath("set.dia"), 0, QPath("first.png"), {}}).Result, PlotOutcome::Kind::Done);
    EXPECT_FALSE(Written("first.png") == picture) << "program 1 is drawn when none is named";
}

TEST_F(PlotTest, ProgramFileAtTheSizeAsked) {
    // An explicit size is honoured, and the output matches RenderOverview of the same stored image
    // at that size.
    ASSERT_EQ(PlotProgramFile({QPath("one.dat"), 0, QPath("one.png"), QSize(640, 300)}).Result,
              PlotOutcome::Kind::Done);
    EXPECT_EQ(Written("one.png").size(), QSize(640, 300));
    EXPECT_TRUE(Written("one.png") ==
                RenderOverview(Set[4].Stored(), QSize(640, 300)).convertToFormat(QImage::Format_RGB32));
}

struct BadPlotCase {
    const char* Name;
    const char* File;
    int Program;
    const char* Output;
    PlotOutcome::Kind Result;
    // Lets gtest print a case by its Name instead of dumping the struct's bytes.
    friend void PrintTo(const BadPlotCase& c, std::ostream* os) { *os << c.Name; }
};

class BadPlotTest : public PlotTest, public ::testing::WithParamInterface<BadPlotCase> {};

// A failed plot explains itself and leaves an existing picture as it was.
TEST_P(BadPlotTest, FailsWithoutTouchingTheOutput) {
    const BadPlotCase& c = GetParam();
    {
        // Both files are written inside an inner scope, so the QFile objects close and flush them
        // before the plot runs.
        QFile garbage(QPath("garbage.dat"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write("this is not a program");
        QFile old(QPath("old.png"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous picture");
    }
    const PlotOutcome r = PlotProgramFile({QPath(c.File), c.Program, QPath(c.Output), {}});
    EXPECT_EQ(r.Result, c.Result);
    EXPECT_FALSE(r.Error.empty());
    QFile old(QPath("old.png"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous picture"));
}

// Only asking for program 2 of a single-program file is a Usage error; the other three cases are
// FileError. The output path in the last case sits under directories that were never created in
// Dir.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadPlotTest,
    ::testing::Values(
        BadPlotCase{"program of a single-program file", "one.dat", 2, "old.png", PlotOutcome::Kind::Usage},
        BadPlotCase{"not a program file", "garbage.dat", 0, "old.png", PlotOutcome::Kind::FileError},
        BadPlotCase{"missing file", "none.dia", 0, "old.png", PlotOutcome::Kind::FileError},
        BadPlotCase{"unwritable output", "set.dia", 1, "no/such/dir/out.png", PlotOutcome::Kind::FileError}));
} // namespace
