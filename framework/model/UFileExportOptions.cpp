#include "framework/model/UFileExportOptions.h"

void TFileExportOptions::SetDestFields(const QStringList& names, const TFieldValueMap& dateFormats,
                                       const TFieldValueMap& nullIfs, const QStringList& numericNames) {
    FDestFields.ColumnNames = names;
    FDestFields.DateFormats = dateFormats;
    FDestFields.NullIfs = nullIfs;
    FDestFields.NumberColumns = numericNames;
}
