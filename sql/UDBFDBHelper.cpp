/*
 * Rewrites column types in place for plain dBASE tables. AdjustFieldTypes asks CurrentDbfFormat
 * for the format and passes the list to AdjustForPlainDbf, unless there is no connection to ask or
 * the format keeps the richer types.
 */
#include "sql/UDBFDBHelper.h"

#include "framework/engine/UAppDatabase.h"
#include "sql/UDBConnection.h"
#include "sql/UDBObjectFactory.h"

std::optional<QString> TDBFDBHelper::CurrentDbfFormat() {
    TAppDatabase* current = TargetDBObjectFactory() ? TargetDBObjectFactory() : SourceDBObjectFactory();
    auto* factory = dynamic_cast<TDBObjectFactory*>(current);
    // A current database of another class, or one without a connection, counts as none.
    if (!factory || !factory->GetConnection())
        return std::nullopt;
    // An unset option gives an empty text rather than null, so it counts as a plain format and the
    // types are rewritten.
    return factory->GetConnection()->SpecificOptions.value(QStringLiteral("DBFFormat"));
}

void TDBFDBHelper::AdjustFieldTypes(QStringList& fieldTypes) const {
    const std::optional<QString> format = CurrentDbfFormat();
    if (!format)
        return;
    if (format->compare(QLatin1String("dfVisualFoxPro"), Qt::CaseInsensitive) == 0 ||
        format->compare(QLatin1String("dfAuto"), Qt::CaseInsensitive) == 0)
        return;
    AdjustForPlainDbf(fieldTypes);
}

void TDBFDBHelper::AdjustForPlainDbf(QStringList& fieldTypes) {
    for (QString& line : fieldTypes) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq);
        const QString type = line.mid(eq + 1).toLower();
        QString result = line.mid(eq + 1);
        // The test also matches nvarchar: nvarchar(20), cut after "var", becomes char(20). Length
        // 255 is a case of its own because a dBASE character field ends at 254.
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
