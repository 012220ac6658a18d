// qb760-server: the remote-control service.
#include <QGuiApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

#include "ApiServer.h"
#include "ServerArgs.h"
#include "TokenFile.h"

namespace {

enum Exit : int { ExitOk = 0, ExitFailed = 1, ExitUsage = 2, ExitFile = 3 };

int StopPipe[2] = {-1, -1};

// SIGTERM and SIGINT end the event loop through a pipe: a signal handler
// may do no more than write.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(StopPipe[1], &byte, 1);
}

int Fail(const std::string& message, int status) {
    std::cerr << "qb760-server: " << message << std::endl;
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    ServerOptions options;
    std::string error;
    if (!ParseServerArgs(args, options, error))
        return Fail(error + "\n" + ServerUsage, ExitUsage);
    if (options.Help) {
        std::cout << ServerUsage;
        return ExitOk;
    }
    std::string token;
    if (!options.TokenFile.empty() && !ReadTokenFile(options.TokenFile, token, error))
        return Fail(error, ExitFile);

    // The pictures are drawn with text, which needs a GUI application but no display.
    static int appArgc = 3;
    static char arg0[] = "qb760-server";
    static char arg1[] = "-platform";
    static char arg2[] = "offscreen";
    static char* appArgv[] = {arg0, arg1, arg2, nullptr};
    QGuiApplication app(appArgc, appArgv);

    QList<QHostAddress> addresses;
    if (!ApiServer::Resolve(options.ListenHost, addresses, error))
        return Fail(error, ExitUsage);
    if (ApiServer::Exposed(addresses) && token.empty())
        return Fail("listening on " + options.ListenHost.toStdString() +
                        ", which is not the loopback, needs --token-file: anyone on the network could "
                        "change the devices",
                    ExitUsage);

    ApiServer server({options.Devices, {}, token, {}});
    if (!server.Listen(options.ListenHost, addresses, options.ListenPort, error))
        return Fail(error, ExitFailed);

    if (::pipe2(StopPipe, O_CLOEXEC) != 0)
        return Fail("cannot make a pipe for the signals", ExitFailed);
    QSocketNotifier stop(StopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    QString shown = options.ListenHost;
    if (shown.contains(':'))
        shown = '[' + shown + ']';
    std::cout << "listening on http://" << shown.toStdString() << ":" << server.Port() << "/" << std::endl;
    server.Start();
    return app.exec();
}
