#pragma once

#include "DynamicsPage.h"

// The limiter page of an output: threshold -20.0 .. +20.0 dBu, attack
// 0.3 .. 100 ms, release 2X .. 32X the attack (read-only text).
class CLimtDlg : public DynamicsPage {
    Q_OBJECT
public:
    explicit CLimtDlg(QWidget* parent = nullptr);
};
