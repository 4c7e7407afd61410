#include "sql/UDBScript.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <vector>

#include "common/src/base/UException.h"
#include "platform/USqliteLibrary.h"
#include "sql/UDBConnection.h"
#include "sql/USqliteStatement.h"

namespace {

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

bool IsLineEnd(QChar c) { return c == u'\n' || c == u'\r'; }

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

// Whether the line starting at i (after its line break) is a lone "GO";
// lineEnd is then at the line break (CR, LF or the CR of CR LF) or the end.
bool IsGoLine(const QString& text, qsizetype i, qsizetype& lineEnd) {
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    qsizetype a = i;
    while (a < n && !IsLineEnd(d[a]) && d[a].isSpace())
        ++a;
    if (a + 1 >= n || (d[a] != u'G' && d[a] != u'g') || (d[a + 1] != u'O' && d[a + 1] != u'o'))
        return false;
    qsizetype end = a + 2;
    while (end < n && !IsLineEnd(d[end]) && d[end].isSpace())
        ++end;
    if (end < n && !IsLineEnd(d[end]))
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

// SQLite's blanks and name characters (every character above ASCII is one).
bool IsSqlBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'; }
bool IsSqlDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsSqlNameChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || IsSqlDigit(c) || c == u'_' || c == u'$' || c >= 0x80;
}

// Position just after the keyword VALUES outside quotes and names; -1 when
// there is none or a comment comes first.
qsizetype AfterValuesKeyword(const QChar* d, qsizetype n) {
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = d[i].unicode();
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const char16_t close = c == u'[' ? u']' : c;
            qsizetype j = i + 1;
            while (j < n && d[j].unicode() != close)
                ++j;
            i = j + 1;  // a doubled quote opens the next span at once
        } else if ((c == u'-' || c == u'/') && i + 1 < n && d[i + 1] == QChar(c == u'-' ? u'-' : u'*')) {
            return -1;
        } else if (IsSqlNameChar(c)) {
            qsizetype j = i;
            while (j < n && IsSqlNameChar(d[j].unicode()))
                ++j;
            if (j - i == 6 && QStringView(d + i, 6).compare(QLatin1String("values"), Qt::CaseInsensitive) == 0)
                return j;
            i = j;
        } else {
            ++i;
        }
    }
    return -1;
}

// Runs inserts whose VALUES rows hold nothing but literals through one
// prepared statement, each literal a bound parameter that carries the value
// the parser would make of it: a string as text, an integer as a 64-bit
// integer, a real as CAST of its text (SQLite's own conversion), NULL as
// null. Consecutive inserts of the same shape skip the parse of each. A
// statement of any other form is left to the caller.
class TLiteralInsertRunner {
public:
    enum TResult { irNotRun, irDone, irFailed };

    explicit TLiteralInsertRunner(sqlite3* db) : FDb(db) {}
    ~TLiteralInsertRunner() { Finish(); }
    TLiteralInsertRunner(const TLiteralInsertRunner&) = delete;
    TLiteralInsertRunner& operator=(const TLiteralInsertRunner&) = delete;

    void Finish() {
        for (TPrepared& p : FPrepared)
            Sqlite().finalize(p.Stmt);
        FPrepared.clear();
    }

    // irFailed leaves the database's message in message.
    TResult Run(const QString& statement, QString& message) {
        if (!FDb || !Parse(statement))
            return irNotRun;
        const TSqliteApi& sqlite = Sqlite();
        // A few shapes at once: a sign before a number changes the shape.
        auto found = std::find_if(FPrepared.begin(), FPrepared.end(),
                                  [this](const TPrepared& p) { return p.Shape == FNextShape; });
        if (found == FPrepared.end()) {
            sqlite3_stmt* stmt = nullptr;
            const void* tail = nullptr;
            if (sqlite.prepare16_v2(FDb, FNextShape.utf16(), int(FNextShape.size() * 2), &stmt, &tail) != SQLITE_OK ||
                !stmt || sqlite.bind_parameter_count(stmt) != int(FValues.size())) {
                sqlite.finalize(stmt);
                return irNotRun;  // the statement as written gives the error
            }
            if (FPrepared.size() >= kShapes) {
                sqlite.finalize(FPrepared.front().Stmt);
                FPrepared.erase(FPrepared.begin());
            }
            FPrepared.push_back({FNextShape, stmt});
            found = FPrepared.end() - 1;
        }
        sqlite3_stmt* const stmt = found->Stmt;
        for (size_t k = 0; k < FValues.size(); ++k) {
            const TValue& v = FValues[k];
            const int at = int(k) + 1;
            switch (v.Kind) {
            case vkNull: sqlite.bind_null(stmt, at); break;
            case vkInteger: sqlite.bind_int64(stmt, at, v.Integer); break;
            case vkText: {
                const QChar* text = v.Owned >= 0 ? FOwned[size_t(v.Owned)].constData() : v.Text;
                if (v.Size > 0 && (text[0] == QChar(0xFEFF) || text[0] == QChar(0xFFFE))) {
                    // SQLite reads these first two bytes of UTF-16 as a
                    // byte-order mark (dropped, or the rest byte-swapped).
                    const QByteArray utf8 = QStringView(text, v.Size).toUtf8();
                    sqlite.bind_text(stmt, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite.bind_text16(stmt, at, text, int(v.Size * 2), SQLITE_STATIC);
                }
                break;
            }
            }
        }
        int rc;
        do
            rc = sqlite.step(stmt);
        while (rc == SQLITE_ROW);
        if (rc != SQLITE_DONE)
            message = QString::fromUtf8(sqlite.errmsg(FDb));
        sqlite.reset(stmt);
        sqlite.clear_bindings(stmt);
        return rc == SQLITE_DONE ? irDone : irFailed;
    }

private:
    enum TValueKind { vkNull, vkInteger, vkText };
    struct TValue {
        TValueKind Kind = vkNull;
        qint64 Integer = 0;
        const QChar* Text = nullptr;
        qsizetype Size = 0;
        int Owned = -1;  // index into FOwned for a text with doubled quotes
    };

    // The statement's shape (its VALUES literals as parameters) into
    // FNextShape and the literals into FValues; false for any other form.
    bool Parse(const QString& s) {
        const QChar* d = s.constData();
        const qsizetype n = s.size();
        qsizetype i = AfterValuesKeyword(d, n);
        if (i < 0)
            return false;
        FNextShape.resize(0);
        FNextShape.append(d, i);
        FValues.clear();
        FOwned.clear();
        auto skipBlanks = [&] {
            while (i < n && IsSqlBlank(d[i].unicode()))
                ++i;
        };
        for (;;) {
            skipBlanks();
            if (i >= n || d[i] != u'(')
                return false;
            FNextShape += QLatin1Char('(');
            ++i;
            for (;;) {
                skipBlanks();
                bool minus = false;
                while (i < n && (d[i] == u'-' || d[i] == u'+')) {
                    if (i + 1 < n && d[i] == u'-' && d[i + 1] == u'-')
                        return false;
                    minus = minus || d[i] == u'-';
                    FNextShape += d[i];
                    FNextShape += QLatin1Char(' ');
                    ++i;
                    skipBlanks();
                }
                if (i >= n || !TakeLiteral(d, n, i, minus))
                    return false;
                skipBlanks();
                if (i < n && d[i] == u',') {
                    FNextShape += QLatin1Char(',');
                    ++i;
                    continue;
                }
                if (i < n && d[i] == u')') {
                    FNextShape += QLatin1Char(')');
                    ++i;
                    break;
                }
                return false;
            }
            skipBlanks();
            if (i >= n)
                break;
            if (d[i] != u',')
                return false;
            FNextShape += QLatin1Char(',');
            ++i;
        }
        return FValues.size() <= 999;
    }

    // One literal at i: a string, a decimal number or NULL.
    bool TakeLiteral(const QChar* d, qsizetype n, qsizetype& i, bool minus) {
        TValue v;
        const char16_t c = d[i].unicode();
        if (c == u'\'') {
            qsizetype j = i + 1;
            bool doubled = false;
            for (;;) {
                if (j >= n || d[j].unicode() == 0)
                    return false;
                if (d[j] == u'\'') {
                    if (j + 1 < n && d[j + 1] == u'\'') {
                        doubled = true;
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            v.Kind = vkText;
            v.Text = d + i + 1;
            v.Size = j - i - 1;
            if (doubled) {
                FOwned.push_back(QString(v.Text, v.Size).replace(QLatin1String("''"), QLatin1String("'")));
                v.Owned = int(FOwned.size() - 1);
                v.Size = FOwned.back().size();
            }
            i = j + 1;
            FNextShape += QLatin1Char('?');
        } else if (IsSqlDigit(c) || (c == u'.' && i + 1 < n && IsSqlDigit(d[i + 1].unicode()))) {
            if (c == u'0' && i + 1 < n && (d[i + 1] == u'x' || d[i + 1] == u'X'))
                return false;
            qsizetype j = i;
            bool real = false, exponent = false, nonZero = false;
            qint64 integer = 0;
            int digits = 0;
            for (; j < n && IsSqlDigit(d[j].unicode()); ++j, ++digits) {
                nonZero = nonZero || d[j] != u'0';
                if (digits < 18)
                    integer = integer * 10 + (d[j].unicode() - u'0');
            }
            if (j < n && d[j] == u'.') {
                real = true;
                for (++j; j < n && IsSqlDigit(d[j].unicode()); ++j)
                    nonZero = nonZero || d[j] != u'0';
            }
            if (j < n && (d[j] == u'e' || d[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (d[k] == u'+' || d[k] == u'-'))
                    ++k;
                if (k >= n || !IsSqlDigit(d[k].unicode()))
                    return false;
                while (k < n && IsSqlDigit(d[k].unicode()))
                    ++k;
                j = k;
                real = exponent = true;
            }
            if (j < n && IsSqlNameChar(d[j].unicode()))
                return false;
            if (real) {
                // A negated zero (or a value that rounds to zero) is -0.0 as a
                // literal but 0.0 as 0 minus a parameter.
                if (minus && (exponent || !nonZero))
                    return false;
                v.Kind = vkText;
                v.Text = d + i;
                v.Size = j - i;
                FNextShape += QLatin1String("CAST(? AS REAL)");
            } else {
                if (digits > 18)
                    return false;  // the parser's rules for large values apply
                v.Kind = vkInteger;
                v.Integer = integer;
                FNextShape += QLatin1Char('?');
            }
            i = j;
        } else if (i + 4 <= n && QStringView(d + i, 4).compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 &&
                   (i + 4 == n || !IsSqlNameChar(d[i + 4].unicode()))) {
            i += 4;
            FNextShape += QLatin1Char('?');
        } else {
            return false;
        }
        FValues.push_back(v);
        return true;
    }

    struct TPrepared {
        QString Shape;
        sqlite3_stmt* Stmt;
    };
    static constexpr size_t kShapes = 16;

    sqlite3* FDb;
    std::vector<TPrepared> FPrepared;
    QString FNextShape;
    std::vector<TValue> FValues;
    std::vector<QString> FOwned;
};

}  // namespace

QStringList TDBScript::SplitStatements(const QString& text) {
    QStringList statements;
    ForEachStatement(text, [&statements](const QString& statement) { statements << statement; });
    return statements;
}

void TDBScript::ForEachStatement(const QString& text, const std::function<void(const QString&)>& each,
                                 bool backslashEscapes, bool bracketNames) {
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
                i = run = lineEnd;  // the line break is read as any other
                lineStart = false;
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
                if (backslashEscapes && d[j] == u'\\' && c != u'"' && j + 1 < n)
                    ++j;  // MySQL escapes
                ++j;
            }
            const qsizetype end = j < n ? j + 1 : n;
            take(run, end);
            hasCode = true;
            i = run = end;
        } else if (bracketNames && c == u'[') {
            // A quote inside a bracketed name is part of the name.
            const qsizetype close = text.indexOf(u']', i + 1);
            const qsizetype end = close < 0 ? n : close + 1;
            take(run, end);
            hasCode = true;
            i = run = end;
        } else if (c == u'-' && i + 1 < n && d[i + 1] == u'-') {
            qsizetype end = i + 2;
            while (end < n && !IsLineEnd(d[end]))
                ++end;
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
            if (c == u'\r' && (i + 1 >= n || d[i + 1] != u'\n')) {
                // A lone CR ends a line here, so it does for the database too
                // (a comment before it ends with it).
                take(run, i);
                current.append(u'\n');
                run = i + 1;
                lineStart = true;
            } else if (c == u'\n') {
                lineStart = true;
            }
            ++i;
        }
    }
    take(run, n);
    finish();
}

// On SQLite a statement outside a transaction is a transaction of its own,
// synced to disk; runs of data changes share one instead, unless the script
// manages transactions itself. What ran before a failing statement stays, as
// it would statement by statement. Inserts of literals inside such a run go
// through one prepared statement per shape.
void TDBScript::Execute() {
    if (!FConnection || !FConnection->Connected())
        throw Exception(QStringLiteral("The database connection is not open."));
    const QSqlDatabase db = FConnection->Handle();
    bool batch = db.driverName() == QLatin1String("QSQLITE");
    bool open = false;
    QSqlQuery query(db);
    TLiteralInsertRunner inserts(batch ? SqliteHandleOf(db) : nullptr);
    auto failWith = [this](QString message) {
        if (OnError)
            OnError(message);
        throw Exception(message);
    };
    auto fail = [&failWith](const QSqlQuery& q) {
        QString message = q.lastError().databaseText().trimmed();
        if (message.isEmpty())
            message = q.lastError().text().trimmed();
        failWith(message);
    };
    auto commit = [&] {
        open = false;
        inserts.Finish();
        query.finish();
        QSqlQuery end(db);
        if (!end.exec(QStringLiteral("COMMIT")))
            fail(end);
    };
    // A failure that ended the transaction leaves nothing to commit.
    auto endAfterFailure = [&] {
        if (!open)
            return;
        open = false;
        inserts.Finish();
        query.finish();
        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
    };
    const bool backslashEscapes =
        db.driverName() == QLatin1String("QMYSQL") || db.driverName() == QLatin1String("QMARIADB");
    ForEachStatement(
        SQL,
        [&](const QString& statement) {
            QString word;
            if (batch) {
                word = FirstWord(statement);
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
            if (open && (word == QLatin1String("INSERT") || word == QLatin1String("REPLACE"))) {
                QString message;
                const auto result = inserts.Run(statement, message);
                if (result == TLiteralInsertRunner::irDone)
                    return;
                if (result == TLiteralInsertRunner::irFailed) {
                    endAfterFailure();
                    failWith(message.trimmed());
                }
            }
            if (query.exec(statement))
                return;
            endAfterFailure();
            fail(query);
        },
        backslashEscapes, db.driverName() == QLatin1String("QSQLITE"));
    if (open)
        commit();
}
