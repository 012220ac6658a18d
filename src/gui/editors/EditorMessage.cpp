#include "EditorMessage.h"

#include <QMessageBox>
#include <QWidget>

#include <utility>

#include "CorvanApp.h"

namespace {
void OpenBox(QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, ApplicationName, text, QMessageBox::Ok,
                                parent ? parent->window() : nullptr);
    box->setObjectName(QStringLiteral("message"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

EditorMessageSink& Sink() {
    static EditorMessageSink sink = OpenBox;
    return sink;
}
} // namespace

void ShowEditorMessage(QWidget* parent, const QString& text) {
    Sink()(parent, text);
}

ScopedEditorMessageSink::ScopedEditorMessageSink(EditorMessageSink sink)
    : Previous(std::exchange(Sink(), std::move(sink))) {}

ScopedEditorMessageSink::~ScopedEditorMessageSink() {
    Sink() = std::move(Previous);
}
