/*
 * Builds the output path suggested to the user from a name, the folder in use and an extension.
 * The source-driven variant picks the name, calls the general one, and calls it again if the
 * result would be the source file.
 */
#include "framework/model/UDestFileProposal.h"

#include <QFileInfo>

#include "framework/core/USystemUtil.h"
#include "framework/model/UDestFolderOptions.h"
#include "framework/model/UFileMover.h"
#include "framework/model/UFileSourceOptions.h"

QString ProposeDestFileName(const QString& currentFile, const QString& name, const QString& defaultExt) {
    QString s = name;
    for (QChar& c : s)
        if (c == QLatin1Char('*') || c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char('|'))
            c = QLatin1Char('_');
    s.remove(QLatin1Char('"'));
    s = SafeFileNameComponent(s.toLower());
    const qsizetype slash = currentFile.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? currentFile.left(slash + 1) : DocumentsFolder() + QLatin1Char('/');
    // The dot is added here, so defaultExt comes without one: "/out/a.csv", "Q1/Sales" and "txt"
    // give "/out/q1_sales.txt".
    return folder + s + QLatin1Char('.') + defaultExt;
}

QString ProposeDestFileForSource(const TSourceOptions& source, bool nTo1, const QString& currentFile,
                                 const QString& defaultExt) {
    const auto* file = dynamic_cast<const TFileSourceOptions*>(&source);
    const QString baseName = file ? QFileInfo(file->GetFileName()).completeBaseName() : source.DisplayName;
    QString proposed = ProposeDestFileName(currentFile, nTo1 ? source.ItemName : baseName, defaultExt);
    // Passing the first proposal as the current file keeps its folder: "/data/sales.csv" becomes
    // "/data/sales_1.csv".
    if (file && IsSameFile(proposed, file->GetFileName())) {
        QString other = baseName;
        other.replace(QLatin1Char('*'), QLatin1Char('_'));
        proposed = ProposeDestFileName(proposed, other + QStringLiteral("_1"), defaultExt);
    }
    return proposed;
}
