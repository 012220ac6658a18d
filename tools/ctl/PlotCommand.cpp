// qb760ctl plot FILE [--program N] -o OUT.png [--size WxH]: the overview
// graph of a program, drawn by the window's painting code.
#include <charconv>
#include <memory>

#include <QGuiApplication>

#include "CtlCommon.h"
#include "GraphPlot.h"
#include "ProgramFiles.h"

namespace {
bool Whole(const std::string& text, int& out) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool ParseSize(const std::string& text, QSize& size) {
    const auto x = text.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !Whole(text.substr(0, x), w) || !Whole(text.substr(x + 1), h))
        return false;
    size = QSize(w, h);
    return true;
}

constexpr int MinWidth = 200, MinHeight = 100, MaxWidth = 8000, MaxHeight = 4000;
} // namespace

bool IsPlotCommand(const std::string& command) {
    return command == "plot";
}

int RunPlotCommand(const CtlOptions& o, CtlIo& io) {
    PlotRequest request;
    for (std::size_t i = 0; i < o.Args.size(); ++i) {
        const std::string& a = o.Args[i];
        const bool hasValue = i + 1 < o.Args.size();
        if (a == "--program" && hasValue) {
            if (!Whole(o.Args[++i], request.Program) || request.Program < 1 ||
                request.Program > ProgramCount) {
                io.Err += "qb760ctl: " + OutOfRange(a, 1, ProgramCount, o.Args[i]) + "\n";
                return ExitUsage;
            }
        } else if (a == "-o" && hasValue) {
            request.Output = QString::fromLocal8Bit(o.Args[++i].c_str());
        } else if (a == "--size" && hasValue) {
            if (!ParseSize(o.Args[++i], request.Size) || request.Size.width() < MinWidth ||
                request.Size.height() < MinHeight || request.Size.width() > MaxWidth ||
                request.Size.height() > MaxHeight) {
                io.Err += "qb760ctl: --size takes WIDTHxHEIGHT, from 200x100 to 8000x4000 pixels\n";
                return ExitUsage;
            }
        } else if (request.File.isEmpty() && !a.empty() && a[0] != '-') {
            request.File = QString::fromLocal8Bit(a.c_str());
        } else {
            io.Err += "qb760ctl: plot: unexpected argument " + a + "\n";
            return ExitUsage;
        }
    }
    if (request.File.isEmpty() || request.Output.isEmpty()) {
        io.Err += "qb760ctl: plot needs FILE and -o OUT.png\n";
        return ExitUsage;
    }

    // Text needs a GUI application; no display is needed for drawing.
    std::unique_ptr<QGuiApplication> app;
    if (!QCoreApplication::instance()) {
        static int argc = 3;
        static char arg0[] = "qb760ctl";
        static char arg1[] = "-platform";
        static char arg2[] = "offscreen";
        static char* argv[] = {arg0, arg1, arg2, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        io.Err += "qb760ctl: plot cannot draw text in a process without a GUI application\n";
        return ExitDevice;
    }

    const PlotOutcome r = PlotProgramFile(request);
    if (r.Result == PlotOutcome::Kind::Done)
        return ExitOk;
    io.Err += "qb760ctl: " + r.Error + "\n";
    return r.Result == PlotOutcome::Kind::Usage ? ExitUsage : ExitFile;
}
