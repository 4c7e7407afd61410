#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "common/src/base/UObject.h"

class TRdfDatabase;
class TRdfStatement;
class TRdfTripleTable;

// A data mode: turns the statement table of a loaded file into records by SQL.
// Every value that comes from the file reaches SQLite as a bound parameter.
class TRdfDataModeStrategy : public TObject {
    QUORLANE_CLASS(TRdfDataModeStrategy)
public:
    void SetTable(TRdfTripleTable* table) { FTable = table; }
    TRdfTripleTable* Table() const { return FTable; }

    // Fills the column names of the mode.
    virtual void GetColumnNames(QStringList& names) = 0;
    // The record count, by SQL.
    virtual qint64 GetTotalRows() = 0;
    // The first n records into rows (one string list per record).
    void OpenPage(int n, QList<QStringList>& rows);
    // Opens the query on every record and stands it on the first.
    void OpenAll(TRdfStatement& query);
    // Closes the query and drops what OpenAll built for it.
    virtual void Close(TRdfStatement& query);

protected:
    // The select statement of the mode; limit: whether "limit ?" ends it.
    virtual void PrepareSelect(TRdfStatement& query, bool limit) = 0;
    // Index of the "limit" parameter after PrepareSelect.
    virtual int LimitParameter() const = 0;

    TRdfTripleTable* FTable = nullptr;
};

// "S-P-O": one record per statement: subject, predicate, object, and
// graph_name for N-Quads.
class TSPOStrategy : public TRdfDataModeStrategy {
    QUORLANE_CLASS(TSPOStrategy)
public:
    void SetSyntaxName(const QString& name) { FSyntaxName = name; }
    // N-Quads records end with the graph name.
    bool HasGraphColumn() const { return FSyntaxName == QLatin1String("nquads"); }
    QString GetColumnList() const;
    void GetColumnNames(QStringList& names) override;
    qint64 GetTotalRows() override;

protected:
    void PrepareSelect(TRdfStatement& query, bool limit) override;
    int LimitParameter() const override { return 1; }

private:
    QString FSyntaxName;
};

// "Relational": one record per subject with one column per distinct predicate
// and datatype, each holding the subject's values joined with ",". A class
// filter keeps the subjects that have that object under some predicate.
// The records come from one grouped query over t_group, whatever the number
// of predicates (no join per predicate: SQLite joins at most 64 tables).
class TRelationalStrategy : public TRdfDataModeStrategy {
    QUORLANE_CLASS(TRelationalStrategy)
public:
    // SQLite returns at most 2000 columns; the subject takes one.
    static constexpr int MaxPredicateColumns = 1999;

    void SetClassFilter(const QString& filter) { FClassFilter = filter; }
    const QString& ClassFilter() const { return FClassFilter; }
    void GetColumnNames(QStringList& names) override;
    qint64 GetTotalRows() override;
    // The SQL name of a predicate's column: its short name with "-" and "."
    // made "_"; group, index and from get "as_" in front.
    static QString GetColumnAlias(const QString& predicate);
    // The predicate and datatype of each value column (after GetColumnNames).
    const QList<QPair<QString, QString>>& Columns() const { return FColumns; }
    // The subjects of the records: every one, or those that have the class
    // filter (bound as ?1) as an object.
    QString GetSubjectSql() const;
    // Fills t_group with one row per subject, predicate and datatype, whatever
    // the graph: their objects joined with "," in the order of t_spo.
    void BuildGroupedTable();
    void Close(TRdfStatement& query) override;

protected:
    void PrepareSelect(TRdfStatement& query, bool limit) override;
    int LimitParameter() const override { return 2 + 2 * int(FColumns.size()); }

private:
    QString FClassFilter;
    QList<QPair<QString, QString>> FColumns;  // predicate and datatype of each value column
    TRdfDatabase* FGroupDatabase = nullptr;   // where t_group is; null: none built
};
