#pragma once
#include <QString>

#include "framework/core/UStringUtil.h"

// Small text cuts of the date rewriting rules, besides those of UStringUtil
// (TextBefore, TextAfter, RightChars, DropRightChars). Positions count from
// 1; a cut beyond the end yields what is there.
namespace DateText {

// n characters from position p (1-based).
inline QString Mid(const QString& x, qsizetype p, qsizetype n) {
    if (p < 1 || n <= 0 || p > x.size())
        return QString();
    return x.mid(p - 1, n);
}
inline QString Trim(const QString& x) {
    qsizetype b = 0, e = x.size();
    while (b < e && x[b].unicode() <= 0x20)
        ++b;
    while (e > b && x[e - 1].unicode() <= 0x20)
        --e;
    return x.mid(b, e - b);
}
inline QString ReplaceFirst(const QString& x, const QString& a, const QString& b) {
    const qsizetype p = x.indexOf(a);
    if (p < 0)
        return x;
    QString r = x;
    r.replace(p, a.size(), b);
    return r;
}
inline QString ReplaceAll(QString x, const QString& a, const QString& b) { return x.replace(a, b); }

// Runs of "f" from 12 down to 1 replaced by what name gives for the run length.
template <class F>
QString ReplaceFractionRuns(QString text, F name) {
    for (int n = 12; n >= 1; --n) {
        const QString run(n, QLatin1Char('f'));
        if (text.contains(run))
            text.replace(run, name(n));
    }
    return text;
}

}  // namespace DateText
