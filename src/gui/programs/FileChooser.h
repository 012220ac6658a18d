#pragma once

#include <memory>

#include <QString>

class QWidget;

// The two kinds of preset file: a program file holds one device image, a
// program-set file the six programs.
enum class PresetKind { Program, ProgramSet };

// Pattern of a kind's files, "*.dat" or "*.dia".
QString PresetPattern(PresetKind kind);
// The extension a chosen path must contain, ".dat" or ".dia".
QString PresetExtension(PresetKind kind);

// Asks the user for a preset file. The program's own asks through file
// dialogs; tests answer themselves.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // A path to store to; empty when the user cancelled. Asks before an
    // existing file is overwritten.
    virtual QString ChooseStore(QWidget* parent, const QString& folder, PresetKind kind) = 0;
    // An existing file to recall; empty when the user cancelled.
    virtual QString ChooseRecall(QWidget* parent, const QString& folder, PresetKind kind) = 0;
};

// Modal file dialogs that open in `folder` and list the files of the kind.
std::unique_ptr<FileChooser> MakeDialogFileChooser();
