#include "GraphPlot.h"

#include <vector>

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include "DialogUnits.h"
#include "FormFont.h"
#include "GraphPainter.h"
#include "ProgramFiles.h"

namespace {
// The graph sits in a sunken frame two pixels wide.
constexpr int FrameWidth = 2;
constexpr int GraphWidthUnits = 531;
constexpr int GraphHeightUnits = 140;

PlotOutcome Fail(PlotOutcome::Kind kind, std::string error) {
    return {kind, std::move(error)};
}
} // namespace

QSize DefaultPlotSize() {
    const DialogUnits du(FormFont());
    return {du.X(GraphWidthUnits) - 2 * FrameWidth, du.Y(GraphHeightUnits) - 2 * FrameWidth};
}

QImage RenderOverview(const ImageStored& stored, QSize size) {
    CAudio_Data image;
    image.AssignStored(stored);
    const GraphLayout layout = GraphLayout::For(size.width(), size.height());
    image.SetGraphRect(layout.Plot);
    for (int n = 0; n < CAudio_Data::ChannelCount; ++n)
        image.Channel(n).SetCurveShown(1);
    return GraphPaint::Full(layout, FormFont(), {&image, ModeOverview, 0, 0, nullptr}, 1.0);
}

QImage RenderChannel(const CAudio_Data& live, int wire, QSize size) {
    CAudio_Data image = live; // the painting lays out handles in the image it draws
    const GraphLayout layout = GraphLayout::For(size.width(), size.height());
    image.SetGraphRect(layout.Plot);
    const bool input = wire < CAudio_Data::InputCount();
    const int index = input ? wire : wire - CAudio_Data::InputCount();
    return GraphPaint::Full(
        layout, FormFont(),
        {&image, input ? ModeInputEq : ModeOutputEq, input ? index : 0, input ? 0 : index, nullptr}, 1.0);
}

PlotOutcome PlotProgramFile(const PlotRequest& r) {
    const std::string path = QFile::encodeName(r.File).toStdString();
    std::vector<std::uint8_t> bytes;
    if (const FileResult read = ReadWholeFile(path, bytes); !read.Ok)
        return Fail(PlotOutcome::Kind::FileError, read.Error);

    ProgramSetStored set;
    bool isSet = false;
    if (const FileResult decoded = DecodeEitherFile(bytes, set, isSet); !decoded.Ok)
        return Fail(PlotOutcome::Kind::FileError, path + ": " + decoded.Error);
    if (!isSet && r.Program > 1)
        return Fail(PlotOutcome::Kind::Usage,
                    path + " holds one program; --program applies to program-set files");
    const ImageStored& chosen = set[static_cast<std::size_t>(isSet && r.Program > 0 ? r.Program - 1 : 0)];

    const QSize size = r.Size.isEmpty() ? DefaultPlotSize() : r.Size;
    const QImage picture = RenderOverview(chosen, size);
    QSaveFile out(r.Output);
    if (!out.open(QIODevice::WriteOnly) || !picture.save(&out, "PNG") || !out.commit())
        return Fail(PlotOutcome::Kind::FileError, "cannot write " +
                                                      QFile::encodeName(r.Output).toStdString() + ": " +
                                                      out.errorString().toStdString());
    return {};
}
