#include "sql/UAccessDBHelper.h"

#include "common/src/base/UException.h"

QString TAccessDBHelper::QuoteName(const QString& name) const {
    if (name.contains(QLatin1Char('[')) || name.contains(QLatin1Char(']')))
        throw Exception(
            QStringLiteral("The name \"%1\" holds a square bracket, which Access does not allow").arg(name));
    return QuoteWith(name, QLatin1Char('['), QLatin1Char(']'));
}
