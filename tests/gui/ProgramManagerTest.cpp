// The program manager and the preset files in the window, against the
// simulated device over real links; file dialogs answered by the test.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "AppState.h"
#include "Command.h"
#include "ConnectDlg.h"
#include "CorvanDoc.h"
#include "CorvanView.h"
#include "FrameBuilders.h"
#include "GuiRig.h"
#include "NameEdit.h"
#include "ProgramDlg.h"
#include "SimDevice.h"
#include "SimServer.h"
#include "SuccesUpDownDlg.h"

namespace {

// Answers the file dialogs with the paths a test lines up; an empty answer
// is a cancelled dialog.
class ScriptedChooser final : public FileChooser {
public:
    // Consumed front first: each chooser call takes one answer.
    std::deque<QString> Answers;
    // One entry per chooser call, in order, built from the direction, PresetPattern(kind) and the
    // folder.
    std::vector<QString> Asked; // "store *.dat in FOLDER", ...

    QString ChooseStore(QWidget*, const QString& folder, PresetKind kind) override {
        return Next("store", folder, kind);
    }
    QString ChooseRecall(QWidget*, const QString& folder, PresetKind kind) override {
        return Next("recall", folder, kind);
    }

private:
    QString Next(const char* what, const QString& folder, PresetKind kind) {
        Asked.push_back(QString::fromLatin1(what) + " " + PresetPattern(kind) + " in " + folder);
        // Running out of answers returns an empty string, the same as a cancelled dialog.
        if (Answers.empty())
            return {};
        QString a = Answers.front();
        Answers.pop_front();
        return a;
    }
};

// Tcp connects through the network group and Pty through the Com group, over the server's
// pseudo-terminal (LoopbackSim(true)).
enum class Way { Tcp, Pty };

class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override { Start(Way::Tcp, false); }

    // The server must be running before the view is built, because the view's driver talks to it.
    // The device names are set on the simulator, so they reach the view only when it synchronises.
    // The chooser and the port source must be in place before InitialUpdate. The only port offered
    // is the server's pty, so the Com group finds it.
    void Start(Way way, bool connect) {
        ASSERT_TRUE(Work.isValid());
        Server = std::make_unique<CSimServer>(Device, LoopbackSim(way == Way::Pty));
        QString error;
        ASSERT_TRUE(Server->Start(error)) << qPrintable(error);
        Device.SetName(0, "Speech");
        Device.SetName(2, "Band");
        View = std::make_unique<CCorvanView>(State, Doc, LoopbackDriver(*Server));
        auto chooser = std::make_unique<ScriptedChooser>();
        Files = chooser.get();
        View->SetFileChooser(std::move(chooser));
        const QString pty = Server->PtyPath();
        View->SetPortSource(
            [pty] { return std::vector<SerialPortEntry>{MakeSerialPortEntry(pty, pty, true, {})}; });
        View->InitialUpdate(Work.path());
        View->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(View.get()));
        if (connect)
            Connect(way);
    }

    // Closes any dialogs a test left open so that they do not carry into the next test.
    void TearDown() override { CloseDialogs(); }

    // UnConnect, then OK in the NetWork or the Com group; synchronised once
    // the names are in; the upload notice closed as a user does.
    void Connect(Way way) {
        // The network group connects to this loopback address.
        State.DeviceAddress = "127.0.0.1";
        ASSERT_NO_FATAL_FAILURE(
            ChooseConnection(*View, way == Way::Tcp ? QStringLiteral("networkOk") : QStringLiteral("comOk")));
        // Program 3's name, "Band", is only on the simulated device, so seeing it in the view
        // shows the names were read over the link.
        QTRY_VERIFY_WITH_TIMEOUT(View->GetSession().IsOpen() && View->DeviceNames()[2] == "Band", 20000);
        CSuccesUpDownDlg& notice = View->NoticeWindow();
        QTRY_VERIFY_WITH_TIMEOUT(notice.isVisible(), 10000);
        Click(notice.findChild<QPushButton*>(QStringLiteral("noticeOk")));
        // The notice follows the sending of the last recall request; its
        // reply, which fills the strips, may still be on its way.
        QTRY_VERIFY_WITH_TIMEOUT(View->GetSession().Settled(), 10000);
    }

    // Looks up a child of the main view by object name.
    template <typename T> T* Find(const QString& name) { return In<T>(View.get(), name); }

    // Returns null after recording a failure if the Program button opened no manager, so callers
    // must ASSERT_NE.
    CProgramDlg* OpenManager() {
        Click(Find<QPushButton>(QStringLiteral("programButton")));
        CProgramDlg* dlg = View->ProgramManager();
        EXPECT_NE(dlg, nullptr);
        return dlg;
    }
    // Runs a PC action; the manager ends with OK whatever came of it.
    void PcAction(const QString& button) {
        CProgramDlg* dlg = OpenManager();
        ASSERT_NE(dlg, nullptr);
        Click(In<QRadioButton>(dlg, button));
        // The dialog may delete itself on OK, so a QPointer lets the check accept it being gone or
        // hidden.
        QPointer<CProgramDlg> watch(dlg);
        Click(In<QPushButton>(dlg, QStringLiteral("pcOk")));
        EXPECT_TRUE(!watch || !watch->isVisible());
        EXPECT_EQ(View->ProgramManager(), nullptr);
    }
    // Clicks the row's Name column to select it, replaces the whole name, then stores with
    // deviceOk.
    void StoreToDevice(CProgramDlg* dlg, int row, const QString& name) {
        QTableWidget* list = In<QTableWidget>(dlg, QStringLiteral("programList"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row, 1)).center());
        CNameEdit* edit = In<CNameEdit>(dlg, QStringLiteral("programNameEdit"));
        edit->selectAll();
        QTest::keyClicks(edit, name);
        Click(In<QPushButton>(dlg, QStringLiteral("deviceOk")));
    }
    // Every preset file lives in the MusicFile folder under Work, the folder the choosers are
    // asked about.
    QString Path(const char* name) const { return Work.filePath(QStringLiteral("MusicFile/") + name); }
    std::string NativePath(const char* name) const { return Path(name).toStdString(); }
    // Waits until the simulated device holds `image` as `program`, name and all.
    void ExpectDeviceHolds(int program, const CAudio_Data& image) {
        // Waits on the name and the two gains the tests change, then checks each channel gain once
        // the program has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(Device.Name(program) == image.ProgramName() &&
                                     Device.Program(program).Output(3).Gain() == image.Output(3).Gain() &&
                                     Device.Program(program).Input(1).Gain() == image.Input(1).Gain(),
                                 20000);
        for (int c = 0; c < CAudio_Data::ChannelCount; ++c)
            EXPECT_EQ(Device.Program(program).Channel(c).Gain(), image.Channel(c).Gain()) << "channel " << c;
    }

    // Members are destroyed in reverse order, so the view goes before the server and device it
    // uses, and App is created before any widget.
    QApplication& App = GuiTestApp();
    QTemporaryDir Work;
    AppState State;
    CCorvanDoc Doc;
    CSimDevice Device;
    std::unique_ptr<CSimServer> Server;
    std::unique_ptr<CCorvanView> View;
    // Non-owning: the view owns the chooser this points into.
    ScriptedChooser* Files = nullptr;
};

TEST_F(ManagerFixture, ShowsTheSixProgramsAndFollowsTheSelectedRow) {
    // No link is needed here: the names are set straight in the view, and row 0 ("Speech") starts
    // selected.
    View->SetDeviceName(0, "Speech");
    View->SetDeviceName(2, "Band");
    CProgramDlg* dlg = OpenManager();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("ProgramDlg"));
    QTableWidget* list = In<QTableWidget>(dlg, QStringLiteral("programList"));
    ASSERT_EQ(list->rowCount(), 6);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("Program"));
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("Name"));
    EXPECT_EQ(list->columnWidth(0), 70);
    EXPECT_EQ(list->columnWidth(1), 195);
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(247, 247, 255));
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(list->item(5, 0)->text(), QStringLiteral("6"));
    EXPECT_EQ(list->item(2, 1)->text(), QStringLiteral("Band"));
    EXPECT_EQ(In<QLabel>(dlg, QStringLiteral("programNumber"))->text(), QStringLiteral("1"));
    EXPECT_EQ(In<CNameEdit>(dlg, QStringLiteral("programNameEdit"))->text(), QStringLiteral("Speech"));
    EXPECT_TRUE(In<QRadioButton>(dlg, QStringLiteral("storeToDevice"))->isChecked());
    EXPECT_TRUE(In<QRadioButton>(dlg, QStringLiteral("pcStoreAll"))->isChecked());

    // Selecting by the Program column moves the number label and the name edit too.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2, 0)).center());
    EXPECT_EQ(dlg->SelectedRow(), 2);
    EXPECT_EQ(In<QLabel>(dlg, QStringLiteral("programNumber"))->text(), QStringLiteral("3"));
    EXPECT_EQ(In<CNameEdit>(dlg, QStringLiteral("programNameEdit"))->text(), QStringLiteral("Band"));
    EXPECT_EQ(In<CNameEdit>(dlg, QStringLiteral("programNameEdit"))->maxLength(), 8);

    dlg->close();
    EXPECT_EQ(View->ProgramManager(), nullptr) << "closing the window ends it";
}

// The arrow keys move the list's current row; the number, the name and the
// program stored follow it, as they follow a click.
TEST_F(ManagerFixture, TheRowChosenWithTheKeysIsTheOneStored) {
    // Needs a link because the store here must reach the device.
    Connect(Way::Tcp);
    CProgramDlg* dlg = OpenManager();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    QTableWidget* list = In<QTableWidget>(dlg, QStringLiteral("programList"));
    CNameEdit* edit = In<CNameEdit>(dlg, QStringLiteral("programNameEdit"));
    // The window must be active and the list focused for the two Down keys to move from row 0 to
    // row 2.
    QApplication::setActiveWindow(dlg);
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dlg->windowHandle(), Qt::Key_Down);
    QTest::keyClick(dlg->windowHandle(), Qt::Key_Down);
    ASSERT_EQ(list->currentRow(), 2);
    EXPECT_EQ(dlg->SelectedRow(), 2);
    EXPECT_EQ(In<QLabel>(dlg, QStringLiteral("programNumber"))->text(), QStringLiteral("3"));
    EXPECT_EQ(edit->text(), QStringLiteral("Band"));
    EXPECT_TRUE(list->hasFocus()) << "the keys stay with the list";
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Third"));
    // Only the selected row is renamed; program 1 keeps "Speech" both in the view and on the
    // device.
    Click(In<QPushButton>(dlg, QStringLiteral("deviceOk")));
    EXPECT_EQ(View->DeviceNames()[2], "Third");
    EXPECT_EQ(View->DeviceNames()[0], "Speech");
    QTRY_COMPARE_WITH_TIMEOUT(Device.Name(2), std::string("Third"), 20000);
    EXPECT_EQ(Device.Name(0), "Speech");
}

TEST_F(ManagerFixture, StoringToTheDeviceWithoutALinkNamesTheLinkKindAndStaysOpen) {
    const struct {
        bool Usb, Serial;
        const char* Text;
    } cases[] = {{true, false, "Please to Open USB"},
                 {false, true, "Please to Open COM-Port"},
                 {false, false, "Please to Open Link"}};
    // With no link, the message names the link kind from the two State flags, and the manager
    // stays open for another try.
    for (const auto& c : cases) {
        State.LinkIsUsb = c.Usb;
        State.LinkIsSerial = c.Serial;
        CProgramDlg* dlg = OpenManager();
        ASSERT_NE(dlg, nullptr);
        Click(In<QPushButton>(dlg, QStringLiteral("deviceOk")));
        QTRY_COMPARE(OpenBoxes(QStringLiteral("message")).size(), std::size_t{1});
        EXPECT_EQ(OpenBoxes(QStringLiteral("message"))[0]->text(), QString::fromLatin1(c.Text));
        EXPECT_TRUE(dlg->isVisible());
        OpenBoxes(QStringLiteral("message"))[0]->close();
        dlg->close();
    }
}

TEST_F(ManagerFixture, ANameOfSpacesIsEmptyAndNothingIsSent) {
    Connect(Way::Tcp);
    CProgramDlg* dlg = OpenManager();
    ASSERT_NE(dlg, nullptr);
    // Taken before the store so that any frame queued by the store would show up; one extra is
    // allowed for a status poll.
    const int queued = View->GetSession().Command().Queue().Count();
    StoreToDevice(dlg, 1, QStringLiteral("   "));
    QTRY_COMPARE(OpenBoxes(QStringLiteral("message")).size(), std::size_t{1});
    EXPECT_EQ(OpenBoxes(QStringLiteral("message"))[0]->text(), QStringLiteral("Program Name is not empty"));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_LE(View->GetSession().Command().Queue().Count(), queued + 1) << "a status poll at most";
    OpenBoxes(QStringLiteral("message"))[0]->close();
    dlg->close();
}

TEST_F(ManagerFixture, StoringAsProgramThreeRenamesItAndTheDeviceHoldsIt) {
    Connect(Way::Tcp);
    Doc.Device().Output(3).SetGain(123);
    Doc.Device().Input(1).SetGain(456);
    Doc.Device().ClearAllMarks(); // only the store may carry them
    CProgramDlg* dlg = OpenManager();
    ASSERT_NE(dlg, nullptr);
    // The two leading spaces are trimmed before the name is used.
    StoreToDevice(dlg, 2, QStringLiteral("  Third"));
    EXPECT_EQ(View->ProgramManager(), nullptr);
    EXPECT_EQ(View->DeviceNames()[2], "Third") << "leading spaces removed";
    EXPECT_EQ(View->GetSession().DeviceNames()[2], "Third");
    EXPECT_EQ(Doc.Device().ProgramName(), "Third");
    ExpectDeviceHolds(2, Doc.Device());
    EXPECT_TRUE(View->GetSession().IsOpen()) << "the Program button's store keeps the link";
}

// Verify reads the stored program back; the download notice says what the
// device holds, against a device that stores faithfully and one that
// corrupts a byte of every store.
class VerifyStore : public ManagerFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(VerifyStore, TheNoticeSaysWhetherTheDeviceHoldsWhatWasStored) {
    const bool corrupt = GetParam();
    // Removing the saved setting makes the checkbox start unticked whatever an earlier run left
    // behind.
    QSettings().remove(CProgramDlg::VerifySetting());
    Connect(Way::Tcp);
    // Turned on only after connecting and before the store.
    Device.SetCorruptStore(corrupt);
    Doc.Device().Output(3).SetGain(123);
    Doc.Device().ClearAllMarks();
    CProgramDlg* dlg = OpenManager();
    ASSERT_NE(dlg, nullptr);
    QCheckBox* verify = In<QCheckBox>(dlg, QStringLiteral("verifyStore"));
    EXPECT_FALSE(verify->isChecked()) << "off until the user asks";
    Click(verify);
    EXPECT_TRUE(QSettings().value(CProgramDlg::VerifySetting()).toBool()) << "remembered at once";
    StoreToDevice(dlg, 4, QStringLiteral("Checked"));

    CSuccesUpDownDlg& notice = View->NoticeWindow();
    // Waits for both the notice and the end of the read-back, since the detail is filled by the
    // read-back.
    QTRY_VERIFY_WITH_TIMEOUT(notice.isVisible() && !View->VerifyPending(), 20000);
    EXPECT_EQ(notice.Kind(), NoticeKind::Download);
    EXPECT_EQ(notice.Message(), QStringLiteral("Down  File Successful"));
    // Row 4 is reported as program 5. The corrupting device yields one differing field, with the
    // sent and read values.
    if (corrupt)
        EXPECT_EQ(notice.Detail(),
                  QStringLiteral("Program 5 on the device differs from what was stored (1 field):\n"
                                 "Out1 delay: sent 0, read 1"));
    else
        EXPECT_EQ(notice.Detail(),
                  QStringLiteral("Verified: program 5 on the device holds what was stored."));
    EXPECT_TRUE(notice.findChild<QLabel*>(QStringLiteral("noticeDetail"))->isVisible());
    EXPECT_TRUE(OpenBoxes(QStringLiteral("message")).empty()) << "the result is in the notice only";
    Click(notice.findChild<QPushButton*>(QStringLiteral("noticeOk")));

    // The next manager opens with Verify still on; a plain store after
    // unticking it shows the notice without a detail.
    dlg = OpenManager();
    ASSERT_NE(dlg, nullptr);
    verify = In<QCheckBox>(dlg, QStringLiteral("verifyStore"));
    EXPECT_TRUE(verify->isChecked());
    Click(verify);
    // With Verify off the store shows the notice with an empty, hidden detail, and no read-back is
    // pending.
    StoreToDevice(dlg, 4, QStringLiteral("Plain"));
    QTRY_VERIFY_WITH_TIMEOUT(notice.isVisible(), 20000);
    EXPECT_EQ(notice.Detail(), QString());
    EXPECT_FALSE(notice.findChild<QLabel*>(QStringLiteral("noticeDetail"))->isVisible());
    EXPECT_FALSE(View->VerifyPending());
}

// Names the two instances after the device kind rather than after the bool.
INSTANTIATE_TEST_SUITE_P(Devices, VerifyStore, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? "Corrupting" : "Faithful";
                         });

TEST_F(ManagerFixture, StoreAllReadsTheDeviceIntoAProgramSetFile) {
    // Set on the simulated device before connecting, so the file can only have the value if Store
    // All reads the device.
    Device.Program(4).Output(0).SetGain(222);
    Connect(Way::Tcp);
    // The answer has no extension; the file is written as all.dia. The write is waited for because
    // the programs are read over the link first.
    Files->Answers = {Path("all")};
    PcAction(QStringLiteral("pcStoreAll"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(Path("all.dia")), 30000);
    ProgramImages read;
    ASSERT_TRUE(LoadProgramSetFile(NativePath("all.dia"), read).Ok);
    EXPECT_EQ(read[4].Output(0).Gain(), 222);
    EXPECT_EQ(read[2].ProgramName(), "Band");
    ASSERT_EQ(Files->Asked.size(), 1u);
    // Store All asks once, for a *.dia file in the MusicFile folder, and leaves the link open.
    EXPECT_EQ(Files->Asked[0], "store *.dia in " + Work.filePath(QStringLiteral("MusicFile")));
    EXPECT_TRUE(View->GetSession().IsOpen());
}

TEST_F(ManagerFixture, RecallAllSendsTheSetAndRefreshesStripsAndNames) {
    ProgramImages set;
    // Every program gets its own name and gains so that each can be told apart on the device.
    for (int p = 0; p < ProgramCount; ++p) {
        set[static_cast<std::size_t>(p)].SetProgramName("File" + std::to_string(p + 1));
        set[static_cast<std::size_t>(p)].Output(3).SetGain(300 + p);
        set[static_cast<std::size_t>(p)].Input(1).SetGain(310 + p);
    }
    // Output index 1 is shown in the name_Out2 strip. Program 0's Output(3) gain of 300 shows that
    // program 1 became the program in use.
    set[0].Output(1).SetName("FromFile");
    ASSERT_TRUE(SaveProgramSetFile(NativePath("set.dia"), set).Ok);
    Connect(Way::Tcp);
    Files->Answers = {Path("set.dia")};
    PcAction(QStringLiteral("pcRecallAll"));
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("name_Out2"))->text(), QStringLiteral("FromFile"));
    EXPECT_EQ(Doc.Device().Output(3).Gain(), 300);
    EXPECT_EQ(View->DeviceNames()[4], "File5");
    for (int p = 0; p < ProgramCount; ++p)
        ExpectDeviceHolds(p, set[static_cast<std::size_t>(p)]);
}

TEST_F(ManagerFixture, StoreProgramWritesTheImageUnderTheNameOfTheProgramInUse) {
    Connect(Way::Tcp);
    // The file takes the name of the program in use, "Speech", which came from the device on
    // connecting. The answer "mine" is written as mine.dat.
    Doc.Device().Output(2).SetGain(250);
    Files->Answers = {Path("mine")};
    PcAction(QStringLiteral("pcStoreProgram"));
    CAudio_Data read;
    ASSERT_TRUE(LoadProgramFile(NativePath("mine.dat"), read).Ok);
    EXPECT_EQ(read.ProgramName(), "Speech");
    EXPECT_EQ(read.Output(2).Gain(), 250);
    EXPECT_EQ(Files->Asked[0], "store *.dat in " + Work.filePath(QStringLiteral("MusicFile")));
}

TEST_F(ManagerFixture, RecallProgramLoadsTheFileAndStoresItAsTheProgramInUse) {
    CAudio_Data image;
    image.SetProgramName("Loaded");
    image.Output(3).SetGain(321);
    image.Input(1).SetGain(432);
    image.Output(0).SetName("Left");
    // Written before connecting; after the recall the image is the program in use and is stored as
    // program 1 (index 0) on the device.
    ASSERT_TRUE(SaveProgramFile(NativePath("one.dat"), image).Ok);
    Connect(Way::Tcp);
    Files->Answers = {Path("one.dat")};
    PcAction(QStringLiteral("pcRecallProgram"));
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("name_Out1"))->text(), QStringLiteral("Left"));
    EXPECT_EQ(Find<QLineEdit>(QStringLiteral("programName"))->text(), QStringLiteral("Loaded"));
    EXPECT_EQ(View->DeviceNames()[0], "Loaded");
    ExpectDeviceHolds(0, Doc.Device());
    EXPECT_EQ(Device.Program(0).Output(0).Name(), "Left");
}

// Whatever is wrong with the file or its name, the strips and every image
// stay as they were and the message says so.
TEST_F(ManagerFixture, ABadFileLeavesStripsAndImagesUnchanged) {
    CAudio_Data good;
    good.Output(0).SetName("Good");
    ASSERT_TRUE(SaveProgramFile(NativePath("good.dat"), good).Ok);
    ASSERT_TRUE(QFile::copy(Path("good.dat"), Path("upper.DAT")));
    {
        QFile cut(Path("cut.dia"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(QByteArray(3000, '\x01'));
    }
    // A FIFO, not a regular file, with a name that passes the extension check.
    ASSERT_EQ(::mkfifo(NativePath("pipe.dat").c_str(), 0600), 0);
    const struct {
        const char* Action;
        const char* File;
        const char* Text;
    } cases[] = {
        {"pcRecallProgram", "upper.DAT", "Read MusicFile  Error"},
        {"pcRecallAll", "good.dat", "Read MusicFile  Error"},
        {"pcRecallProgram", "missing.dat", "MusicFile read Error"},
        {"pcRecallProgram", "pipe.dat", "MusicFile read Error"},
        {"pcRecallAll", "cut.dia", "MusicFile read Error"},
    };
    // Refreshing the strips before the snapshots means the strip text is checked unchanged along
    // with the images.
    Doc.Device().Output(1).SetName("Kept");
    View->RefreshStrips();
    const ImageStored device = Doc.Device().Stored();
    const ImageStored program3 = Doc.Programs()[3].Stored();
    for (const auto& c : cases) {
        Files->Answers = {Path(c.File)};
        PcAction(QString::fromLatin1(c.Action));
        QTRY_COMPARE(OpenBoxes(QStringLiteral("message")).size(), std::size_t{1});
        EXPECT_EQ(OpenBoxes(QStringLiteral("message"))[0]->text(), QString::fromLatin1(c.Text)) << c.File;
        OpenBoxes(QStringLiteral("message"))[0]->close();
        EXPECT_EQ(Doc.Device().Stored(), device) << c.File;
        EXPECT_EQ(Doc.Programs()[3].Stored(), program3) << c.File;
        EXPECT_EQ(Find<QLineEdit>(QStringLiteral("name_Out2"))->text(), QStringLiteral("Kept")) << c.File;
    }
}

// No link is opened here: storing and recalling on the PC need none.
TEST_F(ManagerFixture, AReadOnlyFileIsNotReplacedAndACancelChangesNothing) {
    CAudio_Data old;
    ASSERT_TRUE(SaveProgramFile(NativePath("locked.dat"), old).Ok);
    // The file is made owner-read-only, so the store fails with a write error and the old contents
    // are still there to be read back.
    ASSERT_TRUE(QFile::setPermissions(Path("locked.dat"), QFile::ReadOwner));
    Doc.Device().Output(0).SetGain(99);
    Files->Answers = {Path("locked.dat")};
    PcAction(QStringLiteral("pcStoreProgram"));
    QTRY_COMPARE(OpenBoxes(QStringLiteral("message")).size(), std::size_t{1});
    EXPECT_EQ(OpenBoxes(QStringLiteral("message"))[0]->text(), QStringLiteral("MusicFile Write Error"));
    OpenBoxes(QStringLiteral("message"))[0]->close();
    CAudio_Data read;
    ASSERT_TRUE(LoadProgramFile(NativePath("locked.dat"), read).Ok);
    EXPECT_EQ(read.Stored(), old.Stored());

    const ImageStored before = Doc.Device().Stored();
    // An empty answer is a cancel: no message appears and the image does not change.
    Files->Answers = {QString()};
    PcAction(QStringLiteral("pcRecallAll"));
    EXPECT_TRUE(OpenBoxes(QStringLiteral("message")).empty());
    EXPECT_EQ(Doc.Device().Stored(), before);
}

// Disconnect, OK to the question, store in the manager: the link stays open
// until the store's last frame has reached the device, then closes.
class DisconnectFlow : public ManagerFixture, public ::testing::WithParamInterface<Way> {
protected:
    // Starts already connected, over the way given by the parameter.
    void SetUp() override { Start(GetParam(), true); }

    // Clicking Connect while linked asks one saveQuestion; its OK opens the manager. Returns null,
    // after a failure, if no question appeared.
    CProgramDlg* Disconnect() {
        Click(Find<QPushButton>(QStringLiteral("connectButton")));
        const auto boxes = OpenBoxes(QStringLiteral("saveQuestion"));
        EXPECT_EQ(boxes.size(), 1u);
        if (boxes.empty())
            return nullptr;
        Click(boxes[0]->button(QMessageBox::Ok));
        return View->ProgramManager();
    }
};

TEST_P(DisconnectFlow, StoreClosesTheLinkAfterTheLastFrameHasReachedTheDevice) {
    Doc.Device().Output(3).SetGain(111);
    Doc.Device().Input(1).SetGain(222);
    Doc.Device().ClearAllMarks();
    CProgramDlg* dlg = Disconnect();
    ASSERT_NE(dlg, nullptr);
    StoreToDevice(dlg, 2, QStringLiteral("Last"));
    // Checked straight after the click: the store's frames are still going out.
    EXPECT_TRUE(View->GetSession().IsOpen()) << "not before the store has gone";
    QTRY_VERIFY_WITH_TIMEOUT(!View->GetSession().IsOpen(), 30000);
    EXPECT_EQ(Find<QPushButton>(QStringLiteral("connectButton"))->text(), QStringLiteral("UnConnect"));
    ExpectDeviceHolds(2, Doc.Device());
    // The last frame the device received is the input store frame for this image as program index
    // 2.
    EXPECT_EQ(Device.ReceivedFrames().back(), BuildInputStoreFrame(Doc.Device(), 2, 1));
    EXPECT_TRUE(OpenBoxes(QStringLiteral("message")).empty());
}

// With Verify ticked, the program is read back before the link closes, and
// the notice says what the device holds.
TEST_P(DisconnectFlow, AVerifiedStoreIsReadBackBeforeTheLinkCloses) {
    // Set before the manager opens so the checkbox starts ticked. It is removed afterwards so
    // later tests start with Verify off.
    QSettings().setValue(CProgramDlg::VerifySetting(), true);
    Doc.Device().Output(3).SetGain(111);
    Doc.Device().ClearAllMarks();
    CProgramDlg* dlg = Disconnect();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(In<QCheckBox>(dlg, QStringLiteral("verifyStore"))->isChecked());
    StoreToDevice(dlg, 2, QStringLiteral("Last"));
    QTRY_VERIFY_WITH_TIMEOUT(!View->GetSession().IsOpen(), 30000);
    QSettings().remove(CProgramDlg::VerifySetting());
    CSuccesUpDownDlg& notice = View->NoticeWindow();
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(notice.Detail(), QStringLiteral("Verified: program 3 on the device holds what was stored."));
    EXPECT_TRUE(OpenBoxes(QStringLiteral("message")).empty());
    ExpectDeviceHolds(2, Doc.Device());
}

// A PC store closes the link at once and leaves CloseAfterStore cleared.
TEST_P(DisconnectFlow, AFileSavedOnThePcClosesTheLinkAsAsked) {
    CProgramDlg* dlg = Disconnect();
    ASSERT_NE(dlg, nullptr);
    Files->Answers = {Path("kept")};
    Click(In<QRadioButton>(dlg, QStringLiteral("pcStoreProgram")));
    Click(In<QPushButton>(dlg, QStringLiteral("pcOk")));
    EXPECT_FALSE(View->GetSession().IsOpen());
    EXPECT_FALSE(State.CloseAfterStore);
    EXPECT_TRUE(QFileInfo::exists(Path("kept.dat")));
}

TEST_P(DisconnectFlow, AClosedManagerClosesTheLinkWithoutSending) {
    CProgramDlg* dlg = Disconnect();
    ASSERT_NE(dlg, nullptr);
    int sent = 0;
    // Counts sent frames whose byte 3 is not TypeStatus, so status polls are ignored.
    View->Driver().SetTrace([&sent](bool isSent, std::span<const std::uint8_t> f) {
        sent += isSent && f[3] != TypeStatus ? 1 : 0;
    });
    dlg->close();
    EXPECT_FALSE(View->GetSession().IsOpen());
    EXPECT_EQ(sent, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, DisconnectFlow, ::testing::Values(Way::Tcp, Way::Pty),
                         [](const ::testing::TestParamInfo<Way>& info) {
                             return std::string(info.param == Way::Tcp ? "Tcp" : "Pty");
                         });

// The device switches programs while the manager is open from its button:
// a store from it is the answer, asked for once (no second question, which
// the link would close under), and the link closes after the store.
TEST_F(ManagerFixture, AProgramChangeWhileTheManagerIsOpenIsAnsweredByItsStore) {
    Connect(Way::Tcp);
    CProgramDlg* dlg = OpenManager();
    ASSERT_NE(dlg, nullptr);
    // The device reports a different program at its next status reply. While the manager is open
    // the session only marks the change pending instead of asking.
    Device.ChangeProgramAtNextStatus(4);
    QTRY_VERIFY_WITH_TIMEOUT(View->GetSession().ProgramChangePending(), 10000);
    EXPECT_TRUE(OpenBoxes(QStringLiteral("saveQuestion")).empty()) << "not over the manager";
    Doc.Device().Input(1).SetGain(77);
    StoreToDevice(dlg, 4, QStringLiteral("Five"));
    EXPECT_TRUE(OpenBoxes(QStringLiteral("saveQuestion")).empty()) << "the store was the answer";
    QTRY_VERIFY_WITH_TIMEOUT(!View->GetSession().IsOpen(), 30000);
    EXPECT_TRUE(OpenBoxes(QStringLiteral("saveQuestion")).empty());
    ExpectDeviceHolds(4, Doc.Device());

    // A manager ended without a store asks, once.
    Connect(Way::Tcp);
    dlg = OpenManager();
    ASSERT_NE(dlg, nullptr);
    Device.ChangeProgramAtNextStatus(1);
    QTRY_VERIFY_WITH_TIMEOUT(View->GetSession().ProgramChangePending(), 10000);
    dlg->close();
    EXPECT_EQ(OpenBoxes(QStringLiteral("saveQuestion")).size(), 1u);
}

TEST_F(ManagerFixture, AProgramChangeAnsweredWithAStoreClosesAfterIt) {
    Connect(Way::Tcp);
    Device.ChangeProgramAtNextStatus(4);
    // With no manager open the change raises the question; its OK opens the manager for the store.
    QTRY_COMPARE_WITH_TIMEOUT(OpenBoxes(QStringLiteral("saveQuestion")).size(), std::size_t{1}, 10000);
    Click(OpenBoxes(QStringLiteral("saveQuestion"))[0]->button(QMessageBox::Ok));
    CProgramDlg* dlg = View->ProgramManager();
    ASSERT_NE(dlg, nullptr);
    Doc.Device().Input(1).SetGain(77);
    StoreToDevice(dlg, 4, QStringLiteral("Five"));
    // Right after the store the link is still open; it closes later, and ProgramChangeClose is
    // cleared.
    EXPECT_TRUE(View->GetSession().IsOpen());
    QTRY_VERIFY_WITH_TIMEOUT(!View->GetSession().IsOpen(), 30000);
    EXPECT_FALSE(State.ProgramChangeClose);
    ExpectDeviceHolds(4, Doc.Device());
}

} // namespace
