#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

#include "common/src/base/UObject.h"

class TRdfDatabase;
class TRdfStatement;
class TRdfSubjectRows;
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
    virtual void OpenPage(int n, QList<QStringList>& rows);
    // Opens the query on every record and stands it on the first.
    virtual void OpenAll(TRdfStatement& query);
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
// of predicates (no join per predicate: SQLite joins at most 64 tables). When
// no subject's statements are split by another's, t_spo is read in its order
// instead, one subject at a time (TRdfSubjectRows), and no t_group is made.
class TRelationalStrategy : public TRdfDataModeStrategy {
    QUORLANE_CLASS(TRelationalStrategy)
public:
    // SQLite returns at most 2000 columns; the subject takes one.
    static constexpr int MaxPredicateColumns = 1999;

    TRelationalStrategy();
    ~TRelationalStrategy() override;
    // The table's statements changed: whether they stand grouped by subject is found out again.
    void ResetGrouping() { FGrouped = -1; }
    // The file named in the log line of a table that is not grouped by subject.
    void SetFileName(const QString& fileName) { FFileName = fileName; }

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
    // Groups the objects of each subject, predicate and datatype, whatever the
    // graph, joined with "," in the order of t_spo: into t_group, or, when
    // the statements stand grouped by subject, by opening the scan that
    // groups them one subject at a time as it reads t_spo.
    void BuildGroupedTable();
    void OpenPage(int n, QList<QStringList>& rows) override;
    void OpenAll(TRdfStatement& query) override;
    void Close(TRdfStatement& query) override;
    // The records one subject at a time after OpenAll when the statements
    // stand grouped by subject; null when the records come from the query.
    TRdfSubjectRows* SubjectRows() const { return FGrouped == 1 ? FSubjectRows.get() : nullptr; }

protected:
    void PrepareSelect(TRdfStatement& query, bool limit) override;
    int LimitParameter() const override { return 2 + 2 * int(FColumns.size()); }

private:
    // Whether no subject's statements are split by another's (found out once per table).
    bool GroupedBySubject();

    QString FClassFilter;
    QString FFileName;
    int FGrouped = -1;  // 1, 0, or -1 not known
    std::unique_ptr<TRdfSubjectRows> FSubjectRows;
    QList<QPair<QString, QString>> FColumns;  // predicate and datatype of each value column
    TRdfDatabase* FGroupDatabase = nullptr;   // where t_group is; null: none built
};
