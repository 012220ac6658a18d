#include "CorvanApp.h"

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include "AppState.h"
#include "CorvanDoc.h"
#include "CorvanView.h"
#include "DemoDevice.h"
#include "MainFrm.h"

const char* const StartupUsage =
    "usage: qb760 [--demo] [FILE.dat]\n"
    "  --demo      a simulated device on this computer: choose NetWork in the Connect dialog\n"
    "  FILE.dat    a program file to open\n";

StartupOptions ParseCommandLine(const QStringList& arguments) {
    StartupOptions o;
    const QStringList args = arguments.mid(1);
    // Any '-' or '/' followed by one of the switches up to the end of the line.
    const QString line = args.join(QLatin1Char(' '));
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] != QLatin1Char('-') && line[i] != QLatin1Char('/'))
            continue;
        const QString rest = line.mid(i + 1);
        if (rest.compare(QStringLiteral("RegServer"), Qt::CaseInsensitive) == 0 ||
            rest.compare(QStringLiteral("UnregServer"), Qt::CaseInsensitive) == 0) {
            o.RegistrationSwitch = true;
            return o;
        }
    }
    for (const QString& a : args) {
        if (a == QStringLiteral("--demo"))
            o.Demo = true;
        else if (a == QStringLiteral("--help") || a == QStringLiteral("-h"))
            o.Help = true;
        else if (a.startsWith(QStringLiteral("--")))
            o.Error = QStringLiteral("unknown option %1").arg(a);
        else if (o.Document.isEmpty())
            o.Document = a;
    }
    return o;
}

QString DocumentFailed(const QString& path, const std::string& error) {
    return QStringLiteral("%1 could not be opened: %2\nThe program starts with default settings.")
        .arg(QDir::toNativeSeparators(path), QString::fromStdString(error));
}

int RunApplication(int argc, char** argv) {
    // The registration switches end the program before anything is set up,
    // display or not.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const StartupOptions early = ParseCommandLine(raw);
    if (early.RegistrationSwitch)
        return 0;
    if (early.Help) { // no display needed
        std::fputs(StartupUsage, stdout);
        return 0;
    }

    QApplication app(argc, argv);
    app.setApplicationName(ApplicationName);
    app.setOrganizationName(ProfileRoot);
    const StartupOptions options = ParseCommandLine(app.arguments());
    if (!options.Error.isEmpty()) {
        std::fprintf(stderr, "qb760: %s\n%s", qPrintable(options.Error), StartupUsage);
        return 2;
    }

    // Every start gets the same start values; nothing is kept between runs
    // but the recent-file list.
    AppState state;
    CCorvanDoc doc;
    DriverSettings driver;
    std::unique_ptr<DemoDevice> demo;
    if (options.Demo) {
        demo = std::make_unique<DemoDevice>();
        QString error;
        if (!demo->Start(error)) {
            std::fprintf(stderr, "qb760: the demo device could not start: %s\n", qPrintable(error));
            return 1;
        }
        driver.Network = demo->Network();
        // The Connect dialog's network choice reaches the demo device.
        state.DeviceAddress = "127.0.0.1";
        std::fprintf(stderr, "qb760: demo device on 127.0.0.1:%u; press UnConnect and choose NetWork OK\n",
                     static_cast<unsigned>(driver.Network.Port));
    }

    QSettings profile;
    QString docError;
    if (!options.Document.isEmpty()) {
        const FileResult r = doc.OpenDocument(options.Document);
        if (r.Ok)
            RecentFiles::Add(profile, options.Document);
        else
            docError = DocumentFailed(options.Document, r.Error);
    }

    CMainFrame frame(state, doc, driver);
    frame.View().InitialUpdate(QDir::currentPath());
    frame.show();
    if (!docError.isEmpty()) {
        auto* box = new QMessageBox(QMessageBox::Warning, ApplicationName, docError, QMessageBox::Ok, &frame);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    return app.exec();
}
