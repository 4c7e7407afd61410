#pragma once
// Small packages built in memory for the XLSX reader tests.
#include <QByteArray>
#include <QString>

#include <map>

namespace xlsxread {

using TParts = std::map<QString, QByteArray>;

// The parts of a one-sheet workbook ("Sheet1") whose sheetData is the given
// XML; styles and shared strings are added when not empty.
TParts OneSheet(const QByteArray& sheetData, const QByteArray& sharedStrings = {}, const QByteArray& styles = {});
// The parts zipped (deflated) into a package.
QByteArray Zip(const TParts& parts);

}  // namespace xlsxread
