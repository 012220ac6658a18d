#pragma once

#include <QPushButton>

// A channel's curve button: a rounded face in the curve's colour while the
// curve is shown, grey while hidden, with white heavy text.
class CColourButton : public QPushButton {
    Q_OBJECT
public:
    explicit CColourButton(const QString& text, QWidget* parent = nullptr);

    void SetFaceColour(const QColor& colour);
    void SetFilled(bool filled);
    bool Filled() const { return IsFilled; }
    QColor FaceColour() const { return Face; }
    // What the face shows now.
    QColor ShownColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor Face = Qt::gray;
    bool IsFilled = true;
};
