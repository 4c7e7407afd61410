/*
 * Splits a marked statement text once into fragments and column slots, then joins them with values
 * for each record. Parse turns text built with SlotMark into the two lists, WithTail extends the
 * last fragment, and Fill alternates fragment and value in one pass. TSqlStatement points to a
 * template, holds one expression and one flag per column, and hands them to Fill.
 */
#include "sql/USqlTemplate.h"

#include <algorithm>

#include "common/src/base/UException.h"

namespace {
// Unicode noncharacters: never part of a name the writer accepts.
constexpr char16_t kOpen = 0xFDD0;
constexpr char16_t kClose = 0xFDD1;
}  // namespace

QString TSqlTemplate::SlotMark(int column) { return QChar(kOpen) + QString::number(column) + QChar(kClose); }

bool TSqlTemplate::HasMarkChar(const QString& text) {
    return text.contains(QChar(kOpen)) || text.contains(QChar(kClose));
}

TSqlTemplate TSqlTemplate::Parse(const QString& marked) {
    TSqlTemplate t;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = marked.indexOf(QChar(kOpen), from);
        if (open < 0)
            break;
        const qsizetype close = marked.indexOf(QChar(kClose), open);
        bool ok = false;
        // With no closing mark ok stays false, so a missing mark and a text that is no number both
        // end in the throw.
        const int column = close < 0 ? -1 : QStringView(marked).mid(open + 1, close - open - 1).toInt(&ok);
        if (!ok || column < 0)
            throw Exception(QStringLiteral("TSqlTemplate.Parse: a malformed value slot"));
        t.FFragments << marked.mid(from, open - from);
        t.FSlots.push_back(column);
        from = close + 1;
    }
    // Added even when empty: there is one fragment more than slots, and Fill relies on it when it
    // takes the last one.
    t.FFragments << marked.mid(from);
    return t;
}

TSqlTemplate TSqlTemplate::WithTail(const QString& tail) const {
    TSqlTemplate t = *this;
    if (t.FFragments.isEmpty())
        t.FFragments << QString();
    t.FFragments.last() += tail;
    return t;
}

QString TSqlTemplate::Fill(const std::vector<QString>& texts, const std::vector<char>& set, QStringView tail) const {
    static const QString null = QStringLiteral("null");
    qsizetype size = tail.size();
    for (const QString& f : FFragments)
        size += f.size();
    // 4 is the length of "null"; fragments "a(" and ")" with one unset slot need 2 + 1 + 4 = 7
    // characters.
    for (int c : FSlots)
        size += (size_t(c) < set.size() && set[size_t(c)]) ? texts[size_t(c)].size() : 4;
    QString out;
    out.reserve(size);
    for (size_t k = 0; k < FSlots.size(); ++k) {
        out += FFragments[qsizetype(k)];
        const size_t c = size_t(FSlots[k]);
        out += (c < set.size() && set[c]) ? texts[c] : null;
    }
    out += FFragments.last();
    out += tail;
    return out;
}

QString TSqlTemplate::Fill(const QStringList& texts) const {
    std::vector<QString> v(texts.begin(), texts.end());
    std::vector<char> set(v.size(), 1);
    return Fill(v, set);
}

void TSqlStatement::Start(const TSqlTemplate& sqlTemplate, size_t columnCount) {
    // Only the address is kept, so the template must outlive its use here.
    FTemplate = &sqlTemplate;
    FExprs.assign(columnCount, QString());
    FSet.assign(columnCount, 0);
}

void TSqlStatement::SetExpr(int column, QString expr) {
    if (size_t(column) >= FExprs.size()) {
        // Both vectors grow together, so a set flag implies an expression at the same index.
        FExprs.resize(size_t(column) + 1);
        FSet.resize(size_t(column) + 1, 0);
    }
    FExprs[size_t(column)] = std::move(expr);
    FSet[size_t(column)] = 1;
}

QString TSqlStatement::Text(QStringView tail) const {
    return FTemplate ? FTemplate->Fill(FExprs, FSet, tail) : QString();
}
