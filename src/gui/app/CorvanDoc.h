#pragma once

#include <QString>

#include "Audio_Data.h"
#include "ProgramFiles.h"

class QSettings;

// The document: the device image and the six program images, for the whole run.
class CCorvanDoc {
public:
    CAudio_Data& Device() { return DeviceImage; }
    const CAudio_Data& Device() const { return DeviceImage; }
    ProgramImages& Programs() { return ProgramSet; }
    const ProgramImages& Programs() const { return ProgramSet; }

    // A program file into the device image. Nothing changes unless the whole
    // file is good; the error is a sentence for the user.
    FileResult OpenDocument(const QString& path);

private:
    CAudio_Data DeviceImage;
    ProgramImages ProgramSet;
};

// The most recently used document files, newest first, kept in the profile.
namespace RecentFiles {
inline constexpr int Count = 4;
QStringList List(QSettings& settings);
void Add(QSettings& settings, const QString& path);
} // namespace RecentFiles
