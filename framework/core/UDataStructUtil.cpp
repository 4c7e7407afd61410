/*
 * Makes names distinct, looks names up and trims blank items off the end of a list.
 * NextNumberedName derives one numbered name from another, while UniqueNames settles a whole list
 * at once and keeps its length and positions. The functions share no state.
 */
#include "framework/core/UDataStructUtil.h"

#include <QSet>

#include "framework/core/UStringUtil.h"

// With maxLength 8 and suffixWidth 3, "Sheet" gives "Sheet_01", and that gives "Sheet_02". A tail
// that is not an underscore and digits is replaced, and counting starts at 1.
QString NextNumberedName(const QString& name, int maxLength, int suffixWidth) {
    const int keep = qMax(0, maxLength - suffixWidth);
    const QString head = name.left(keep);
    int counter = 1;
    if (name.size() > keep) {
        const QString rest = name.mid(keep);
        if (rest.startsWith(u'_')) {
            const QString digits = rest.mid(1);
            bool ok = !digits.isEmpty();
            for (QChar c : digits)
                ok = ok && c.isDigit() && c.unicode() < 128;
            // toInt clears ok when the number overflows an int, and the counter then stays 1.
            const int n = ok ? digits.toInt(&ok) : 0;
            if (ok)
                counter = n + 1;
        }
    }
    return head + u'_' + PadLeft(QString::number(counter), suffixWidth - 1, u'0');
}

// The names a, a, a_2 give a, a_3, a_2: the second a may not take a_2, because a later column
// holds it.
QStringList UniqueNames(const QStringList& names, Qt::CaseSensitivity cs, const QList<int>& order) {
    const auto key = [cs](const QString& name) { return cs == Qt::CaseSensitive ? name : name.toCaseFolded(); };
    QSet<QString> taken;  // every name a column holds, and every name given
    for (const QString& name : names)
        taken.insert(key(name));
    QList<int> claims;
    QSet<int> listed;
    // Indexes out of range or repeated are skipped. Names listed in order claim first and so keep
    // their spelling; the others follow by position.
    for (int i : order)
        if (i >= 0 && i < names.size() && !listed.contains(i)) {
            claims << i;
            listed.insert(i);
        }
    for (int i = 0; i < names.size(); ++i)
        if (!listed.contains(i))
            claims << i;
    QStringList out(names.size());
    QSet<QString> claimed;
    for (int i : claims) {
        const QString& base = names[i];
        QString name = base;
        if (claimed.contains(key(name))) {
            for (int n = 2; taken.contains(key(name)); ++n)
                name = base + u'_' + QString::number(n);
            taken.insert(key(name));
        }
        claimed.insert(key(name));
        out[i] = name;
    }
    return out;
}

void RemoveTrailingBlankItems(QStringList& list) {
    while (!list.isEmpty() && list.last().trimmed().isEmpty())
        list.removeLast();
}

int IndexOfName(const QStringList& names, const QString& name) {
    const qsizetype exact = names.indexOf(name);
    if (exact >= 0)
        return int(exact);
    int found = -1;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
            // A second match that differs only in case makes the answer ambiguous: with "ID" and
            // "id" in the list, "Id" gives -1.
            if (found >= 0)
                return -1;
            found = int(i);
        }
    return found;
}
