#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "CompareModes.h"
#include "ConnectDlg.h"
#include "EditorWindow.h"
#include "FileChooser.h"
#include "Frame.h"
#include "Latin1.h"
#include "ProgramDlg.h"
#include "Session.h"
#include "SessionDriver.h"
#include "SessionHost.h"
#include "StoreCheck.h"

class CCorvanDoc;
class CColourButton;
class CDownUpFileDlg;
class CDynamicLED;
class CFStatic;
class CNameEdit;
class CSLamp;
class CSuccesUpDownDlg;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The main form: device controls, the response graph, a strip per channel,
// the link buttons; and the window side of the connection workflow.
class CCorvanView : public QWidget, public SessionHost {
    Q_OBJECT
public:
    static constexpr int FormWidth = 563; // dialog units
    static constexpr int FormHeight = 309;
    enum InputPage : int { InGain = 0, InEq = 1, InXover = 2, InGate = 3, InDelay = 4 };
    enum OutputPage : int { OutGain = 0, OutDelay = 1, OutXover = 2, OutLimit = 3, OutEq = 4 };

    CCorvanView(AppState& state, CCorvanDoc& doc, DriverSettings driver = {}, QWidget* parent = nullptr);
    ~CCorvanView() override;

    // Runs once, when the frame shows the view: meters, graph, strips, lamp,
    // the "MusicFile" folder in the working directory.
    void InitialUpdate(const QString& workingDirectory);
    void RefreshStrips();
    void CloseEditors();
    // Opens the editor window of the channel's kind on that page.
    void OpenEditor(bool isInput, int channel, int page);
    CInPutDlg* InputEditor() const { return InEditor; }
    COutPutDlg* OutputEditor() const { return OutEditor; }
    // Copies one channel's settings onto another of its kind and sends the
    // target as the copy needs it.
    void CopyChannel(int source, int target, bool isInput);
    // Runs the channel copy dialog (modal).
    void RunChannelCopy();
    // Takes back the last edit, or applies again the last one taken back;
    // the device is sent what changed and every view shows it.
    void Undo();
    void Redo();
    // The box being typed in (a name, a value in an editor) takes its text now.
    void CommitEditing();
    void OnConnectButton();

    Session& GetSession() { return Sess; }
    // Every channel edit of the strips, the editors and the graph goes through here.
    ChannelEditor& Editor() { return Edits; }
    SessionDriver& Driver() { return *LinkDriver; }
    CFStatic& Graph() { return *GraphCtl; }
    const EditRequest& Request() const { return Edit; }
    const std::array<std::string, NameCount>& DeviceNames() const { return Names; }
    const QString& SerialPortName() const { return PortName; }
    QString MusicFolder() const { return MusicDir; }
    CDownUpFileDlg& ProgressWindow() { return *Progress; }
    CSuccesUpDownDlg& NoticeWindow() { return *Notice; }

    // How the Connect dialog finds serial ports (the system's by default).
    void SetPortSource(CConnectDlg::PortSource ports) { Ports = std::move(ports); }
    // How preset files are chosen (file dialogs by default).
    void SetFileChooser(std::unique_ptr<FileChooser> chooser) { Chooser = std::move(chooser); }
    // The "Program" button: the program manager over the form, without waiting.
    void OpenProgramManager();
    // The program manager while it is shown.
    CProgramDlg* ProgramManager() const { return Manager; }
    // A program's name (0..5) or the device's (7), here and in the session.
    void SetDeviceName(int index, const std::string& name);
    // After a store of `stored` as `program` is queued: reads the
    // program back and shows what differs under the download notice (or in
    // a message when no notice is shown).
    void VerifyStore(int program, const CAudio_Data& stored);
    // Stores what a store takes (ImageForStoring) as `program`, and reads it
    // back to verify when asked.
    void StoreProgram(int program, bool verify);
    // The program manager's recall: program 0..5 becomes the one in use on
    // the device and its channels are read into the form.
    void RecallFromDevice(int program);
    bool VerifyPending() const { return PendingVerify.has_value(); }

    // Preset files in "MusicFile"; `over` is the window the file dialog
    // shows over. A failure changes nothing and shows its message.
    bool StoreProgramFile(QWidget* over = nullptr);
    void LoadProgramFile(QWidget* over = nullptr);
    bool StoreProgramSetFile(QWidget* over = nullptr);
    void LoadProgramSetFile(QWidget* over = nullptr);

    // Listening without editing (CorvanViewCompare.cpp). "A/B" and F9: the
    // first press keeps the settings as A and the edits go to B; each
    // further press switches the device to the other side. "End A/B" and
    // Shift+F9 end compare with the live side kept. "EQ bypass" bypasses
    // every band and gives each its own state back when released.
    void PressAb();
    void EndAb();
    void SetEqBypass(bool on);
    const CompareModes& Listening() const { return Modes; }
    // What a store or a file save takes: the settings with each band's own
    // bypass state, whether EQ bypass is on or not.
    CAudio_Data ImageForStoring() const;
    // Runs `store` now, or while EQ bypass is on once the user has agreed,
    // in a question over `over`, to store the bands' own states.
    void ConfirmStoring(QWidget* over, std::function<void()> store);
    static const QString& BypassStoreQuestion();
    // The mark beside the program name: changed since stored.
    static const QString& ChangedMarkTip();

    // Messages of the form itself (not the session's).
    static QString MusicFolderFailed(const QString& directory);

    // SessionHost
    void NamesArrived(const std::array<std::string, NameCount>& names) override;
    void ProgramRecalled(int program) override;
    void ProgramUploaded(int program) override;
    void StoredProgramKnown(int program) override;
    bool SaveProgramSet() override;
    void StatusArrived(const std::array<int, LevelCount>& levels, int currentProgram) override;
    void ClearLevels() override;
    void ProgramChangedAtDevice(int deviceProgram) override;
    void ShowNotice(NoticeKind kind) override;
    void CloseNotice() override;
    void ShowMessage(SessionMessage message, std::string_view text) override;
    void ShowProgress(int lower, int upper) override;
    void SetProgressPos(int pos) override;
    void HideProgress() override;
    void SetLamp(LampColour colour, bool blinking) override;
    void SetConnectCaption(std::string_view caption) override;
    void SetLinkCaption(std::string_view caption) override;
    void ShowProgramLabel(int program) override;
    void LinkClosed() override;

signals:
    // A strip button asked for an editor page.
    void EditorRequested(bool isInput, int channel, int page);

private:
    struct InputStrip {
        CColourButton* Colour = nullptr;
        CNameEdit* Name = nullptr;
        CSLamp* Meter = nullptr;
    };
    struct OutputStrip {
        CColourButton* Colour = nullptr;
        QCheckBox* SourceA = nullptr;
        QCheckBox* SourceB = nullptr;
        QPushButton* Pol = nullptr;
        QPushButton* Mute = nullptr;
        CSLamp* Meter = nullptr;
        CNameEdit* Name = nullptr;
    };

    void BuildForm();
    void BuildInputStrip(int i, int top);
    void BuildOutputStrip(int i, int top);
    QPushButton* Button(const QString& text, const QString& name, const QRect& place);

    void BuildListeningButtons();
    void InstallListeningKeys(QWidget* window);
    void ShowListening();
    void ShowStoredMark();
    void ListeningWrote(const EditStep& step);
    void DropOutputEditor();
    void WatchEditor(EditorWindow* editor);
    void RefreshVisibleEditor();
    void TogglePolarity(int out);
    void ToggleMute(int out);
    void SourceClicked(int out, bool aClicked);
    void ToggleCurve(bool isInput, int i);
    void NameEdited(bool isInput, int i);
    void ModuleEdited();
    void LinkClicked(int pair, bool on);
    void Edited(const EditStep& step);
    void ShowPolarity(int out);
    void ShowSource(int out);
    void SetLampFor(bool linkOpen, bool blinking);
    void ShowLinkLamp();
    bool QueueFrame(FrameBytes frame);

    // Why the program manager is shown: from its button, or to store before
    // the link closes (a disconnect, a program change at the device).
    enum class ManagerFor { Program, Disconnect, ProgramChange };

    void StartLink(CConnectDlg::Choice choice, const QString& port);
    void AskToSave(bool programChange);
    void RunProgramManager(ManagerFor purpose);
    void ProgramManagerEnded(ManagerFor purpose, bool ok);
    void Message(const QString& text, QMessageBox::Icon icon = QMessageBox::Warning,
                 const QString& detail = QString());
    void FileReadFailed(const FileResult& r);
    void ShowVerifyResult(const QString& text, bool verified);
    QString ChooseFile(QWidget* over, PresetKind kind, bool store);

    AppState& State;
    CCorvanDoc& Doc;
    Session Sess;
    ChannelEditor Edits;
    std::unique_ptr<SessionDriver> LinkDriver;
    std::array<std::string, NameCount> Names{};
    EditRequest Edit;
    QString PortName;
    QString MusicDir;
    CConnectDlg::PortSource Ports;
    std::unique_ptr<FileChooser> Chooser;
    QPointer<CProgramDlg> Manager;
    QPointer<QMessageBox> SaveQuestion;
    std::optional<StoredProgramBytes> PendingVerify;
    CompareModes Modes;
    int ShownProgram = 0; // the program whose name the form shows

    CDynamicLED* Lamp = nullptr;
    QPushButton* ConnectButton = nullptr;
    QPushButton* UnlinkButton = nullptr;
    CNameEdit* ModuleName = nullptr;
    QLabel* ProgramLabel = nullptr;
    QLineEdit* ProgramName = nullptr;
    QPushButton* AbButton = nullptr;
    QPushButton* EndAbButton = nullptr;
    QPushButton* BypassButton = nullptr;
    CFStatic* GraphCtl = nullptr;
    std::array<InputStrip, 2> Inputs;
    std::array<OutputStrip, 4> Outputs;
    std::array<QPushButton*, 3> LinkButtons{};
    QPointer<CInPutDlg> InEditor;
    QPointer<COutPutDlg> OutEditor;
    CDownUpFileDlg* Progress = nullptr;
    CSuccesUpDownDlg* Notice = nullptr;
};
