#pragma once
#include <QString>

// Small text cuts of the date rewriting rules. Positions count from 1; a cut
// beyond the end yields what is there, a missing separator an empty piece.
namespace DateText {

// The text before / after the first occurrence of s; empty when s is absent.
inline QString Before(const QString& x, const QString& s) {
    const qsizetype p = x.indexOf(s);
    return p < 0 ? QString() : x.left(p);
}
inline QString After(const QString& x, const QString& s) {
    const qsizetype p = x.indexOf(s);
    return p < 0 ? QString() : x.mid(p + s.size());
}
inline QString Right(const QString& x, qsizetype n) { return n <= 0 ? QString() : x.right(n); }
inline QString DropRight(const QString& x, qsizetype n) {
    return n <= 0 ? x : x.left(qMax<qsizetype>(0, x.size() - n));
}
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
