#include "LimtDlg.h"

CLimtDlg::CLimtDlg(QWidget* parent)
    : DynamicsPage({Param::LimThreshold, Param::LimAttack, Param::LimRelease, "Attack", "Release", true},
                   parent) {}
