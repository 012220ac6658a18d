#pragma once

#include <QString>

#include <functional>

class QWidget;

// The editors' fixed messages go through one place: a message box with the
// program's caption and an OK button, opened without waiting so that the
// focus change that raised it runs to its end first. Tests put a recorder in
// place of the box.
using EditorMessageSink = std::function<void(QWidget* parent, const QString& text)>;

inline const QString OutOfRangeText = QStringLiteral("Out of Range");
inline const QString PosErrorText = QStringLiteral("Pos设定错误");

void ShowEditorMessage(QWidget* parent, const QString& text);

// Sends the messages to a sink of its own while it lives.
class ScopedEditorMessageSink {
public:
    explicit ScopedEditorMessageSink(EditorMessageSink sink);
    ~ScopedEditorMessageSink();
    ScopedEditorMessageSink(const ScopedEditorMessageSink&) = delete;
    ScopedEditorMessageSink& operator=(const ScopedEditorMessageSink&) = delete;

private:
    EditorMessageSink Previous;
};
