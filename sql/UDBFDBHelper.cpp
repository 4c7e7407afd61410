#include "sql/UDBFDBHelper.h"

#include "common/src/base/UException.h"

void TDBFDBHelper::AdjustFieldTypes(QStringList&) const {}

void TDBFDBHelper::AdjustForPlainDbf(QStringList& fieldTypes) {
    for (QString& line : fieldTypes) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq);
        const QString type = line.mid(eq + 1).toLower();
        QString result = line.mid(eq + 1);
        if (type.contains(QLatin1String("varchar")))
            result = type == QLatin1String("varchar(255)") ? QStringLiteral("char(254)")
                                                           : type.mid(type.indexOf(QLatin1String("var")) + 3);
        else if (type.contains(QLatin1String("datetime")))
            result = QStringLiteral("date");
        else if (type == QLatin1String("integer") || type == QLatin1String("double") || type == QLatin1String("float"))
            result = QStringLiteral("numeric");
        line = name + QLatin1Char('=') + result;
    }
}
