#pragma once
#include <QString>
#include <QStringList>

#include "common/src/base/UObject.h"

// The description of one database table: columns, their types, nullability,
// defaults and indexes, as lines "name=value".
class TTableInfo : public TObject {
    QUORLANE_CLASS(TTableInfo)
public:
    QString Schema;
    QString TableName;
    QStringList Columns;
    QStringList ColumnTypes;
    QStringList Nullables;
    QStringList Extra1;
    QStringList Extra2;
    QStringList Defaults;
    QStringList IndexColumns;
    QStringList IndexKinds;
};
