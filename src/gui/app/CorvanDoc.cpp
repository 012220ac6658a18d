#include "CorvanDoc.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

FileResult CCorvanDoc::OpenDocument(const QString& path) {
    // The loader leaves the image alone unless the whole file is good.
    return LoadProgramFile(QFile::encodeName(path).toStdString(), DeviceImage);
}

namespace RecentFiles {
namespace {
const QString Section = QStringLiteral("Recent File List");
QString Key(int i) {
    return Section + QStringLiteral("/File%1").arg(i + 1);
}
} // namespace

QStringList List(QSettings& settings) {
    QStringList files;
    for (int i = 0; i < Count; ++i) {
        const QString f = settings.value(Key(i)).toString();
        if (!f.isEmpty())
            files << f;
    }
    return files;
}

void Add(QSettings& settings, const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList files = List(settings);
    files.removeAll(full);
    files.prepend(full);
    for (int i = 0; i < Count; ++i) {
        if (i < files.size())
            settings.setValue(Key(i), files[i]);
        else
            settings.remove(Key(i));
    }
}
} // namespace RecentFiles
