// The window side of the connection workflow: the connect button, the
// questions and messages, and what the session's news does to the form.
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "Command.h"
#include "CorvanDoc.h"
#include "CorvanView.h"
#include "DownUpFileDlg.h"
#include "DynamicLED.h"
#include "FStatic.h"
#include "NameEdit.h"
#include "ProgramDlg.h"
#include "SLamp.h"
#include "SuccesUpDownDlg.h"

namespace {
constexpr int LampBlinkMs = 600;
const QString Caption = QStringLiteral("QB760");
} // namespace

void CCorvanView::OnConnectButton() {
    if (Sess.IsOpen()) {
        AskToSave(false);
        return;
    }
    if (LinkDriver->IsOpening())
        return;
    CloseEditors();
    auto* dlg = new CConnectDlg(State, PortName, Ports, this);
    dlg->setObjectName(QStringLiteral("connectDialog"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(dlg, &QDialog::finished, this, [this, dlg](int result) {
        if (result == QDialog::Accepted)
            StartLink(dlg->Chosen(), dlg->PortName());
    });
    dlg->open();
}

void CCorvanView::StartLink(CConnectDlg::Choice choice, const QString& port) {
    switch (choice) {
    case CConnectDlg::Choice::Usb:
        LinkDriver->OpenUsb(MakeDefaultHidAccess());
        break;
    case CConnectDlg::Choice::Serial:
        PortName = port;
        LinkDriver->OpenSerial(port);
        break;
    case CConnectDlg::Choice::Network:
        LinkDriver->OpenNetwork(QString::fromStdString(State.DeviceAddress));
        break;
    case CConnectDlg::Choice::None:
        break;
    }
}

// On disconnect and when the device has switched programs. OK opens the
// program manager to store first; the link closes after that store.
void CCorvanView::AskToSave(bool programChange) {
    auto* box = new QMessageBox(QMessageBox::Question, Caption, Latin1(SessionText::SaveQuestion),
                                QMessageBox::Ok | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("saveQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    SaveQuestion = box;
    connect(box, &QMessageBox::finished, this, [this, box, programChange](int) {
        SaveQuestion.clear();
        // A time-out may have closed the link while the question was open:
        // nothing is left to store or close, and no flag may outlive it.
        if (!Sess.IsOpen())
            return;
        if (box->clickedButton() == box->button(QMessageBox::Ok))
            RunProgramManager(programChange ? ManagerFor::ProgramChange : ManagerFor::Disconnect);
        else
            Sess.CloseOpenLink();
    });
    box->open();
}

void CCorvanView::OpenProgramManager() {
    RunProgramManager(ManagerFor::Program);
}

void CCorvanView::RunProgramManager(ManagerFor purpose) {
    if (Manager)
        return;
    CloseEditors();
    auto* dlg = new CProgramDlg(Doc.Device(), *this, this);
    dlg->setObjectName(QStringLiteral("programDlg"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    Manager = dlg;
    connect(dlg, &QDialog::finished, this, [this, purpose](int result) {
        Manager.clear(); // the dialog itself goes later
        ProgramManagerEnded(purpose, result == QDialog::Accepted);
    });
    dlg->open();
}

// OK means the user queued a store or worked with files; the session closes
// the link after a queued store, or at once when nothing queued will end in
// a close. Any other end closes it now.
void CCorvanView::ProgramManagerEnded(ManagerFor purpose, bool ok) {
    if (!Sess.IsOpen())
        return;
    if (purpose == ManagerFor::Program) {
        // The device switched programs while the manager was open. A store
        // (or a read) queued from it is the answer: the link closes after
        // it. Otherwise ask now, once.
        if (Sess.ProgramChangePending() && !Sess.ClosingTransferQueued())
            AskToSave(true);
        return;
    }
    if (ok)
        Sess.CloseAfterStore();
    else
        Sess.CloseOpenLink();
}

void CCorvanView::Message(const QString& text, QMessageBox::Icon icon, const QString& detail) {
    auto* box = new QMessageBox(icon, Caption, text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("message"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!detail.isEmpty())
        box->setInformativeText(detail);
    box->open();
}

void CCorvanView::NamesArrived(const std::array<std::string, NameCount>& names) {
    Names = names;
    ModuleName->setText(Latin1(Names[DeviceNameIndex]));
}

void CCorvanView::ProgramRecalled(int) {
    ShowProgramLabel(State.CurrentProgram);
    RefreshStrips();
    GraphCtl->Redraw();
}

void CCorvanView::VerifyStore(int program) {
    if (!Sess.IsOpen())
        return;
    PendingVerify = StoreBytes(Sess.DeviceImage(), program);
    Sess.ReadProgram(program);
}

void CCorvanView::ProgramUploaded(int program) {
    if (!PendingVerify || PendingVerify->Program != program)
        return;
    const std::vector<StoreDifference> differences =
        CompareStoredProgram(*PendingVerify, Sess.Command().Decoder());
    PendingVerify.reset();
    const QString number = QString::number(program + 1);
    if (differences.empty()) {
        ShowVerifyResult(
            QStringLiteral("Verified: program %1 on the device holds what was stored.").arg(number), true);
        return;
    }
    // A corrupt store usually differs in a field or two; a store that never
    // arrived differs everywhere, and the first lines say enough.
    constexpr std::size_t Shown = 8;
    QString text = QStringLiteral("Program %1 on the device differs from what was stored (%2 %3):")
                       .arg(number)
                       .arg(differences.size())
                       .arg(differences.size() == 1 ? QStringLiteral("field") : QStringLiteral("fields"));
    for (std::size_t i = 0; i < std::min(differences.size(), Shown); ++i)
        text += QLatin1Char('\n') + Latin1(DifferenceLine(differences[i]));
    if (differences.size() > Shown)
        text += QStringLiteral("\n... and %1 more").arg(differences.size() - Shown);
    ShowVerifyResult(text, false);
}

// Under the download notice when it is shown, else on its own.
void CCorvanView::ShowVerifyResult(const QString& text, bool verified) {
    if (Notice->isVisible() && Notice->Kind() == NoticeKind::Download) {
        Notice->SetDetail(text);
        return;
    }
    Message(text, verified ? QMessageBox::Information : QMessageBox::Warning);
}

bool CCorvanView::SaveProgramSet() {
    return StoreProgramSetFile();
}

void CCorvanView::StatusArrived(const std::array<int, LevelCount>& levels, int) {
    for (int i = 0; i < LevelCount; ++i) {
        CSLamp* meter = i < 2 ? Inputs[static_cast<std::size_t>(i)].Meter
                              : Outputs[static_cast<std::size_t>(i - 2)].Meter;
        meter->SetLevel(levels[static_cast<std::size_t>(i)]);
    }
}

void CCorvanView::ClearLevels() {
    for (InputStrip& s : Inputs)
        s.Meter->Clear();
    for (OutputStrip& s : Outputs)
        s.Meter->Clear();
}

void CCorvanView::ProgramChangedAtDevice(int) {
    // An open question or manager already ends in a close, or asks when it ends.
    if (SaveQuestion || Manager)
        return;
    AskToSave(true);
}

void CCorvanView::ShowNotice(NoticeKind kind) {
    Notice->Open(kind, [this](bool byOk) { Sess.NoticeClosed(byOk); });
    if (kind == NoticeKind::Download && PendingVerify)
        Notice->SetDetail(QStringLiteral("Verifying..."));
}

void CCorvanView::CloseNotice() {
    Notice->CloseQuietly();
}

void CCorvanView::ShowMessage(SessionMessage message, std::string_view text) {
    // A port that cannot be opened is an error; the rest are warnings.
    Message(Latin1(text),
            message == SessionMessage::SerialOpenFailed ? QMessageBox::Critical : QMessageBox::Warning);
}

void CCorvanView::ShowProgress(int lower, int upper) {
    Progress->SetRange(lower, upper);
    Progress->SetPos(lower);
    Progress->show();
    Progress->raise();
}

void CCorvanView::SetProgressPos(int pos) {
    Progress->SetPos(pos);
}

void CCorvanView::HideProgress() {
    Progress->hide();
}

void CCorvanView::SetLampFor(bool linkOpen, bool blinking) {
    if (!linkOpen) {
        Lamp->SetLED(CDynamicLED::LedColour::Red, CDynamicLED::Shape::Round, LampBlinkMs);
        Lamp->SetRunning(false);
        return;
    }
    Lamp->SetLED(CDynamicLED::LedColour::Green, CDynamicLED::Shape::Round, LampBlinkMs);
    Lamp->SetSteady(!blinking);
}

// Green while a link is open, red otherwise; whether green blinks is left
// as the transfers set it.
void CCorvanView::ShowLinkLamp() {
    if (Sess.IsOpen())
        Lamp->SetLED(CDynamicLED::LedColour::Green, CDynamicLED::Shape::Round, LampBlinkMs);
    else
        SetLampFor(false, false);
}

void CCorvanView::SetLamp(LampColour colour, bool blinking) {
    SetLampFor(colour == LampColour::Green, blinking);
}

void CCorvanView::SetConnectCaption(std::string_view caption) {
    ConnectButton->setText(Latin1(caption));
}

void CCorvanView::SetLinkCaption(std::string_view caption) {
    UnlinkButton->setText(Latin1(caption));
}

void CCorvanView::LinkClosed() {
    if (PendingVerify) {
        PendingVerify.reset();
        ShowVerifyResult(QStringLiteral("Not verified: the link closed before the program was read back."),
                         false);
    }
    LinkDriver->LinkClosed();
}
