#pragma once

#include <QFont>

// The forms' font: Arial 9 (12 pixels at 96 dpi), or the metric-compatible
// Liberation Sans where Arial is not installed.
QFont FormFont(int pixelSize = 12);
