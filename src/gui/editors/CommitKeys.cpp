#include "CommitKeys.h"

#include <QKeyEvent>
#include <QWidget>

namespace {
class CommitKeysFilter : public QObject {
public:
    explicit CommitKeysFilter(QWidget* page) : QObject(page), Page(page) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                if (event->type() == QEvent::KeyPress)
                    Page->setFocus(Qt::OtherFocusReason);
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* Page;
};
} // namespace

void InstallCommitKeys(QWidget* page) {
    auto* filter = new CommitKeysFilter(page);
    page->installEventFilter(filter);
    for (QWidget* w : page->findChildren<QWidget*>())
        w->installEventFilter(filter);
}
