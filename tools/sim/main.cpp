#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "SimArgs.h"
#include "SimServer.h"

namespace {

int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &c, 1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SimOptions options;
    QString error;
    if (!ParseSimArgs(app.arguments().mid(1), options, error)) {
        std::fprintf(stderr, "qb760-sim: %s\n%s", qPrintable(error), SimUsage);
        return 2;
    }
    if (options.Help) {
        std::fputs(SimUsage, stdout);
        return 0;
    }
    CSimDevice device;
    device.RecordReceivedFrames(false); // runs for hours: keep no log of every poll
    if (!options.State.isEmpty()) {
        const FileResult loaded = device.LoadState(options.State.toStdString());
        if (!loaded.Ok) {
            std::fprintf(stderr, "qb760-sim: %s: %s\n", qPrintable(options.State), loaded.Error.c_str());
            return 3;
        }
    }
    // A clean exit on SIGINT and SIGTERM removes the USB socket file. Set up
    // before the socket is made and announced: callers take the announcement
    // as the sign that they may connect or stop us.
    if (pipe(SignalPipe) == 0) {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
    }
    QSocketNotifier stop(SignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    CSimServer server(device, options);
    if (options.Trace)
        server.SetTrace([](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
    if (!server.Start(error)) {
        std::fprintf(stderr, "qb760-sim: %s\n", qPrintable(error));
        return server.RefusedOption() ? 2 : 1;
    }
    // The pseudo-terminal's path comes first, alone on its line, for scripts.
    if (options.Pty)
        std::printf("%s\n", qPrintable(server.PtyPath()));
    if (options.TcpPort >= 0) {
        std::printf("tcp %s:%u\n", qPrintable(options.TcpAddress), server.TcpPort());
        if (options.ReconnectPort >= 0)
            std::printf("reconnect %s:%u\n", qPrintable(options.TcpAddress), server.ReconnectPort());
    }
    if (!options.UsbSocket.isEmpty())
        std::printf("usb %s\n", qPrintable(options.UsbSocket));
    std::fflush(stdout);

    return app.exec();
}
