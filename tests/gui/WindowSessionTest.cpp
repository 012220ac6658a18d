// One window session as a user has it: the main window, both editors
// opened, a drag on the graph, the window closed and destroyed. scripts/test
// runs this case under valgrind, which reports any read or write of freed
// memory on the way down.
#include <gtest/gtest.h>

#include <memory>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "CorvanDoc.h"
#include "CorvanView.h"
#include "FStatic.h"
#include "GraphPainter.h"
#include "GuiRig.h"
#include "MainFrm.h"

namespace {

TEST(WindowSession, BothEditorsADragAndTheCloseLeaveNothingBehind) {
    GuiTestApp();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    AppState state;
    CCorvanDoc doc;
    auto frame = std::make_unique<CMainFrame>(state, doc);
    CCorvanView& view = frame->View();
    view.InitialUpdate(work.path());
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));

    // The input editor stays when the output editor opens; it is only hidden.
    WindowClick(In<QPushButton>(&view, QStringLiteral("gain_CHA")));
    ASSERT_NE(view.InputEditor(), nullptr);
    WindowClick(In<QPushButton>(&view, QStringLiteral("eq_Out1")));
    ASSERT_NE(view.OutputEditor(), nullptr);
    ASSERT_NE(view.InputEditor(), nullptr);
    ASSERT_EQ(view.Graph().ViewMode(), ModeOutputEq);

    CFStatic& graph = view.Graph();
    const GPoint c = doc.Device().Output(0).Eq().Filter(0).MainHandle().Centre();
    const QPoint from(c.X, c.Y);
    const QPoint to = from + QPoint(60, -40);
    WindowMove(&graph, from);
    WindowPress(&graph, from);
    for (int i = 1; i <= 4; ++i)
        WindowMove(&graph, from + (to - from) * i / 4);
    WindowRelease(&graph, to);
    EXPECT_NE(doc.Device().Output(0).Eq().Filter(0).Freq(), 20) << "the drag moved the band";

    EXPECT_TRUE(frame->close());
    frame.reset();
}

} // namespace
