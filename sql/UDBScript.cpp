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
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    qsizetype a = i;
    while (a < n && d[a] != u'\n' && d[a].isSpace())
        ++a;
    if (a + 1 >= n || (d[a] != u'G' && d[a] != u'g') || (d[a + 1] != u'O' && d[a + 1] != u'o'))
        return false;
    qsizetype end = a + 2;
    while (end < n && d[end] != u'\n' && d[end].isSpace())
        ++end;
    if (end < n && d[end] != u'\n')
        return false;
    lineEnd = end;
    return true;
}

// The first word of a statement, upper-cased, after blanks and comments.
QString FirstWord(const QString& statement) {
    const qsizetype n = statement.size();
    qsizetype i = 0;
    while (i < n) {
        if (statement.at(i).isSpace()) {
            ++i;
        } else if (statement.at(i) == u'-' && i + 1 < n && statement.at(i + 1) == u'-') {
            const qsizetype end = statement.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
        } else if (statement.at(i) == u'/' && i + 1 < n && statement.at(i + 1) == u'*') {
            const qsizetype end = statement.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && j - i < 16 && statement.at(j).isLetter())
        ++j;
    return statement.mid(i, j - i).toUpper();
}

bool IsDataChange(const QString& word) {
    return word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") || word == QLatin1String("DELETE") ||
           word == QLatin1String("REPLACE");
}

bool IsTransactionControl(const QString& word) {
    return word == QLatin1String("BEGIN") || word == QLatin1String("COMMIT") || word == QLatin1String("END") ||
           word == QLatin1String("ROLLBACK") || word == QLatin1String("SAVEPOINT") || word == QLatin1String("RELEASE");
}

}  // namespace

QStringList TDBScript::SplitStatements(const QString& text) {
    QStringList statements;
    ForEachStatement(text, [&statements](const QString& statement) { statements << statement; });
    return statements;
}

void TDBScript::ForEachStatement(const QString& text, const std::function<void(const QString&)>& each) {
    QString current;
    bool hasCode = false;  // the statement holds more than blanks and comments
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    qsizetype run = 0;  // plain characters from here to i are not yet in current
    auto take = [&](qsizetype from, qsizetype to) {
        if (to > from)
            current.append(d + from, to - from);
    };
    auto finish = [&] {
        if (hasCode)
            each(current.trimmed());
        current.resize(0);
        hasCode = false;
    };
    bool lineStart = true;
    while (i < n) {
        const QChar c = d[i];
        if (lineStart) {
            qsizetype lineEnd;
            if (IsGoLine(text, i, lineEnd)) {
                take(run, i);
                finish();
                i = run = lineEnd < n ? lineEnd + 1 : n;
                continue;
            }
        }
        lineStart = false;
        if (c == u'\'' || c == u'"' || c == u'`') {
            // A quoted literal or name; a doubled quote stays inside it.
            qsizetype j = i + 1;
            while (j < n) {
                if (d[j] == c) {
                    if (j + 1 < n && d[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                if (d[j] == u'\\' && c != u'"' && j + 1 < n)
                    ++j;  // MySQL escapes; harmless for the others' literals
                ++j;
            }
            const qsizetype end = j < n ? j + 1 : n;
            take(run, end);
            hasCode = true;
            i = run = end;
        } else if (c == u'-' && i + 1 < n && d[i + 1] == u'-') {
            qsizetype end = text.indexOf(u'\n', i);
            end = end < 0 ? n : end;
            take(run, end);
            i = run = end;
        } else if (c == u'/' && i + 1 < n && d[i + 1] == u'*') {
            qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            take(run, end);
            i = run = end;
        } else if (c == u'$' && !DollarTag(text, i).isEmpty()) {
            const QString tag = DollarTag(text, i);
            qsizetype end = text.indexOf(tag, i + tag.size());
            end = end < 0 ? n : end + tag.size();
            take(run, end);
            hasCode = true;
            i = run = end;
        } else if (c == u';') {
            take(run, i);
            finish();
            i = run = i + 1;
        } else {
            if (!c.isSpace())
                hasCode = true;
            if (c == u'\n')
                lineStart = true;
            ++i;
        }
    }
    take(run, n);
    finish();
}

// On SQLite a statement outside a transaction is a transaction of its own,
// synced to disk; runs of data changes share one instead, unless the script
// manages transactions itself. What ran before a failing statement stays, as
// it would statement by statement.
void TDBScript::Execute() {
    if (!FConnection || !FConnection->Connected())
        throw Exception(QStringLiteral("The database connection is not open."));
    const QSqlDatabase db = FConnection->Handle();
    bool batch = db.driverName() == QLatin1String("QSQLITE");
    bool open = false;
    QSqlQuery query(db);
    auto fail = [this](const QSqlQuery& q) {
        QString message = q.lastError().databaseText().trimmed();
        if (message.isEmpty())
            message = q.lastError().text().trimmed();
        if (OnError)
            OnError(message);
        throw Exception(message);
    };
    auto commit = [&] {
        open = false;
        query.finish();
        QSqlQuery end(db);
        if (!end.exec(QStringLiteral("COMMIT")))
            fail(end);
    };
    ForEachStatement(SQL, [&](const QString& statement) {
        if (batch) {
            const QString word = FirstWord(statement);
            const bool change = IsDataChange(word);
            if (change && !open) {
                QSqlQuery begin(db);
                if (!begin.exec(QStringLiteral("BEGIN")))
                    fail(begin);
                open = true;
            } else if (!change && open) {
                commit();
            }
            if (IsTransactionControl(word))
                batch = false;
        }
        if (query.exec(statement))
            return;
        if (open) {
            // A failure that ended the transaction leaves nothing to commit.
            open = false;
            query.finish();
            QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        }
        fail(query);
    });
    if (open)
        commit();
}
