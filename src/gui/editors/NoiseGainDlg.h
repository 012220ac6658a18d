#pragma once

#include "DynamicsPage.h"

// The noise-gate page of an input: threshold -120 .. 0 dBu in whole dB,
// attack 0.3 .. 100 ms, release 2X .. 32X the attack.
class CNoiseGainDlg : public DynamicsPage {
    Q_OBJECT
public:
    explicit CNoiseGainDlg(QWidget* parent = nullptr);
};
