#pragma once
#include <QString>

// A column as the conversion's messages name it: "column 2 [Name]", its index
// counted from 0 as the loop's "Col: 2 [Name]" counts it, so the two lines of
// one record error name one column alike. No brackets without a name.
inline QString ColumnText(int columnIndex, const QString& name = QString()) {
    QString text = QStringLiteral("column ") + QString::number(columnIndex);
    if (!name.isEmpty())
        text += QStringLiteral(" [") + name + QLatin1Char(']');
    return text;
}
