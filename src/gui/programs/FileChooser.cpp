#include "FileChooser.h"

#include <QFileDialog>

QString PresetPattern(PresetKind kind) {
    return kind == PresetKind::Program ? QStringLiteral("*.dat") : QStringLiteral("*.dia");
}

QString PresetExtension(PresetKind kind) {
    return kind == PresetKind::Program ? QStringLiteral(".dat") : QStringLiteral(".dia");
}

namespace {
class DialogFileChooser final : public FileChooser {
public:
    QString ChooseStore(QWidget* parent, const QString& folder, PresetKind kind) override {
        return Run(parent, folder, kind, QFileDialog::AcceptSave, QFileDialog::AnyFile);
    }
    QString ChooseRecall(QWidget* parent, const QString& folder, PresetKind kind) override {
        return Run(parent, folder, kind, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    }

private:
    // No default extension: the file operations add it as they always have.
    static QString Run(QWidget* parent, const QString& folder, PresetKind kind,
                       QFileDialog::AcceptMode accept, QFileDialog::FileMode mode) {
        QFileDialog dialog(parent, QString(), folder, PresetPattern(kind));
        dialog.setAcceptMode(accept);
        dialog.setFileMode(mode);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().first();
    }
};
} // namespace

std::unique_ptr<FileChooser> MakeDialogFileChooser() {
    return std::make_unique<DialogFileChooser>();
}
