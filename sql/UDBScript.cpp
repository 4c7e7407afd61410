#include "sql/UDBScript.h"

#include <QSqlError>
#include <QSqlQuery>

#include "common/src/base/UException.h"
#include "sql/UDBConnection.h"

namespace {

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The tag of a dollar quote ("$$" or "$name$") starting at i; empty when none.
QString DollarTag(const QString& text, qsizetype i) {
    if (text.at(i) != u'$' || (i > 0 && IsNameChar(text.at(i - 1))))
        return QString();
    qsizetype j = i + 1;
    while (j < text.size() && IsNameChar(text.at(j)) && !(j == i + 1 && text.at(j).isDigit()))
        ++j;
    if (j < text.size() && text.at(j) == u'$')
        return text.mid(i, j - i + 1);
    return QString();
}

// Whether the line starting at i (after its line break) is a lone "GO".
bool IsGoLine(const QString& text, qsizetype i, qsizetype& lineEnd) {
    qsizetype end = text.indexOf(u'\n', i);
    if (end < 0)
        end = text.size();
    lineEnd = end;
    return text.mid(i, end - i).trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList TDBScript::SplitStatements(const QString& text) {
    QStringList statements;
    QString current;
    bool hasCode = false;  // the statement holds more than blanks and comments
    auto finish = [&] {
        if (hasCode)
            statements << current.trimmed();
        current.clear();
        hasCode = false;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool lineStart = true;
    while (i < n) {
        const QChar c = text.at(i);
        if (lineStart) {
            qsizetype lineEnd;
            if (IsGoLine(text, i, lineEnd)) {
                finish();
                i = lineEnd < n ? lineEnd + 1 : n;
                continue;
            }
        }
        lineStart = false;
        if (c == u'\'' || c == u'"' || c == u'`') {
            // A quoted literal or name; a doubled quote stays inside it.
            qsizetype j = i + 1;
            while (j < n) {
                if (text.at(j) == c) {
                    if (j + 1 < n && text.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                if (text.at(j) == u'\\' && c != u'"' && j + 1 < n)
                    ++j;  // MySQL escapes; harmless for the others' literals
                ++j;
            }
            const qsizetype end = j < n ? j + 1 : n;
            current += text.mid(i, end - i);
            hasCode = true;
            i = end;
        } else if (c == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            qsizetype end = text.indexOf(u'\n', i);
            end = end < 0 ? n : end;
            current += text.mid(i, end - i);
            i = end;
        } else if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            current += text.mid(i, end - i);
            i = end;
        } else if (c == u'$' && !DollarTag(text, i).isEmpty()) {
            const QString tag = DollarTag(text, i);
            qsizetype end = text.indexOf(tag, i + tag.size());
            end = end < 0 ? n : end + tag.size();
            current += text.mid(i, end - i);
            hasCode = true;
            i = end;
        } else if (c == u';') {
            finish();
            ++i;
        } else {
            current += c;
            if (!c.isSpace())
                hasCode = true;
            if (c == u'\n')
                lineStart = true;
            ++i;
        }
    }
    finish();
    return statements;
}

void TDBScript::Execute() {
    if (!FConnection || !FConnection->Connected())
        throw Exception(QStringLiteral("The database connection is not open."));
    for (const QString& statement : SplitStatements(SQL)) {
        QSqlQuery query(FConnection->Handle());
        if (query.exec(statement))
            continue;
        QString message = query.lastError().databaseText().trimmed();
        if (message.isEmpty())
            message = query.lastError().text().trimmed();
        if (OnError)
            OnError(message);
        throw Exception(message);
    }
}
