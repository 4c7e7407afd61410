#include "framework/core/UDataStructUtil.h"

#include "framework/core/UStringUtil.h"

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
            const int n = ok ? digits.toInt(&ok) : 0;
            if (ok)
                counter = n + 1;
        }
    }
    return head + u'_' + PadLeft(QString::number(counter), suffixWidth - 1, u'0');
}

void RemoveTrailingBlankItems(QStringList& list) {
    while (!list.isEmpty() && list.last().trimmed().isEmpty())
        list.removeLast();
}
