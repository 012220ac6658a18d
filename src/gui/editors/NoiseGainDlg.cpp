#include "NoiseGainDlg.h"

// The release box takes typing, but what is typed there is never read: the
// next update writes the release time again.
CNoiseGainDlg::CNoiseGainDlg(QWidget* parent)
    : DynamicsPage(
          {Param::GateThreshold, Param::GateAttack, Param::GateRelease, "Attack time", "Release time", false},
          parent) {}
