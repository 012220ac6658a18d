#pragma once

#include <QLineEdit>

// An edit for names that travel to the device as single bytes: at most
// eight printable single-byte characters. A character that cannot be taken
// is refused with a short note beside the box, and the text stays as it was.
class CNameEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int MaxLength = 8;

    explicit CNameEdit(QWidget* parent = nullptr);

    // Taken from the text the program fills in (and from pasted text).
    static bool IsSingleByte(QChar c);
    static bool IsNameCharacter(QChar c);
    static const QString& RefusedNote();

signals:
    // A typed or pasted character was refused.
    void Refused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void Refuse();
};
