#include "LimtDlg.h"

CLimtDlg::CLimtDlg(QWidget* parent)
    : DynamicsPage({Param::LimThreshold, Param::LimAttack, Param::LimRelease, &LimThresholdScale, ModeLinear,
                    "Attack", "Release", true},
                   parent) {}
