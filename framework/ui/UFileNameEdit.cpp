/*
 * Adds a browse button to a line edit and turns the user's choice in a folder, open or save dialog
 * into the edit's text. The mode fields are read at each click, so they can be set after
 * construction.
 */
#include "framework/ui/UFileNameEdit.h"

#include <QAction>
#include <QFileInfo>
#include <QStyle>

#include "framework/ui/UUiServices.h"

TFileNameEdit::TFileNameEdit(QWidget* parent) : QLineEdit(parent) {
    QAction* browse = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setToolTip(QStringLiteral("Browse"));
    QObject::connect(browse, &QAction::triggered, this, [this] { Browse(); });
}

void TFileNameEdit::Browse() {
    // Directory mode wins over SaveMode. As with files, an empty answer leaves the text untouched.
    if (DirectoryMode) {
        const QString folder = UiServices().FolderName(
            this, DialogCaption.isEmpty() ? QStringLiteral("Select Folder") : DialogCaption, text());
        if (!folder.isEmpty())
            setText(folder);
        return;
    }
    const QString caption = DialogCaption.isEmpty() ? QStringLiteral("Select File") : DialogCaption;
    QString name = SaveMode ? UiServices().SaveFileName(this, caption, text(), Filter)
                            : UiServices().OpenFileName(this, caption, text(), Filter);
    if (name.isEmpty())
        return;
    // With the default "csv", "report" becomes "report.csv", while "report.v2" stays, as it
    // already has a suffix.
    if (SaveMode && !DefaultExt.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + DefaultExt;
    setText(name);
}

QString TFileNameEdit::QtFilter(const QString& pairs) {
    if (!pairs.contains(u'|'))
        return pairs;
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    // Parts are taken two by two, so a trailing text without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << (pattern.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : pattern.trimmed());
        // Without a bracket indexOf gives -1, and left(-1) returns the whole text.
        const QString words = parts[i].left(parts[i].indexOf(u'(')).trimmed();
        filters << words + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}
