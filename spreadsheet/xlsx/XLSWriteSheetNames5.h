#pragma once
// Sheet names as a package may hold them: the names every workbook file takes.
#include "spreadsheet/model/Xc12SheetNames.h"

inline QStringList XlsxWriterSheetNames(const QStringList& names) { return Xc12SafeSheetNames(names); }
