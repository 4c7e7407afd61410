/*
 * Builds a destination page's grid row by row: the file or folder edit, the encoding box, then the
 * rows a derived form adds, with Finish as the last call. TDestFileUIPackage::Bind finds
 * edtDataFile and cbbEncoding by these object names, so they must change together.
 */
#include "framework/ui/UDestPageForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "framework/ui/UFileNameEdit.h"

TDestPageForm::TDestPageForm(const QString& objectName, bool withFolder, const QString& defaultExt,
                             const QString& filter, QWidget* parent)
    : QWidget(parent), FGrid(new QGridLayout(this)), FWithFolder(withFolder) {
    setObjectName(objectName);
    FGrid->setColumnStretch(1, 1);
    if (withFolder) {
        auto* folder = Named(new TFileNameEdit, "edtDataFolder");
        folder->DirectoryMode = true;
        AddRow(QStringLiteral("Data Folder:"), folder, "Label3");
    } else {
        auto* file = Named(new TFileNameEdit, "edtDataFile");
        file->DefaultExt = defaultExt;
        file->Filter = TFileNameEdit::QtFilter(filter);
        file->SaveMode = true;
        AddRow(QStringLiteral("Filename:"), file, "Label3");
    }
    auto* encoding = Named(new QComboBox, "cbbEncoding");
    // TDestFileView::SetEncoding looks up a session's encoding among these texts exactly, so a
    // reworded entry would no longer be found.
    encoding->addItems(
        {QStringLiteral("ANSI"), QStringLiteral("UTF-8"), QStringLiteral("UTF-8 + BOM"), QStringLiteral("Unicode")});
    // A new destination holds any character; a loaded session shows its own choice.
    encoding->setCurrentText(QStringLiteral("UTF-8"));
    AddRow(QStringLiteral("Encoding:"), encoding, "lblEncoding", 1);
}

QLabel* TDestPageForm::AddRow(const QString& caption, QWidget* control, const char* labelName, int columnSpan) {
    QLabel* label = nullptr;
    if (!caption.isEmpty()) {
        label = new QLabel(caption, this);
        if (labelName)
            label->setObjectName(QString::fromLatin1(labelName));
        label->setBuddy(control);
        FGrid->addWidget(label, FRow, 0);
    }
    // An empty caption gives no label and a null result, but the control still goes into column 1.
    FGrid->addWidget(control, FRow, 1, 1, columnSpan);
    ++FRow;
    return label;
}

void TDestPageForm::Finish() {
    // On a file page with just the two base rows, row 2 takes the spare height and the label lands
    // in row 3, at the bottom.
    FGrid->setRowStretch(FRow++, 1);
    if (!FWithFolder) {
        auto* columnsMap = new QLabel(QStringLiteral("Columns Map"), this);
        columnsMap->setObjectName(QStringLiteral("lbl4"));
        FGrid->addWidget(columnsMap, FRow++, 0, 1, -1);
    }
}
