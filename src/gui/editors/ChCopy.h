#pragma once

#include <functional>

#include <QDialog>

class QComboBox;
class QPushButton;

// Copies one input onto the other, or one output onto another. Neither OK
// closes the dialog, so several copies can be made in one visit.
class CChCopy : public QDialog {
    Q_OBJECT
public:
    // source, target, isInput; called with whatever the lists show, a
    // channel onto itself included (the channel copy refuses that).
    using CopyFunction = std::function<void(int, int, bool)>;

    CChCopy(CopyFunction copy, QWidget* parent = nullptr);

    QComboBox* InputSource() const { return InSource; }
    QComboBox* InputTarget() const { return InTarget; }
    QComboBox* OutputSource() const { return OutSource; }
    QComboBox* OutputTarget() const { return OutTarget; }

private:
    void CopyPressed(bool isInput);

    CopyFunction Copy;
    QComboBox* InSource;
    QComboBox* InTarget;
    QComboBox* OutSource;
    QComboBox* OutTarget;
};
