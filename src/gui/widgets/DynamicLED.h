#pragma once

#include <QTimer>
#include <QWidget>

// The link lamp: a round (or square) light that can blink between a bright
// and a dim shade of its colour.
class CDynamicLED : public QWidget {
    Q_OBJECT
public:
    enum class LedColour { Red = 2001, Green = 2002, Blue = 2003, Yellow = 2004 };
    enum class Shape { Round = 3001, Square = 3002 };

    explicit CDynamicLED(QWidget* parent = nullptr);

    void SetLED(LedColour colour, Shape shape, int intervalMs);
    // Green only: both phases bright, so the lamp does not blink.
    void SetSteady(bool steady);
    // Off: the lamp is drawn once more at the next tick and then stays.
    void SetRunning(bool running);

    LedColour Colour() const { return Col; }
    int Interval() const { return IntervalMs; }
    bool Steady() const { return SteadyOn; }
    // The shade a paint draws now.
    QColor NextShade() const;
    // One tick of the blink timer.
    void Tick();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LedColour Col = LedColour::Red;
    Shape Form = Shape::Round;
    int IntervalMs = 0;
    bool Phase = false;
    bool Running = true;
    bool SteadyOn = false;
    QTimer* Timer;
};
