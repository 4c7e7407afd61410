/*
 * Turns raw names into sheet names in two steps: CleanName fixes each one alone, then
 * Xc12SafeSheetNames settles clashes in input order, so the earliest holder keeps its cleaned
 * name.
 */
#include "spreadsheet/model/Xc12SheetNames.h"

#include <QSet>

namespace {

constexpr int MaxSheetName = 31;

QString CleanName(const QString& name) {
    QString s = name;
    for (QChar& c : s)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = u'_';
    // A name may not begin or end with an apostrophe.
    while (s.startsWith(u'\''))
        s.remove(0, 1);
    while (s.endsWith(u'\''))
        s.chop(1);
    // Tested after the apostrophes are gone, so a name of nothing but apostrophes also ends here.
    if (s.trimmed().isEmpty())
        s = QStringLiteral("Sheet1");
    if (s.size() > MaxSheetName) {
        s.truncate(MaxSheetName);
        // Never split a surrogate pair.
        if (s.back().isHighSurrogate())
            s.chop(1);
    }
    return s;
}

}  // namespace

QStringList Xc12SafeSheetNames(const QStringList& names) {
    QStringList result;
    QSet<QString> used;
    for (const QString& raw : names) {
        const QString base = CleanName(raw);
        QString name = base;
        // Each try starts again from the base: "Data", "data" give "Data", "data_2", and a
        // 31-character base keeps 29 characters before "_2".
        for (int n = 2; used.contains(name.toCaseFolded()); ++n) {
            const QString suffix = QStringLiteral("_%1").arg(n);
            QString stem = base.left(MaxSheetName - int(suffix.size()));
            if (!stem.isEmpty() && stem.back().isHighSurrogate())
                stem.chop(1);
            name = stem + suffix;
        }
        used.insert(name.toCaseFolded());
        result << name;
    }
    return result;
}
