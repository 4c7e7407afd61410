#pragma once
// Sheet names as a workbook file (.xlsx or .xls) may hold them: the characters
// []:*?/\ replaced, an empty name made "Sheet1", at most 31 characters, and
// unique without regard to case (a clash gets a counter, the base shortened
// to keep it).
#include <QStringList>

QStringList Xc12SafeSheetNames(const QStringList& names);
