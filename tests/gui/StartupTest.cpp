/*
 * Checks what the program does at startup: how the command line is read, how a program file is
 * opened or refused, how the recent-file list is kept, and how the main window first looks. Each
 * test builds its own document, state or temporary folder, so no test depends on another.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "AppState.h"
#include "ConnectDlg.h"
#include "CorvanApp.h"
#include "CorvanDoc.h"
#include "CorvanView.h"
#include "GuiTestApp.h"
#include "MainFrm.h"

namespace {
struct CommandLineCase {
    QStringList Args;
    bool Switch;
    bool Demo;
    QString Document;
    // Prints a case's arguments, so a failing case is shown by its command line.
    friend void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << qPrintable(c.Args.join(' ')); }
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, IsReadAsTheProgramReadsIt) {
    const CommandLineCase& c = GetParam();
    // The program name goes first, as in a real argument list, so only the rest is read as
    // options.
    const StartupOptions o = ParseCommandLine(QStringList{QStringLiteral("qb760")} + c.Args);
    EXPECT_EQ(o.RegistrationSwitch, c.Switch);
    EXPECT_EQ(o.Demo, c.Demo);
    EXPECT_EQ(o.Document, c.Document);
}

// The switch is recognised with "/" or "-" and in any letter case, and it wins over a document
// named before it. A path that only contains the word is still a document, and "--demo" keeps the
// file that follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{{}, false, false, {}},
        CommandLineCase{{QStringLiteral("/RegServer")}, true, false, {}},
        CommandLineCase{{QStringLiteral("-unregserver")}, true, false, {}},
        CommandLineCase{{QStringLiteral("show.dat"), QStringLiteral("/REGSERVER")}, true, false, {}},
        CommandLineCase{{QStringLiteral("/home/me/RegServer.dat")},
                        false,
                        false,
                        QStringLiteral("/home/me/RegServer.dat")},
        CommandLineCase{
            {QStringLiteral("--demo"), QStringLiteral("a.dat")}, false, true, QStringLiteral("a.dat")}));

class DocumentTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
};

TEST_F(DocumentTest, ABadFileLeavesTheDefaultsAndSaysWhy) {
    const QString path = Dir.filePath(QStringLiteral("broken.dat"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a program file");
    }
    CCorvanDoc doc;
    // The image is copied first, so both the bad file and the missing one can be shown to change
    // nothing.
    const ImageStored before = doc.Device().Stored();
    const FileResult r = doc.OpenDocument(path);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Error.empty());
    EXPECT_EQ(doc.Device().Stored(), before);
    const QString message = DocumentFailed(path, r.Error);
    EXPECT_TRUE(message.contains(path));
    EXPECT_TRUE(message.contains(QString::fromStdString(r.Error)));

    EXPECT_FALSE(doc.OpenDocument(Dir.filePath(QStringLiteral("missing.dat"))).Ok);
    EXPECT_EQ(doc.Device().Stored(), before);
}

TEST_F(DocumentTest, AGoodFileIsLoadedIntoTheDeviceImage) {
    CAudio_Data image;
    image.Output(2).SetName("Sub");
    image.Output(2).SetGain(310);
    const QString path = Dir.filePath(QStringLiteral("show.dat"));
    // The file is written by the program's own saver, so the test checks that what is saved can be
    // read back.
    ASSERT_TRUE(SaveProgramFile(path.toStdString(), image).Ok);
    CCorvanDoc doc;
    ASSERT_TRUE(doc.OpenDocument(path).Ok);
    EXPECT_EQ(doc.Device().Output(2).Name(), "Sub");
    EXPECT_EQ(doc.Device().Output(2).Gain(), 310);
}

TEST_F(DocumentTest, RecentFilesKeepTheNewestFour) {
    QSettings profile(Dir.filePath(QStringLiteral("profile.ini")), QSettings::IniFormat);
    // Six adds with c.dat twice: the repeat moves to the front without being listed twice, and the
    // oldest, a.dat, falls off the four-entry list.
    for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat", "e.dat", "c.dat"})
        RecentFiles::Add(profile, Dir.filePath(QString::fromLatin1(name)));
    QStringList expected;
    for (const char* name : {"c.dat", "e.dat", "d.dat", "b.dat"})
        expected << Dir.filePath(QString::fromLatin1(name));
    EXPECT_EQ(RecentFiles::List(profile), expected);
}

TEST(MainWindowTest, StartsTitledWithLinksOffAndTheDefaultAddress) {
    GuiTestApp();
    QTemporaryDir work;
    AppState state;
    CCorvanDoc doc;
    CMainFrame frame(state, doc);
    frame.View().InitialUpdate(work.path());
    frame.show();
    // The window must be exposed before its size is compared with the form's.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("QB760 Pc Software 1.5"));
    EXPECT_EQ(frame.size(), frame.View().size()) << "the window fits the form";
    EXPECT_FALSE(state.LinkInputs || state.LinkOut12 || state.LinkOut34);

    QTest::mouseClick(frame.View().findChild<QPushButton*>(QStringLiteral("connectButton")), Qt::LeftButton);
    auto* dlg = frame.View().findChild<CConnectDlg*>(QStringLiteral("connectDialog"));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("ipAddress"))->text(),
              QStringLiteral("10.10.100.254"));
    // The dialog is closed so the test does not leave it open.
    dlg->reject();
}
} // namespace
