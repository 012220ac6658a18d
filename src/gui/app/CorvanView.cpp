/*
 * Builds the main form on a fixed grid of dialog units: device buttons, the response graph, two
 * input strips, four output strips and three link buttons. It then keeps these widgets in step
 * with the device image held by the document. Channel changes from the strips, the editor windows
 * and the link buttons go through the edit layer (Edits), whose listener calls Edited to repaint
 * the touched strips and the graph. At most one editor window is visible at a time: the input
 * editor is hidden and reused, while the output editor is deleted and rebuilt. InitialUpdate must
 * run after construction, because only there is the graph attached to the device and given the
 * edit layer.
 */
#include "CorvanView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "ChCopy.h"
#include "ColourButton.h"
#include "Command.h"
#include "CorvanDoc.h"
#include "DataDefine.h"
#include "DialogUnits.h"
#include "DownUpFileDlg.h"
#include "DynamicLED.h"
#include "EditorWindow.h"
#include "FStatic.h"
#include "FormFont.h"
#include "FrameBuilders.h"
#include "NameEdit.h"
#include "SLamp.h"
#include "SuccesUpDownDlg.h"

namespace {

// Splits a device colour into red, green and blue through the Colour accessors. QColor's alpha
// defaults to opaque.
QColor ToQColor(Colour c) {
    return QColor(ColourRed(c), ColourGreen(c), ColourBlue(c));
}
} // namespace

// Sess is built before LinkDriver, which takes it by reference, so member declaration order
// matters. Ports defaults to the system's serial port list and Chooser to file dialogs;
// SetPortSource and SetFileChooser can replace either later.
CCorvanView::CCorvanView(AppState& state, CCorvanDoc& doc, DriverSettings driver, QWidget* parent)
    : QWidget(parent), State(state), Doc(doc), Sess(state, *this, doc.Device(), doc.Programs()),
      Edits(doc.Device(), state), LinkDriver(std::make_unique<SessionDriver>(Sess, driver)),
      Ports(&EnumerateSerialPorts), Chooser(MakeDialogFileChooser()) {
    // The font is set before BuildForm, because every position is converted from dialog units of
    // this font.
    setFont(FormFont());
    BuildForm();
    // The listener is installed after BuildForm, since Edited writes to strip widgets and link
    // buttons that exist only once the form is built.
    Edits.SetListener([this](const EditStep& step) { Edited(step); });
    // These undo and redo keys cover the form itself; each editor window gets its own set through
    // WatchEditor when it is created.
    InstallUndoKeys(
        this, [this] { Undo(); }, [this] { Redo(); });
    // Both windows are children of the view, so Qt deletes them with it; ProgressWindow and
    // NoticeWindow dereference them without checks.
    Progress = new CDownUpFileDlg(this);
    Notice = new CSuccesUpDownDlg(this);
}

CCorvanView::~CCorvanView() {
    // The editor windows refer to the graph and the edit layer: they go
    // while both are still here (the graph is a child made before them, and
    // the members go before any child).
    delete OutEditor.data();
    // Deleting a null pointer does nothing, so an editor that was never opened or was already
    // dropped is harmless here.
    delete InEditor.data();
    // The driver refers to the session: it goes first.
    LinkDriver.reset();
}

// Every form button is made here: parented to the view, placed absolutely, and kept from becoming
// the default button when it takes focus.
QPushButton* CCorvanView::Button(const QString& text, const QString& name, const QRect& place) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setGeometry(place);
    b->setAutoDefault(false);
    return b;
}

// Form 101: places in dialog units of the form font.
void CCorvanView::BuildForm() {
    // DialogUnits turns units of the current font into pixels, so the whole layout scales with the
    // font.
    const DialogUnits du(font());
    // The form never resizes, which lets every child keep the geometry set once below.
    setFixedSize(du.X(FormWidth), du.Y(FormHeight));

    Lamp = new CDynamicLED(this);
    Lamp->setObjectName(QStringLiteral("linkLamp"));
    Lamp->setGeometry(du.Rect(16, 9, 8, 8));
    // The caption starts as the disconnected text; SetConnectCaption replaces it as the link
    // changes.
    ConnectButton =
        Button(Latin1(SessionText::Disconnected), QStringLiteral("connectButton"), du.Rect(31, 6, 43, 13));
    connect(ConnectButton, &QPushButton::clicked, this, &CCorvanView::OnConnectButton);
    // Program and CH_Copy close the editors first.
    QPushButton* program =
        Button(QStringLiteral("Program"), QStringLiteral("programButton"), du.Rect(78, 6, 43, 13));
    QPushButton* copy =
        Button(QStringLiteral("CH_Copy"), QStringLiteral("chCopyButton"), du.Rect(126, 6, 43, 13));
    connect(program, &QPushButton::clicked, this, &CCorvanView::OpenProgramManager);
    connect(copy, &QPushButton::clicked, this, &CCorvanView::RunChannelCopy);

    auto* moduleLabel = new QLabel(QStringLiteral("Module :"), this);
    moduleLabel->setGeometry(du.Rect(176, 8, 30, 8));
    ModuleName = new CNameEdit(this);
    ModuleName->setObjectName(QStringLiteral("moduleEdit"));
    ModuleName->setGeometry(du.Rect(206, 6, 51, 13));
    connect(ModuleName, &QLineEdit::editingFinished, this, &CCorvanView::ModuleEdited);

    ProgramLabel = new QLabel(QStringLiteral("Program:"), this);
    ProgramLabel->setObjectName(QStringLiteral("programLabel"));
    ProgramLabel->setGeometry(du.Rect(265, 8, 40, 8));
    ProgramName = new QLineEdit(this);
    ProgramName->setObjectName(QStringLiteral("programName"));
    ProgramName->setGeometry(du.Rect(306, 6, 61, 13));
    ProgramName->setReadOnly(true);
    ProgramName->setFocusPolicy(Qt::NoFocus);

    auto* graphFrame = new QFrame(this);
    graphFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    graphFrame->setLineWidth(2);
    graphFrame->setGeometry(du.Rect(15, 23, 531, 140));
    // The graph fills the panel's contents rect, which excludes the 2-pixel sunken frame line. It
    // is sized once here because the form is fixed.
    GraphCtl = new CFStatic(graphFrame);
    GraphCtl->setObjectName(QStringLiteral("graph"));
    GraphCtl->setGeometry(graphFrame->contentsRect());

    // Input colour buttons sit at x 15 and 49 on row 166, the same row as the output colour
    // buttons. Each strip's own row comes from inputTop or outputTop.
    const int inputColourX[] = {15, 49};
    const int inputTop[] = {197, 256};
    for (int i = 0; i < 2; ++i) {
        auto* c = new CColourButton(QString::fromLatin1(ChannelNames::Of(ChannelNames::Wire(true, i))), this);
        c->setObjectName(QStringLiteral("colour_") +
                         QString::fromLatin1(ChannelNames::Of(ChannelNames::Wire(true, i))));
        c->setGeometry(du.Rect(inputColourX[i], 166, 30, 13));
        // i is captured by value, so each button toggles the curve of its own channel.
        connect(c, &QPushButton::clicked, this, [this, i] { ToggleCurve(true, i); });
        Inputs[static_cast<std::size_t>(i)].Colour = c;
        BuildInputStrip(i, inputTop[i]);
    }
    const int outputColourX[] = {412, 446, 480, 514};
    const int outputTop[] = {183, 213, 242, 272};
    for (int i = 0; i < 4; ++i) {
        auto* c =
            new CColourButton(QString::fromLatin1(ChannelNames::Of(ChannelNames::Wire(false, i))), this);
        c->setObjectName(QStringLiteral("colour_") +
                         QString::fromLatin1(ChannelNames::Of(ChannelNames::Wire(false, i))));
        c->setGeometry(du.Rect(outputColourX[i], 166, 30, 13));
        connect(c, &QPushButton::clicked, this, [this, i] { ToggleCurve(false, i); });
        Outputs[static_cast<std::size_t>(i)].Colour = c;
        BuildOutputStrip(i, outputTop[i]);
    }

    // Index k is the link pair: 0 for the inputs, 1 for outputs 1 and 2, 2 for outputs 3 and 4.
    // Edited reads the State flags in this same order. A doubled ampersand shows a literal "&" in
    // a Qt button text instead of a mnemonic.
    const struct {
        const char* Text;
        const char* Name;
        int X;
    } links[] = {{"Link CHA&&B", "linkInputs", 135},
                 {"Link Out1&&2", "linkOut12", 234},
                 {"Link Out 3&&4", "linkOut34", 310}};
    for (int k = 0; k < 3; ++k) {
        QPushButton* b = Button(QString::fromLatin1(links[k].Text), QString::fromLatin1(links[k].Name),
                                du.Rect(links[k].X, 290, 55, 15));
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, k](bool on) { LinkClicked(k, on); });
        LinkButtons[static_cast<std::size_t>(k)] = b;
    }

    // On the form but never shown.
    UnlinkButton =
        Button(Latin1(SessionText::Unlinked), QStringLiteral("unlinkButton"), du.Rect(90, 290, 40, 15));
    UnlinkButton->hide();
    auto* display = new QLabel(QStringLiteral("DISPLAY :"), this);
    display->setObjectName(QStringLiteral("displayLabel"));
    display->hide();
    auto* displayEdit = new QLineEdit(this);
    displayEdit->setObjectName(QStringLiteral("displayEdit"));
    displayEdit->hide();
}

// Each page button opens the input editor on its own page. Unlike the buttons, the name box and
// meter rows are fixed per channel and do not follow top.
void CCorvanView::BuildInputStrip(int i, int top) {
    const DialogUnits du(font());
    const QString ch = QString::fromLatin1(ChannelNames::Of(ChannelNames::Wire(true, i)));
    // The channel's name as a label in button form: it does nothing.
    QPushButton* label = Button(ch, QStringLiteral("label_") + ch, du.Rect(8, top, 30, 13));
    label->setFocusPolicy(Qt::NoFocus);
    const struct {
        const char* Text;
        const char* Name;
        int X, W, Page;
    } buttons[] = {{"GAIN", "gain_", 40, 28, InGain},
                   {"EQ", "eq_", 70, 22, InEq},
                   {"XOver", "xover_", 94, 28, InXover},
                   {"Delay", "delay_", 124, 28, InDelay},
                   {"Noise_Gate", "gate_", 154, 44, InGate}};
    // Each table entry carries its page number, so screen order can differ from page order: Delay
    // is fourth on screen but page InDelay (4), Noise_Gate fifth but InGate (3).
    for (const auto& b : buttons) {
        QPushButton* w =
            Button(QString::fromLatin1(b.Text), QString::fromLatin1(b.Name) + ch, du.Rect(b.X, top, b.W, 13));
        const int page = b.Page;
        connect(w, &QPushButton::clicked, this, [this, i, page] { OpenEditor(true, i, page); });
    }
    InputStrip& s = Inputs[static_cast<std::size_t>(i)];
    s.Name = new CNameEdit(this);
    s.Name->setObjectName(QStringLiteral("name_") + ch);
    s.Name->setAlignment(Qt::AlignCenter);
    // Input 0 gets a 12-unit name box at row 213 and its meter at 228; input 1 gets a 14-unit box
    // at 272 and its meter at 289.
    s.Name->setGeometry(i == 0 ? du.Rect(8, 213, 47, 12) : du.Rect(8, 272, 47, 14));
    connect(s.Name, &QLineEdit::editingFinished, this, [this, i] { NameEdited(true, i); });
    s.Meter = new CSLamp(this);
    s.Meter->setObjectName(QStringLiteral("meter_") + ch);
    s.Meter->setGeometry(i == 0 ? du.Rect(8, 228, 57, 14) : du.Rect(8, 289, 57, 14));
}

// Lays one output row left to right at top: sources A and B, polarity, five page buttons, mute,
// meter, channel label and name box. Only the row changes between outputs.
void CCorvanView::BuildOutputStrip(int i, int top) {
    const DialogUnits du(font());
    const QString ch = QString::fromLatin1(ChannelNames::Of(ChannelNames::Wire(false, i)));
    OutputStrip& s = Outputs[static_cast<std::size_t>(i)];
    s.SourceA = new QCheckBox(QStringLiteral("A"), this);
    s.SourceA->setObjectName(QStringLiteral("sourceA_") + ch);
    s.SourceA->setGeometry(du.Rect(204, top, 18, 13));
    s.SourceB = new QCheckBox(QStringLiteral("B"), this);
    s.SourceB->setObjectName(QStringLiteral("sourceB_") + ch);
    s.SourceB->setGeometry(du.Rect(222, top, 18, 13));
    // Connected to clicked rather than toggled, because ShowSource's setChecked does not emit
    // clicked and so cannot re-enter SourceClicked.
    connect(s.SourceA, &QCheckBox::clicked, this, [this, i] { SourceClicked(i, true); });
    connect(s.SourceB, &QCheckBox::clicked, this, [this, i] { SourceClicked(i, false); });

    // "POL+" is only the first text; ShowPolarity replaces it with the device's value.
    s.Pol = Button(QStringLiteral("POL+"), QStringLiteral("pol_") + ch, du.Rect(241, top, 25, 13));
    connect(s.Pol, &QPushButton::clicked, this, [this, i] { TogglePolarity(i); });
    const struct {
        const char* Text;
        const char* Name;
        int X, W, Page;
    } buttons[] = {{"GAIN", "gain_", 267, 25, OutGain},
                   {"Delay", "delay_", 293, 25, OutDelay},
                   {"EQ", "eq_", 319, 19, OutEq},
                   {"XOver", "xover_", 339, 25, OutXover},
                   {"Limit", "limit_", 365, 22, OutLimit}};
    for (const auto& b : buttons) {
        QPushButton* w =
            Button(QString::fromLatin1(b.Text), QString::fromLatin1(b.Name) + ch, du.Rect(b.X, top, b.W, 13));
        const int page = b.Page;
        connect(w, &QPushButton::clicked, this, [this, i, page] { OpenEditor(false, i, page); });
    }
    // "On" is only the first text; RefreshStrips and Edited set it from OnText of the output's
    // state.
    s.Mute = Button(QStringLiteral("On"), QStringLiteral("mute_") + ch, du.Rect(388, top, 25, 13));
    connect(s.Mute, &QPushButton::clicked, this, [this, i] { ToggleMute(i); });
    s.Meter = new CSLamp(this);
    s.Meter->setObjectName(QStringLiteral("meter_") + ch);
    s.Meter->setGeometry(du.Rect(415, top, 50, 13));
    QPushButton* label = Button(ch, QStringLiteral("label_") + ch, du.Rect(467, top, 24, 13));
    label->setFocusPolicy(Qt::NoFocus);
    s.Name = new CNameEdit(this);
    s.Name->setObjectName(QStringLiteral("name_") + ch);
    s.Name->setAlignment(Qt::AlignCenter);
    s.Name->setGeometry(du.Rect(493, top, 47, 13));
    connect(s.Name, &QLineEdit::editingFinished, this, [this, i] { NameEdited(false, i); });
}

// Meters are prepared and the graph is attached to the device and the edit layer before
// RefreshStrips, which redraws the graph.
void CCorvanView::InitialUpdate(const QString& workingDirectory) {
    // Shows name 0, labelled with State.CurrentProgram + 1, until names arrive from the device.
    ShowProgramLabel(0);
    for (InputStrip& s : Inputs)
        s.Meter->Prepare();
    for (OutputStrip& s : Outputs)
        s.Meter->Prepare();
    GraphCtl->Attach(Doc.Device());
    GraphCtl->SetEditor(&Edits);
    GraphCtl->InitGraph();
    GraphCtl->SetViewMode(ModeOverview);
    RefreshStrips();

    const QDir dir(workingDirectory);
    MusicDir = dir.filePath(QStringLiteral("MusicFile"));
    // The exists test comes first, so an existing folder is not an error. A failed mkdir only
    // shows a message; MusicDir still points at the folder.
    if (!dir.exists(QStringLiteral("MusicFile")) && !dir.mkdir(QStringLiteral("MusicFile")))
        Message(MusicFolderFailed(dir.absolutePath()));
    ShowLinkLamp();
}

// Static so it can be called without a view. The path is shown with native separators: on Windows,
// "C:/work" becomes "C:\work".
QString CCorvanView::MusicFolderFailed(const QString& directory) {
    return QStringLiteral(
               "The folder \"MusicFile\" could not be created in %1, so program files cannot be kept "
               "there. Everything else works as usual.")
        .arg(QDir::toNativeSeparators(directory));
}

// Rewrites every strip from the image. Each curve is shown and its colour button filled; mute,
// polarity, source and names are reread; all three links are cleared.
void CCorvanView::RefreshStrips() {
    // The image was replaced as a whole: what was done before cannot be undone on it.
    Edits.ResetHistory();
    CAudio_Data& d = Doc.Device();
    for (int i = 0; i < CAudio_Data::InputCount(); ++i) {
        CAudio_InData& in = d.Input(i);
        InputStrip& s = Inputs[static_cast<std::size_t>(i)];
        // Every curve is marked shown so the graph matches the filled colour buttons set just
        // below.
        in.SetCurveShown(1);
        s.Colour->SetFaceColour(ToQColor(in.CurveColour()));
        s.Colour->SetFilled(true);
        s.Name->setText(Latin1(in.Name()));
    }
    for (int i = 0; i < CAudio_Data::OutputCount(); ++i) {
        CAudio_OutData& out = d.Output(i);
        OutputStrip& s = Outputs[static_cast<std::size_t>(i)];
        out.SetCurveShown(1);
        s.Colour->SetFaceColour(ToQColor(out.CurveColour()));
        s.Colour->SetFilled(true);
        s.Mute->setText(QString::fromLatin1(OnText(out.On())));
        ShowPolarity(i);
        s.Name->setText(Latin1(out.Name()));
        ShowSource(i);
    }
    GraphCtl->Redraw();
    ShowLinkLamp();
    // The links are cleared in State directly, not through Edits, so no edit step is produced; the
    // buttons and the editor captions are updated by hand below.
    State.LinkInputs = State.LinkOut12 = State.LinkOut34 = false;
    for (QPushButton* b : LinkButtons)
        b->setChecked(false);
    // An editor open meanwhile shows what the image now holds, and steps
    // from there; its caption loses the link.
    for (EditorWindow* editor :
         {static_cast<EditorWindow*>(InEditor.data()), static_cast<EditorWindow*>(OutEditor.data())})
        if (editor)
            editor->UpdateCaption();
    // Runs after ResetHistory and the strip updates, so the open page rereads the replaced image.
    RefreshVisibleEditor();
}

// An out-of-range program leaves the name box as it was but still rewrites the label. For example,
// State.CurrentProgram 2 gives "Program(3):". ShownProgram is not changed here.
void CCorvanView::ShowProgramLabel(int program) {
    if (program >= 0 && program < NameCount)
        ProgramName->setText(Latin1(Names[static_cast<std::size_t>(program)]));
    // The number is the program in use, whatever name is shown.
    ProgramLabel->setText(QStringLiteral("Program(%1):").arg(State.CurrentProgram + 1));
}

void CCorvanView::ShowPolarity(int out) {
    Outputs[static_cast<std::size_t>(out)].Pol->setText(
        QString::fromLatin1(PolarityText(Doc.Device().Output(out).Polarity())));
}

// Source 0 checks only A and 1 checks only B; any other value, such as 2, checks both.
void CCorvanView::ShowSource(int out) {
    const int source = Doc.Device().Output(out).Source();
    OutputStrip& s = Outputs[static_cast<std::size_t>(out)];
    s.SourceA->setChecked(source != 1);
    s.SourceB->setChecked(source != 0);
}

void CCorvanView::OpenEditor(bool isInput, int channel, int page) {
    // Edit is set before the editor is built or refreshed, so the window works on the new channel
    // and page.
    Edit = {isInput, channel, page};
    if (isInput) {
        // At most one editor is visible: a new input request drops the output editor.
        DropOutputEditor();
        if (!InEditor)
            WatchEditor(InEditor = new CInPutDlg(Edit, Edits, *GraphCtl, this));
        InEditor->Refresh();
        InEditor->show();
    } else {
        if (InEditor)
            InEditor->hide();
        if (!OutEditor) {
            WatchEditor(OutEditor = new COutPutDlg(Edit, Edits, *GraphCtl, this));
            // Its close box drops it; the next request builds a new one.
            connect(OutEditor, &EditorWindow::ClosedByUser, this, &CCorvanView::DropOutputEditor);
        }
        OutEditor->Refresh();
        OutEditor->show();
    }
    // Emitted after the window is shown, once per request.
    emit EditorRequested(isInput, channel, page);
}

void CCorvanView::WatchEditor(EditorWindow* editor) {
    InstallUndoKeys(
        editor, [this] { Undo(); }, [this] { Redo(); });
}

// Clearing focus makes a line edit that was typed in emit editingFinished, so NameEdited or
// ModuleEdited takes the text now. Focus outside the form and its editors is left alone.
void CCorvanView::CommitEditing() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && (isAncestorOf(focus) || (InEditor && InEditor->isAncestorOf(focus)) ||
                  (OutEditor && OutEditor->isAncestorOf(focus))))
        focus->clearFocus();
}

void CCorvanView::Undo() {
    // The strips and graph follow through Edited; only the open page needs an explicit refresh,
    // and only when something was actually undone.
    if (Edits.Undo())
        RefreshVisibleEditor();
}

void CCorvanView::Redo() {
    if (Edits.Redo())
        RefreshVisibleEditor();
}

// The page shown takes its values from the image again.
void CCorvanView::RefreshVisibleEditor() {
    // OpenEditor hides the other window, so this refreshes at most one editor; the output editor
    // is checked first.
    if (OutEditor && OutEditor->isVisible())
        OutEditor->Refresh();
    else if (InEditor && InEditor->isVisible())
        InEditor->Refresh();
}

// Uses deleteLater, not delete, because this runs from the editor's own ClosedByUser signal.
// Nulling the pointer at once makes the next request build a new window.
void CCorvanView::DropOutputEditor() {
    if (!OutEditor)
        return;
    OutEditor->hide();
    OutEditor->deleteLater();
    OutEditor = nullptr;
}

// Only visible editors are closed; a hidden input editor is left for reuse. The graph returns to
// overview mode either way.
void CCorvanView::CloseEditors() {
    if (OutEditor && OutEditor->isVisible()) {
        OutEditor->CloseFromView();
        DropOutputEditor();
    }
    if (InEditor && InEditor->isVisible()) {
        InEditor->CloseFromView();
        InEditor->deleteLater();
        InEditor = nullptr;
    }
    GraphCtl->SetViewMode(ModeOverview);
}

void CCorvanView::RunChannelCopy() {
    CloseEditors();
    // The dialog is modal on the stack. Each copy it asks for calls CopyChannel while the dialog
    // is still open.
    CChCopy dialog([this](int source, int target, bool isInput) { CopyChannel(source, target, isInput); },
                   this);
    dialog.exec();
}

void CCorvanView::CopyChannel(int source, int target, bool isInput) {
    // A copy the edit layer did not apply sends nothing and leaves the graph as it was. Otherwise
    // the whole target channel is sent.
    if (!Edits.Copy(source, target, isInput).Applied())
        return;
    Sess.SendCopiedChannel(isInput, target);
    GraphCtl->Redraw();
}

// Polarity follows a linked partner; mute and source never do.
void CCorvanView::TogglePolarity(int out) {
    // Nonzero polarity becomes 0 and zero becomes 1; the button text follows through Edited.
    Edits.Apply(false, out, Param::Polarity, Doc.Device().Output(out).Polarity() ? 0 : 1);
}

void CCorvanView::ToggleMute(int out) {
    // The value written is the inverse of On: an output that is on gets mute 1, one that is off
    // gets 0.
    Edits.Apply(false, out, Param::Mute, Doc.Device().Output(out).On() ? 1 : 0);
}

// The boxes toggle themselves; the source follows from the old one.
void CCorvanView::SourceClicked(int out, bool aClicked) {
    Edits.Apply(false, out, Param::Source, SourceAfterClick(Doc.Device().Output(out).Source(), aClicked));
    // Rereads the stored source, which overrides Qt's own toggle of the clicked box when the edit
    // leaves the source unchanged.
    ShowSource(out);
}

// What an edit changed shows on the strips and the graph; a link switched
// (by its button, or by an undo or redo) on its button and the captions.
void CCorvanView::Edited(const EditStep& step) {
    if (!step.Links.empty()) {
        // Reads the flags after the edit layer has set them; their order matches LinkButtons.
        const bool flags[] = {State.LinkInputs, State.LinkOut12, State.LinkOut34};
        for (std::size_t k = 0; k < LinkButtons.size(); ++k)
            LinkButtons[k]->setChecked(flags[k]);
        for (EditorWindow* editor :
             {static_cast<EditorWindow*>(InEditor.data()), static_cast<EditorWindow*>(OutEditor.data())})
            if (editor)
                editor->UpdateCaption();
    }
    // Only outputs the step touched are rewritten. A name box that has focus keeps the text being
    // typed.
    for (int i = 0; i < CAudio_Data::OutputCount(); ++i) {
        if (!step.Touches(ChannelNames::Wire(false, i)))
            continue;
        const CAudio_OutData& o = Doc.Device().Output(i);
        OutputStrip& s = Outputs[static_cast<std::size_t>(i)];
        s.Mute->setText(QString::fromLatin1(OnText(o.On())));
        ShowPolarity(i);
        ShowSource(i);
        if (!s.Name->hasFocus())
            s.Name->setText(Latin1(o.Name()));
    }
    for (int i = 0; i < CAudio_Data::InputCount(); ++i) {
        InputStrip& s = Inputs[static_cast<std::size_t>(i)];
        if (step.Touches(i) && !s.Name->hasFocus())
            s.Name->setText(Latin1(Doc.Device().Input(i).Name()));
    }
    GraphCtl->Redraw();
}

// Changes the image directly, not through Edits, so showing or hiding a curve is not an undo step.
void CCorvanView::ToggleCurve(bool isInput, int i) {
    CAudio_Data& d = Doc.Device();
    CAudio_Channel& ch = isInput ? static_cast<CAudio_Channel&>(d.Input(i)) : d.Output(i);
    ch.SetCurveShown(ch.CurveShown() ? 0 : 1);
    CColourButton* b =
        isInput ? Inputs[static_cast<std::size_t>(i)].Colour : Outputs[static_cast<std::size_t>(i)].Colour;
    b->SetFilled(ch.CurveShown() != 0);
    GraphCtl->Redraw();
}

void CCorvanView::NameEdited(bool isInput, int i) {
    CNameEdit* edit =
        isInput ? Inputs[static_cast<std::size_t>(i)].Name : Outputs[static_cast<std::size_t>(i)].Name;
    // editingFinished fires on Return and again on focus loss. Resetting the modified flag makes
    // the second signal for the same text do nothing.
    if (!edit->isModified())
        return;
    edit->setModified(false);
    Edits.Name(ChannelNames::Wire(isInput, i), ToLatin1(edit->text()));
}

// The same guard as NameEdited applies. The name is stored locally under DeviceNameIndex, then
// sent as a frame.
void CCorvanView::ModuleEdited() {
    if (!ModuleName->isModified())
        return;
    ModuleName->setModified(false);
    const std::string name = ToLatin1(ModuleName->text());
    SetDeviceName(DeviceNameIndex, name);
    // If no link is open, QueueFrame drops the frame and its false result is ignored; only the
    // local name changes.
    QueueFrame(BuildDeviceNameFrame(name));
}

// Returns false and drops the frame when the session is closed; otherwise the frame is appended to
// the command queue.
bool CCorvanView::QueueFrame(FrameBytes frame) {
    if (!Sess.IsOpen())
        return false;
    Sess.Command().Queue().Append(CSendData(std::move(frame)));
    return true;
}

void CCorvanView::LinkClicked(int pair, bool on) {
    // The button and the captions follow through Edited.
    Edits.Link(pair, on);
    LinkButtons[static_cast<std::size_t>(pair)]->setChecked(on);
    const bool inputs = pair == 0;
    EditorWindow* editor = inputs ? static_cast<EditorWindow*>(InEditor.data()) : OutEditor.data();
    // Unlinking only breaks the tie: nothing is sent and no page is refreshed.
    if (!on)
        return;
    // The second channel of the pair now holds the first's settings: send it whole.
    const int second = inputs ? 1 : (pair == 1 ? 1 : 3);
    Sess.SendLinkedPair(pair);
    // An editor showing the second channel shows what it now holds.
    if (editor && editor->isVisible() && Edit.IsInput == inputs && Edit.Channel == second)
        editor->Refresh();
}
