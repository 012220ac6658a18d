// Listening without editing: A/B compare and EQ bypass on the form's
// buttons and keys, the question before storing while the bands are all
// bypassed, and the mark of settings changed since stored.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "CorvanDoc.h"
#include "CorvanView.h"
#include "DialogUnits.h"

namespace {
const QString AbText = QStringLiteral("A/B");
} // namespace

const QString& CCorvanView::BypassStoreQuestion() {
    static const QString text = QStringLiteral(
        "EQ bypass is on: every band is bypassed for listening. Store the settings with each band's own "
        "bypass state?");
    return text;
}

const QString& CCorvanView::ChangedMarkTip() {
    static const QString text = QStringLiteral("changed since stored");
    return text;
}

void CCorvanView::BuildListeningButtons() {
    const DialogUnits du(font());
    AbButton = Button(AbText, QStringLiteral("abButton"), du.Rect(372, 6, 34, 13));
    AbButton->setCheckable(true);
    AbButton->setToolTip(
        QStringLiteral("Keep these settings as A and edit B; then switch between them (F9)"));
    connect(AbButton, &QPushButton::clicked, this, &CCorvanView::PressAb);
    EndAbButton = Button(QStringLiteral("End A/B"), QStringLiteral("endAbButton"), du.Rect(408, 6, 36, 13));
    EndAbButton->setToolTip(QStringLiteral("End A/B compare and keep the side that is live (Shift+F9)"));
    connect(EndAbButton, &QPushButton::clicked, this, &CCorvanView::EndAb);
    BypassButton =
        Button(QStringLiteral("EQ bypass"), QStringLiteral("eqBypassButton"), du.Rect(450, 6, 44, 13));
    BypassButton->setCheckable(true);
    BypassButton->setToolTip(QStringLiteral("Bypass every band of every channel while it is down"));
    connect(BypassButton, &QPushButton::clicked, this, &CCorvanView::SetEqBypass);
    InstallListeningKeys(this);
    // A band edit while the bands are all bypassed would change what cannot
    // be heard: EQ bypass ends first.
    Edits.SetGuard([this](const ParamKey& key) {
        if (!Modes.EqBypassed())
            return;
        const EditResult r = Modes.BeforeBandEdit(Doc.Device(), key);
        // Bands that were all bypassed already write nothing, but the
        // button still comes up.
        if (Modes.EqBypassed())
            return;
        ShowListening();
        Edited(r.Step);
        // The page making the edit is still inside it: it shows the bands
        // once it is done.
        QTimer::singleShot(0, this, &CCorvanView::RefreshVisibleEditor);
    });
    ShowListening();
}

// In the main window and in each editor window. An editor is a tool window
// of the main window, so while it is open both keys match in either window:
// Qt then reports the press as ambiguous, on one of them, once.
void CCorvanView::InstallListeningKeys(QWidget* window) {
    const auto add = [this, window](QKeyCombination key, void (CCorvanView::*run)()) {
        auto* shortcut = new QShortcut(QKeySequence(key), window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, run);
        connect(shortcut, &QShortcut::activatedAmbiguously, this, run);
    };
    add(QKeyCombination(Qt::Key_F9), &CCorvanView::PressAb);
    add(Qt::SHIFT | Qt::Key_F9, &CCorvanView::EndAb);
}

void CCorvanView::PressAb() {
    // A value still being typed belongs to the side it was typed on.
    CommitEditing();
    if (!Modes.Comparing()) {
        Modes.StartAb(Doc.Device(), Edits.Steps());
    } else {
        const EditResult r = Modes.SwitchAb(Doc.Device(), Edits);
        if (r.Outcome != EditOutcome::Refused)
            ListeningWrote(r.Step);
    }
    ShowListening();
}

void CCorvanView::EndAb() {
    Modes.StopAb();
    ShowListening();
}

void CCorvanView::SetEqBypass(bool on) {
    CommitEditing();
    ListeningWrote(Modes.SetEqBypass(Doc.Device(), on).Step);
    ShowListening();
}

// The strips, the graph and the open page show what was written.
void CCorvanView::ListeningWrote(const EditStep& step) {
    Edited(step);
    RefreshVisibleEditor();
}

void CCorvanView::ShowListening() {
    const bool comparing = Modes.Comparing();
    AbButton->setChecked(comparing);
    AbButton->setText(
        !comparing ? AbText
                   : AbText + (Modes.Live() == AbSide::A ? QStringLiteral(": A") : QStringLiteral(": B")));
    EndAbButton->setEnabled(comparing);
    BypassButton->setChecked(Modes.EqBypassed());
    ShowStoredMark();
}

CAudio_Data CCorvanView::ImageForStoring() const {
    if (!Modes.EqBypassed())
        return Doc.Device();
    CAudio_Data image = Modes.ForStoring(Doc.Device());
    image.SetProgramName(Doc.Device().ProgramName());
    return image;
}

void CCorvanView::ConfirmStoring(QWidget* over, std::function<void()> store) {
    if (!Modes.EqBypassed()) {
        store();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("QB760"), BypassStoreQuestion(),
                                QMessageBox::Ok | QMessageBox::Cancel, over ? over : this);
    box->setObjectName(QStringLiteral("bypassStoreQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [box, store = std::move(store)](int) {
        if (box->clickedButton() == box->button(QMessageBox::Ok))
            store();
    });
    box->open();
}

void CCorvanView::StoredProgramKnown(int) {
    ShowStoredMark();
}

// "Music *" while the settings differ from the program as last read from or
// stored to the device, "Music" while they are the same, and the bare name
// while nothing of it is known. EQ bypass is not a change.
void CCorvanView::ShowStoredMark() {
    if (ShownProgram < 0 || ShownProgram >= NameCount)
        return;
    QString text = Latin1(Names[static_cast<std::size_t>(ShownProgram)]);
    QString tip;
    if (ShownProgram < ProgramCount && Sess.Stored().Image(ShownProgram) &&
        Sess.Stored().Compare(ShownProgram, Modes.ForStoring(Doc.Device())) == StoredState::Changed) {
        text += QStringLiteral(" *");
        tip = ChangedMarkTip();
    }
    ProgramName->setText(text);
    ProgramName->setToolTip(tip);
}
