/*
 * Turns the statements in t_spo into records: one per statement, or one per subject with a column
 * for each predicate and datatype pair. The base class runs a select that each mode writes in
 * PrepareSelect, and callers either take a short page of rows or step an open query. The
 * per-subject mode first tests whether each subject's statements stand together. If so, it
 * bypasses the query and reads through FSubjectRows; if not, it fills t_group and pivots that.
 * GetColumnNames must run before records are opened there, because the select is built from
 * FColumns.
 */
#include "formats/rdf/URdfDataModeStrategy.h"

#include "common/src/base/UException.h"
#include "formats/rdf/URdfDatabase.h"
#include "formats/rdf/URdfSubjectRows.h"
#include "formats/rdf/URdfTerms.h"
#include "formats/rdf/URdfTripleTable.h"
#include "framework/core/ULog.h"

// A negative n becomes 0 because SQLite takes a negative limit as no limit, which would return the
// whole table. The limit is bound after PrepareSelect, since binding needs a prepared statement.
void TRdfDataModeStrategy::OpenPage(int n, QList<QStringList>& rows) {
    rows.clear();
    TRdfStatement query;
    PrepareSelect(query, true);
    query.BindInt(LimitParameter(), qMax(0, n));
    QStringList values;
    while (query.Step()) {
        query.ReadRow(values);
        rows.append(values);
    }
    Close(query);
}

// The one Step puts the query on its first record; with no records it leaves AtEnd() true.
void TRdfDataModeStrategy::OpenAll(TRdfStatement& query) {
    PrepareSelect(query, false);
    query.Step();
}

void TRdfDataModeStrategy::Close(TRdfStatement& query) { query.Finalize(); }

QString TSPOStrategy::GetColumnList() const {
    QString list = QStringLiteral("subject,predicate,object");
    if (HasGraphColumn())
        list += QStringLiteral(",graph_name");
    return list;
}

void TSPOStrategy::GetColumnNames(QStringList& names) { names = GetColumnList().split(QLatin1Char(',')); }

qint64 TSPOStrategy::GetTotalRows() { return FTable->RowCount(); }

void TSPOStrategy::PrepareSelect(TRdfStatement& query, bool limit) {
    FTable->Flush();
    QString sql = QStringLiteral("select ") + GetColumnList() + QStringLiteral(" from t_spo order by rowid");
    if (limit)
        sql += QStringLiteral(" limit ?1");
    query.Prepare(FTable->Database(), sql);
}

TRelationalStrategy::TRelationalStrategy() = default;

TRelationalStrategy::~TRelationalStrategy() = default;

// The answer is kept in FGrouped until ResetGrouping, so the scan and the log line happen once per
// loaded table. FSubjectRows outlives a reset, which is why SubjectRows() tests FGrouped and not
// just the pointer.
bool TRelationalStrategy::GroupedBySubject() {
    if (FGrouped < 0) {
        FGrouped = TRdfSubjectRows::IsGroupedBySubject(*FTable) ? 1 : 0;
        if (!FGrouped)
            TLog::Global()->Info(QStringLiteral("The statements of a subject are not together in \"") + FFileName +
                                 QStringLiteral("\": the Relational mode holds the whole table to join them."));
        else if (!FSubjectRows)
            FSubjectRows = std::make_unique<TRdfSubjectRows>();
    }
    return FGrouped == 1;
}

// The word test ignores case but the name keeps its own: "Group" becomes "as_Group", and
// "first-name" becomes "first_name". Two predicates may get the same alias; ReadRow reads columns
// by position, so that does no harm.
QString TRelationalStrategy::GetColumnAlias(const QString& predicate) {
    QString alias = GetRdfLocalName(predicate);
    alias.replace(QLatin1Char('-'), QLatin1Char('_')).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString lower = alias.toLower();
    if (lower == QLatin1String("group") || lower == QLatin1String("index") || lower == QLatin1String("from"))
        alias = QStringLiteral("as_") + alias;
    return alias;
}

// Parameter ?1 is left for the caller to bind. A statement that embeds this text must keep number
// 1 for the class filter.
QString TRelationalStrategy::GetSubjectSql() const {
    QString sql = QStringLiteral("select distinct subject from t_spo");
    if (!FClassFilter.isEmpty())
        sql += QStringLiteral(" where object=?1");
    return sql;
}

void TRelationalStrategy::BuildGroupedTable() {
    if (GroupedBySubject()) {
        FSubjectRows->Open(*this);
        return;
    }
    FTable->Flush();
    TRdfDatabase& db = FTable->Database();
    db.Execute("drop table if exists t_group");
    // Set before the table is created, so that Close also drops it when a later step here throws.
    // It holds the database itself because FTable can be pointed elsewhere by SetTable.
    FGroupDatabase = &db;
    db.Execute(
        "create table t_group (subject text not null, predicate text not null, object text not null, "
        "object_datatype text not null)");
    // Ordered by each group's first statement: a subject's first group comes
    // with the subject's first statement.
    db.Execute(
        "insert into t_group select subject, predicate, group_concat(object), object_datatype from t_spo "
        "group by subject, predicate, object_datatype order by min(rowid)");
}

void TRelationalStrategy::OpenPage(int n, QList<QStringList>& rows) {
    if (!GroupedBySubject()) {
        TRdfDataModeStrategy::OpenPage(n, rows);  // its select builds t_group
        return;
    }
    rows.clear();
    BuildGroupedTable();
    for (int i = 0; i < n && !FSubjectRows->AtEnd(); ++i, FSubjectRows->Next())
        rows.append(FSubjectRows->Row());
    FSubjectRows->Close();
}

// In the grouped case the query stays unprepared, so the caller has to read from SubjectRows()
// instead.
void TRelationalStrategy::OpenAll(TRdfStatement& query) {
    if (!GroupedBySubject()) {
        TRdfDataModeStrategy::OpenAll(query);
        return;
    }
    query.Finalize();
    BuildGroupedTable();
}

// The statement is finalized before the drop, because SQLite refuses to drop a table that a
// running select still reads.
void TRelationalStrategy::Close(TRdfStatement& query) {
    query.Finalize();
    if (FSubjectRows)
        FSubjectRows->Close();
    if (FGroupDatabase)
        FGroupDatabase->Execute("drop table if exists t_group");
    FGroupDatabase = nullptr;
}

// A predicate used with two datatypes gives two entries with the same name, in order of first
// appearance. The names list is one longer than FColumns because of the subject.
void TRelationalStrategy::GetColumnNames(QStringList& names) {
    FTable->Flush();
    names.clear();
    names.append(QStringLiteral("subject"));
    FColumns.clear();
    QString sql = QStringLiteral("select predicate, object_datatype from t_spo");
    if (!FClassFilter.isEmpty())
        sql += QStringLiteral(" where subject in (") + GetSubjectSql() + QLatin1Char(')');
    sql += QStringLiteral(" group by predicate, object_datatype order by min(rowid)");
    TRdfStatement query(FTable->Database(), sql);
    if (!FClassFilter.isEmpty())
        query.Bind(1, FClassFilter);
    while (query.Step()) {
        FColumns.append({query.Text(0), query.Text(1)});
        names.append(query.Text(0));
    }
    if (FColumns.size() > MaxPredicateColumns)
        throw Exception(QStringLiteral("Relational mode takes at most %1 predicate columns; this data has %2")
                            .arg(MaxPredicateColumns)
                            .arg(FColumns.size()));
}

qint64 TRelationalStrategy::GetTotalRows() {
    FTable->Flush();
    QString sql = QStringLiteral("select count(distinct subject) from t_spo");
    if (!FClassFilter.isEmpty())
        sql += QStringLiteral(" where object=?1");
    TRdfStatement query(FTable->Database(), sql);
    if (!FClassFilter.isEmpty())
        query.Bind(1, FClassFilter);
    // A count without "group by" yields exactly one row, 0 for an empty table, so one Step is
    // enough.
    query.Step();
    return query.Int(0);
}

// Parameter 1 is the class filter, then each column takes two and the limit comes last: three
// columns use ?2 to ?7 and the limit is ?8, as LimitParameter computes. A group in t_group has one
// row per predicate and datatype, so max() merely picks the single value that is not null.
void TRelationalStrategy::PrepareSelect(TRdfStatement& query, bool limit) {
    BuildGroupedTable();
    QString sql = QStringLiteral("select subject");
    for (int i = 0; i < FColumns.size(); ++i) {
        const int p = 2 + 2 * i;
        // The alias is filled in last, so a "%1" inside a predicate's name is not taken for a
        // placeholder.
        sql += QStringLiteral(", max(case when predicate=?%1 and object_datatype=?%2 then object end) as %3")
                   .arg(p)
                   .arg(p + 1)
                   .arg(QuoteSqlIdentifier(GetColumnAlias(FColumns[i].first)));
    }
    sql += QStringLiteral(" from t_group");
    if (!FClassFilter.isEmpty())
        sql += QStringLiteral(" where subject in (") + GetSubjectSql() + QLatin1Char(')');
    sql += QStringLiteral(" group by subject order by min(rowid)");
    if (limit)
        sql += QStringLiteral(" limit ?%1").arg(LimitParameter());
    query.Prepare(FTable->Database(), sql);
    if (!FClassFilter.isEmpty())
        query.Bind(1, FClassFilter);
    for (int i = 0; i < FColumns.size(); ++i) {
        query.Bind(2 + 2 * i, FColumns[i].first);
        query.Bind(3 + 2 * i, FColumns[i].second);
    }
}
