#pragma once

#include <array>

#include <QWidget>

// A channel's level meter: five cells, three green, one yellow, one red.
class CSLamp : public QWidget {
    Q_OBJECT
public:
    static constexpr int CellCount = 5;

    explicit CSLamp(QWidget* parent = nullptr);

    // Takes the size and works out the cells.
    void Prepare();
    // A status level: 0..5 lights that many cells; 10..15 lights level - 10
    // cells and the yellow one in any case.
    void SetLevel(int level);
    void Clear();

    const std::array<bool, CellCount>& Lit() const { return Drawn; }
    int LitCount() const;
    // How often a change has asked for a repaint; an unchanged level asks none.
    int RedrawRequests() const { return Requests; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Redraw();

    std::array<bool, CellCount> Wanted{};
    std::array<bool, CellCount> Drawn{};
    bool RedrawPending = true;
    int CellWidth = 0;
    int CellHeight = 0;
    int Requests = 0;
};
