#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for.
struct StartupOptions {
    // "-RegServer" or "/UnregServer" (any letter case) ends the program at
    // once: there is no server to register on this platform.
    bool RegistrationSwitch = false;
    // An in-process simulated device on the network choice of the Connect dialog.
    bool Demo = false;
    bool Help = false; // --help: the usage on standard output, then stop
    QString Document;
    QString Error; // an unknown option
};

StartupOptions ParseCommandLine(const QStringList& arguments);

extern const char* const StartupUsage;

// The application: start values, the document, the main window, and the
// message loop. Returns the process exit code.
int RunApplication(int argc, char** argv);

inline const QString ApplicationName = QStringLiteral("QB760");
inline const QString ProfileRoot = QStringLiteral("Local AppWizard-Generated Applications");
inline const QString WindowTitle = QStringLiteral("QB760 Pc Software 1.5");

// The message for a document that could not be opened at start.
QString DocumentFailed(const QString& path, const std::string& error);
