#pragma once
// Peers that read what the XLSX writer writes: openpyxl, LibreOffice, the npm
// xlsx package; and the parts of a package as bytes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace xlsxpeers {

// Runs /usr/bin/python3 with the script and arguments; stdout, or a test failure.
QString Python(const char* script, const QStringList& args, int timeoutMs = 120000);
// Every sheet as openpyxl sees it: one line "sheet" per sheet, then
// "coord|data_type|repr(value)|number_format" per cell that has a value.
QString Openpyxl(const QString& path);
// The first sheet converted to CSV by LibreOffice, values as shown.
QString LibreOfficeCsv(const QString& path, const QString& outDir);
// The width in inches of the first column of each workbook's first sheet, as
// LibreOffice shows it (saved as flat OpenDocument); 0 where it gives none.
QList<double> LibreOfficeFirstColumnInches(const QStringList& paths, const QString& outDir);
// Node with the npm xlsx package (scripts/install-test-peers.sh installs it):
// "sheet" lines and "ref|t|v" per cell.
QString SheetJs(const QString& path);
// The named part of a zip package, its line breaks removed.
QByteArray PartBytes(const QString& path, const QString& part);
QStringList PartNames(const QString& path);

}  // namespace xlsxpeers
