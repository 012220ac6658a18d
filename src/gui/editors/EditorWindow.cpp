#include "EditorWindow.h"

#include <QCloseEvent>
#include <QTabWidget>

#include "DelayDlg.h"
#include "DialogUnits.h"
#include "EQDlg.h"
#include "FormFont.h"
#include "GainDlg.h"
#include "GraphPainter.h"
#include "LimtDlg.h"
#include "NoiseGainDlg.h"
#include "XOverDlg.h"

namespace {

using Spec = EditorWindow::PageSpec;
constexpr int Keep = EditorWindow::KeepMode;

const std::array<Spec, EditorWindow::PageCount> InputSpecs = {{
    {"Gain", ModeInputGain, true, ModeInputGain},
    {"EQ", ModeInputEq, false, ModeInputEq},
    {"XOver", ModeInputXover, true, ModeInputXover},
    // The gate has no drawing of its own: the graph stays as it was, except
    // when the page is refreshed while shown.
    {"NoiseGate", Keep, false, ModeOutputCurve},
    {"Delay", ModeOutputCurve, false, ModeOutputCurve},
}};

const std::array<Spec, EditorWindow::PageCount> OutputSpecs = {{
    {"Gain", ModeOutputCurve, true, ModeOutputCurve},
    {"Delay", ModeOutputCurve, true, ModeOutputCurve},
    {"XOver", ModeOutputXover, true, ModeOutputXover},
    {"Limit", ModeOutputCurve, true, ModeOutputCurve},
    {"EQ", ModeOutputEq, false, ModeOutputEq},
}};

} // namespace

EditorWindow::EditorWindow(bool isInput, const std::array<PageSpec, PageCount>& specs, EditRequest& request,
                           ChannelEditor& editor, CFStatic& graph, QWidget* owner)
    : QWidget(owner, Qt::Tool), Input(isInput), Specs(specs), Request(request), Edits(editor),
      GraphCtl(graph) {
    setFont(FormFont());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(isInput ? QStringLiteral("inputEditor") : QStringLiteral("outputEditor"));
    const DialogUnits du(font());
    setFixedSize(du.X(isInput ? 444 : 446), du.Y(115));
    TabCtl = new QTabWidget(this);
    TabCtl->setObjectName(QStringLiteral("tabs"));
    TabCtl->setGeometry(du.Rect(isInput ? 2 : 0, 1, 439, isInput ? 112 : 114));
    // Below the owner's form, as the editors always open.
    if (owner)
        move(owner->mapToGlobal(QPoint(0, du.Y(190))));
}

EditorWindow::~EditorWindow() {
    GraphCtl.ReleaseOwner(this);
}

void EditorWindow::AddPages(const std::array<CEditorPage*, PageCount>& pages, CEQDlg* eq, CXOverDlg* xover) {
    Pages = pages;
    EqPage = eq;
    XoverPage = xover;
    for (int i = 0; i < PageCount; ++i) {
        Pages[static_cast<std::size_t>(i)]->setObjectName(
            QString::fromLatin1(Specs[static_cast<std::size_t>(i)].Tab));
        TabCtl->addTab(Pages[static_cast<std::size_t>(i)],
                       QString::fromLatin1(Specs[static_cast<std::size_t>(i)].Tab));
    }
    TabCtl->setCurrentIndex(0);
    connect(TabCtl, &QTabWidget::currentChanged, this, &EditorWindow::TabChanged);
}

void EditorWindow::Refresh() {
    UpdateCaption();
    const int page = Request.Page;
    if (page < 0 || page >= PageCount)
        return;
    const bool inPlace = page == Shown;
    if (!inPlace) {
        Switching = true;
        TabCtl->setCurrentIndex(page);
        Switching = false;
        Shown = page;
    }
    Show(page, true, inPlace);
    GraphCtl.SetOwner(this);
}

void EditorWindow::Show(int page, bool selectChannel, bool inPlace) {
    const PageSpec& spec = Specs[static_cast<std::size_t>(page)];
    CEditorPage& p = *Pages[static_cast<std::size_t>(page)];
    p.SetContext(Request, Edits, &GraphCtl);
    if (selectChannel && spec.SelectChannel)
        Input ? GraphCtl.SelectInput(Request.Channel) : GraphCtl.SelectOutput(Request.Channel);
    const int mode = inPlace ? spec.ModeWhenRefreshedInPlace : spec.GraphMode;
    if (mode != KeepMode)
        GraphCtl.SetViewMode(mode);
    p.Refresh();
}

void EditorWindow::TabChanged(int index) {
    if (Switching || index < 0 || index >= PageCount)
        return;
    Shown = index;
    Request.Page = index;
    Show(index, false, false);
}

void EditorWindow::UpdateCaption() {
    const AppState& links = Edits.LinkFlags();
    const int c = Request.Channel;
    QString caption;
    if (Input) {
        if (c < 0 || c > 1)
            return;
        caption = links.LinkInputs ? QStringLiteral("CHA&&B") : QString::fromLatin1(ChannelNames::Of(c));
    } else {
        if (c < 0 || c > 3)
            return;
        const bool linked = c < 2 ? links.LinkOut12 : links.LinkOut34;
        caption = linked ? (c < 2 ? QStringLiteral("Out1&&2") : QStringLiteral("Out3&&4"))
                         : QString::fromLatin1(ChannelNames::Of(ChannelNames::Wire(false, c)));
    }
    setWindowTitle(caption);
}

void EditorWindow::CloseFromView() {
    GraphCtl.SetViewMode(ModeOverview);
    hide();
}

void EditorWindow::GraphFilterChanged(int index) {
    if (index >= 0 && index < CEQ::BandCount && EqPage)
        EqPage->ReloadBand(index);
    else if ((index == CEQ::HighPassIndex || index == CEQ::LowPassIndex) && XoverPage)
        XoverPage->ReloadFilter(index);
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    // A box being edited commits as it loses the focus to the closing.
    if (QWidget* f = focusWidget())
        f->clearFocus();
    GraphCtl.SetViewMode(ModeOverview);
    QWidget::closeEvent(event);
    emit ClosedByUser();
}

CInPutDlg::CInPutDlg(EditRequest& request, ChannelEditor& editor, CFStatic& graph, QWidget* owner)
    : EditorWindow(true, InputSpecs, request, editor, graph, owner) {
    auto* eq = new CEQDlg;
    auto* xover = new CXOverDlg;
    AddPages({new CGainDlg, eq, xover, new CNoiseGainDlg, new CDelayDlg}, eq, xover);
    setWindowTitle(QStringLiteral("InPut"));
}

COutPutDlg::COutPutDlg(EditRequest& request, ChannelEditor& editor, CFStatic& graph, QWidget* owner)
    : EditorWindow(false, OutputSpecs, request, editor, graph, owner) {
    auto* eq = new CEQDlg;
    auto* xover = new CXOverDlg;
    AddPages({new CGainDlg, new CDelayDlg, xover, new CLimtDlg, eq}, eq, xover);
    setWindowTitle(QStringLiteral("OutPut"));
}
