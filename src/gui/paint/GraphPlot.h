#pragma once

#include <string>

#include <QImage>
#include <QSize>
#include <QString>

#include "Audio_Data.h"

// The overview graph of a program file or of one program of a program-set
// file, drawn into a picture by the window's own painting code.
struct PlotRequest {
    QString File;    // .dat or .dia
    int Program = 0; // 1..6 as the user counts; 0: not given
    QString Output;  // .png
    QSize Size;      // the graph's size; empty: as in the main window
};

struct PlotOutcome {
    enum class Kind { Done, Usage, FileError };
    Kind Result = Kind::Done;
    std::string Error; // a sentence for the user
};

// The graph's size in the main window, with the form font.
QSize DefaultPlotSize();
// Every channel's curve over the grid, as the window's overview shows it.
QImage RenderOverview(const ImageStored& image, QSize size);
// One channel's curve with its band handles, as its EQ page shows it
// (wire: 0..1 inputs, 2..5 outputs).
QImage RenderChannel(const CAudio_Data& image, int wire, QSize size);
// Reads, draws and writes; the picture appears only when it is complete.
PlotOutcome PlotProgramFile(const PlotRequest& request);
