#include "sql/UDBHelper.h"

#include "common/src/base/UException.h"

namespace {

bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f; }

QString TrimmedName(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && IsBlankOrControl(text[b]))
        ++b;
    while (e > b && IsBlankOrControl(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

}  // namespace

void TDBHelper::CheckNoNul(const QString& text) {
    if (text.contains(QChar(0)))
        throw Exception(QStringLiteral("The value holds a NUL character, which no SQL literal can carry"));
}

void TDBHelper::CheckName(const QString& name) {
    if (name.isEmpty())
        throw Exception(QStringLiteral("An empty name can not be written in SQL"));
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || (u >= 0xfdd0 && u <= 0xfdef) || u >= 0xfffe)
            throw Exception(QStringLiteral("The name \"%1\" holds a control character and can not be written in SQL")
                                .arg(QString(name).replace(QChar(0), QLatin1Char('?'))));
    }
}

QString TDBHelper::QuoteWith(const QString& name, QChar open, QChar close) {
    CheckName(name);
    QString result;
    result.reserve(name.size() + 4);
    result.append(open);
    for (QChar c : name) {
        result.append(c);
        if (c == close)
            result.append(c);
    }
    result.append(close);
    return result;
}

QString TDBHelper::QuoteName(const QString& name) const {
    CheckName(name);
    return name;
}

QString TDBHelper::EscapeString(const QString& text) const {
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return s;
}

QString TDBHelper::StringLiteral(const QString& text) const {
    // One pass: quotes doubled, no intermediate copy.
    QString result;
    result.reserve(text.size() + 8);
    result.append(QLatin1Char('\''));
    for (QChar c : text) {
        if (c.unicode() == 0)
            CheckNoNul(text);
        result.append(c);
        if (c == QLatin1Char('\''))
            result.append(c);
    }
    result.append(QLatin1Char('\''));
    return result;
}

QString TDBHelper::GetUpsertSql(const QString&, const QString&, const QString&, const QStringList&,
                                const QStringList&) const {
    throw Exception(QStringLiteral("Upsert statements are not supported for ") + ClassName());
}

QString TDBHelper::GetParamExpr(const QString& paramName, const QString&) const { return QLatin1Char(':') + paramName; }

QString TDBHelper::GetLobParamExpr(const QString& paramName, const QString&) const {
    return QLatin1Char(':') + paramName;
}

bool TDBHelper::UseStringToDateFunction() const {
    throw Exception(QStringLiteral("Class: ") + ClassName() +
                    QStringLiteral(" Should implement UseStringToDateFunction"));
}

QString TDBHelper::GetStringToDateFunction(TFieldType) const {
    if (UseStringToDateFunction())
        throw Exception(QStringLiteral("Class: ") + ClassName() +
                        QStringLiteral(" Should implement GetStringToDateFunction"));
    return QString();
}

QString TDBHelper::LimitRows(const QString& query, int) const { return query; }

QString TDBHelper::GetDateColumnExpr(const QString& column, const QString&) const { return QuoteName(column); }

QString TDBHelper::GetNumberColumnExpr(const QString& column, const QString&) const { return QuoteName(column); }

bool TDBHelper::UseDirectLoad(TObject*) const { return false; }

bool TDBHelper::CanCountRecords(TObject*, const QString&) const { return true; }

QString TDBHelper::GetQualifiedName(const QString& schema, const QString& table) const {
    const QString s = TrimmedName(schema);
    const QString t = QuoteName(TrimmedName(table));
    return s.isEmpty() ? t : QuoteName(s) + QLatin1Char('.') + t;
}

bool TDBHelper::IsKey(const QString& column, const QString& key) {
    return column.compare(key, Qt::CaseInsensitive) == 0;
}

int TDBHelper::KeyIndex(const QString& key, const QStringList& columns) {
    if (key.isEmpty())
        throw Exception(QStringLiteral("Update and upsert statements need an update key"));
    for (int i = 0; i < columns.size(); ++i)
        if (IsKey(columns[i], key))
            return i;
    throw Exception(QStringLiteral("The update key \"%1\" is not among the destination columns").arg(key));
}

void TDBHelper::CheckHasNonKeyColumn(const QString& key, const QStringList& columns) {
    for (const QString& c : columns)
        if (!IsKey(c, key))
            return;
    throw Exception(QStringLiteral("The update key \"%1\" is the only column: there is nothing to update").arg(key));
}

QString TDBHelper::SelectTop(const QString& query, int count) {
    const qsizetype pos = query.indexOf(QLatin1String("select"));
    const QString rest = pos < 0 ? QString() : query.mid(pos + 6);
    return QStringLiteral("select top ") + QString::number(count) + rest;
}
