#include "NameEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QValidator>

namespace {
// Drops what a name cannot hold from pasted text, and tells the edit.
class NameValidator : public QValidator {
public:
    NameValidator(CNameEdit* edit) : QValidator(edit), Edit(edit) {}

    State validate(QString& input, int& pos) const override {
        QString kept;
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            if (CNameEdit::IsSingleByte(input[i])) {
                kept += input[i];
                if (i < pos)
                    ++keptBeforeCursor;
            }
        }
        if (kept.size() != input.size()) {
            input = kept;
            pos = keptBeforeCursor;
            QMetaObject::invokeMethod(Edit, &CNameEdit::Refused, Qt::QueuedConnection);
        }
        return Acceptable;
    }

private:
    CNameEdit* Edit;
};
} // namespace

CNameEdit::CNameEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(MaxLength);
    setValidator(new NameValidator(this));
    connect(this, &CNameEdit::Refused, this, &CNameEdit::Refuse);
}

bool CNameEdit::IsNameCharacter(QChar c) {
    return c.unicode() >= 0x20 && c.unicode() < 0x7F;
}

// A name from a file or the device may hold any single byte the device
// shows; only what the user types is kept to plain characters.
bool CNameEdit::IsSingleByte(QChar c) {
    return IsNameCharacter(c) || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF);
}

const QString& CNameEdit::RefusedNote() {
    static const QString note =
        QStringLiteral("Names take up to 8 single-byte characters: letters, digits, spaces and punctuation.");
    return note;
}

void CNameEdit::Refuse() {
    QToolTip::showText(mapToGlobal(QPoint(0, height())), RefusedNote(), this);
}

void CNameEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text[0].isPrint();
    if (printable) {
        for (QChar c : text) {
            if (!IsNameCharacter(c)) {
                emit Refused();
                return;
            }
        }
        if (this->text().size() >= MaxLength && !hasSelectedText()) {
            emit Refused();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CNameEdit::inputMethodEvent(QInputMethodEvent* event) {
    for (QChar c : event->commitString()) {
        if (!IsNameCharacter(c)) {
            // Composed characters (Chinese, accented) are not single bytes.
            event->setCommitString(QString());
            emit Refused();
            break;
        }
    }
    QLineEdit::inputMethodEvent(event);
}
