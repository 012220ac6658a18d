// The preset files of the program manager: program files (.dat) and
// program-set files (.dia) in "MusicFile", and what a load sends.
#include <QFile>

#include "CorvanDoc.h"
#include "CorvanView.h"
#include "FStatic.h"

namespace {
const QString WriteError = QStringLiteral("MusicFile Write Error");
const QString ReadError = QStringLiteral("MusicFile read Error");
const QString ExtensionError = QStringLiteral("Read MusicFile  Error");

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
} // namespace

void CCorvanView::SetDeviceName(int index, const std::string& name) {
    if (index < 0 || index >= NameCount)
        return;
    Names[static_cast<std::size_t>(index)] = name;
    Sess.SetDeviceName(index, name);
}

QString CCorvanView::ChooseFile(QWidget* over, PresetKind kind, bool store) {
    QWidget* parent = over ? over : this;
    return store ? Chooser->ChooseStore(parent, MusicDir, kind)
                 : Chooser->ChooseRecall(parent, MusicDir, kind);
}

// Unreadable and malformed files alike: the fixed text, and why.
void CCorvanView::FileReadFailed(const FileResult& r) {
    Message(ReadError, QMessageBox::Warning, QString::fromLocal8Bit(r.Error.c_str()));
}

bool CCorvanView::StoreProgramFile(QWidget* over) {
    QString path = ChooseFile(over, PresetKind::Program, true);
    if (path.isEmpty())
        return false;
    if (!path.contains(PresetExtension(PresetKind::Program)))
        path += PresetExtension(PresetKind::Program);
    // Under the name the device gives the program in use; the image takes
    // it only once the file is written.
    const std::string name = Names[static_cast<std::size_t>(State.CurrentProgram)];
    CAudio_Data image = ImageForStoring();
    image.SetProgramName(name);
    const FileResult r = SaveProgramFile(Native(path), image);
    if (!r.Ok) {
        Message(WriteError, QMessageBox::Warning, QString::fromLocal8Bit(r.Error.c_str()));
        return false;
    }
    Doc.Device().SetProgramName(name);
    return true;
}

void CCorvanView::LoadProgramFile(QWidget* over) {
    const QString path = ChooseFile(over, PresetKind::Program, false);
    if (path.isEmpty())
        return;
    if (!path.contains(PresetExtension(PresetKind::Program))) {
        Message(ExtensionError);
        return;
    }
    // The image changes only when the whole file is good.
    const FileResult r = ::LoadProgramFile(Native(path), Doc.Device());
    if (!r.Ok) {
        FileReadFailed(r);
        return;
    }
    const int program = State.CurrentProgram;
    SetDeviceName(program, Doc.Device().ProgramName());
    ShowProgramLabel(program);
    RefreshStrips();
    GraphCtl->Redraw();
    Sess.KeepLinkAfterStore();
    Sess.StoreProgramToDevice(program);
}

bool CCorvanView::StoreProgramSetFile(QWidget* over) {
    QString path = ChooseFile(over, PresetKind::ProgramSet, true);
    if (path.isEmpty())
        return false;
    if (!path.contains(PresetExtension(PresetKind::ProgramSet)))
        path += PresetExtension(PresetKind::ProgramSet);
    const FileResult r = SaveProgramSetFile(Native(path), Doc.Programs());
    if (!r.Ok) {
        Message(WriteError, QMessageBox::Warning, QString::fromLocal8Bit(r.Error.c_str()));
        return false;
    }
    return true;
}

void CCorvanView::LoadProgramSetFile(QWidget* over) {
    const QString path = ChooseFile(over, PresetKind::ProgramSet, false);
    if (path.isEmpty())
        return;
    if (!path.contains(PresetExtension(PresetKind::ProgramSet))) {
        Message(ExtensionError);
        return;
    }
    ProgramImages& programs = Doc.Programs();
    const FileResult r = ::LoadProgramSetFile(Native(path), programs);
    if (!r.Ok) {
        FileReadFailed(r);
        return;
    }
    // The programs go back to the device under the names they were stored
    // with, not under whatever the device calls them now.
    for (int p = 0; p < ProgramCount; ++p)
        SetDeviceName(p, programs[static_cast<std::size_t>(p)].ProgramName());
    const int program = State.CurrentProgram;
    Doc.Device().CopyChannelsFrom(programs[static_cast<std::size_t>(program)]);
    ShowProgramLabel(program);
    RefreshStrips();
    GraphCtl->Redraw();
    Sess.SendProgramSet();
}
