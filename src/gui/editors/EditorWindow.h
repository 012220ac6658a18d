#pragma once

#include <array>
#include <string_view>

#include <QWidget>

#include "EditorPage.h"
#include "FStatic.h"

class CEQDlg;
class CXOverDlg;
class QTabWidget;

// A modeless tool window with one tab per page, editing the channel the
// view's edit request names. While a page is shown the graph is in the mode
// that suits it; when the window closes the graph returns to its overview.
class EditorWindow : public QWidget, public GraphOwner {
    Q_OBJECT
public:
    static constexpr int PageCount = 5;
    // Leave the graph's mode as it is (the input noise-gate page, reached
    // from another page).
    static constexpr int KeepMode = -1;

    struct PageSpec {
        const char* Tab;
        int GraphMode;
        bool SelectChannel;
        int ModeWhenRefreshedInPlace; // a page refreshed while already shown
    };

    ~EditorWindow() override;

    // The view calls this after every change of the request: caption, then
    // the requested page of the requested channel.
    void Refresh();
    // The caption from the request's channel and the link flags.
    void UpdateCaption();
    // The view closes the window: graph to the overview, hidden.
    void CloseFromView();
    bool IsInput() const { return Input; }
    int ShownPage() const { return Shown; }
    CEditorPage& Page(int index) { return *Pages[static_cast<std::size_t>(index)]; }
    QTabWidget& Tabs() { return *TabCtl; }

    // GraphOwner: a drag changed filter `index`.
    void GraphFilterChanged(int index) override;

signals:
    // The user closed the window with its close box.
    void ClosedByUser();

protected:
    EditorWindow(bool isInput, const std::array<PageSpec, PageCount>& specs, EditRequest& request,
                 ChannelEditor& editor, CFStatic& graph, QWidget* owner);
    // Pages are added in tab order by the subclass.
    void AddPages(const std::array<CEditorPage*, PageCount>& pages, CEQDlg* eq, CXOverDlg* xover);

    void closeEvent(QCloseEvent* event) override;

private:
    void Show(int page, bool selectChannel, bool inPlace);
    void TabChanged(int index);

    bool Input;
    std::array<PageSpec, PageCount> Specs;
    EditRequest& Request;
    ChannelEditor& Edits;
    CFStatic& GraphCtl;
    QTabWidget* TabCtl;
    std::array<CEditorPage*, PageCount> Pages{};
    CEQDlg* EqPage = nullptr;
    CXOverDlg* XoverPage = nullptr;
    int Shown = 0;
    bool Switching = false;
};

// CHA and CHB: Gain, EQ, XOver, NoiseGate, Delay.
class CInPutDlg : public EditorWindow {
    Q_OBJECT
public:
    CInPutDlg(EditRequest& request, ChannelEditor& editor, CFStatic& graph, QWidget* owner);
};

// Out1 to Out4: Gain, Delay, XOver, Limit, EQ.
class COutPutDlg : public EditorWindow {
    Q_OBJECT
public:
    COutPutDlg(EditRequest& request, ChannelEditor& editor, CFStatic& graph, QWidget* owner);
};
