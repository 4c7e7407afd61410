/*
 * Folds a statement table that is read in rowid order into one row per run of equal subjects. Open
 * maps each predicate and datatype pair to a column and steps the scan to the first statement;
 * Next then uses up one run and leaves the scan on the first statement of the following subject. A
 * subject split into two runs would give two records, so callers need IsGroupedBySubject to hold.
 */
#include "formats/rdf/URdfSubjectRows.h"

#include "common/src/base/UTextValue.h"
#include "formats/rdf/URdfDataModeStrategy.h"
#include "formats/rdf/URdfTripleTable.h"

// Compares the runs of equal subjects with the distinct subjects. For a, a, b, a there are two
// subjects, and the last row starts a third run, which ends the pass early. An empty table counts
// as grouped.
bool TRdfSubjectRows::IsGroupedBySubject(TRdfTripleTable& table) {
    table.Flush();
    TRdfStatement distinct(table.Database(), QStringLiteral("select count(distinct subject) from t_spo"));
    distinct.Step();
    const qint64 subjects = distinct.Int(0);
    TRdfStatement scan(table.Database(), QStringLiteral("select subject from t_spo order by rowid"));
    qint64 runs = 0;
    QByteArray previous;
    while (scan.Step()) {
        const QByteArrayView subject = scan.Bytes(0);
        // Without the test for the first row, an empty first subject would equal the empty
        // previous and start no run.
        if (runs == 0 || subject != previous) {
            previous = subject.toByteArray();
            if (++runs > subjects)
                return false;
        }
    }
    return runs == subjects;
}

void TRdfSubjectRows::Open(TRelationalStrategy& strategy) {
    Close();
    TRdfTripleTable& table = *strategy.Table();
    const QList<QPair<QString, QString>>& columns = strategy.Columns();
    const QString& classFilter = strategy.ClassFilter();
    FColumnOf.clear();
    for (int i = 0; i < columns.size(); ++i)
        FColumnOf.insert({columns[i].first.toUtf8(), columns[i].second.toUtf8()}, i);
    FValues.assign(size_t(columns.size()), QByteArray());
    FHasValue.assign(size_t(columns.size()), 0);
    table.Flush();
    QString sql = QStringLiteral("select subject, predicate, object_datatype, object from t_spo");
    if (!classFilter.isEmpty())
        sql += QStringLiteral(" where subject in (") + strategy.GetSubjectSql() + QLatin1Char(')');
    sql += QStringLiteral(" order by rowid");
    FScan.Prepare(table.Database(), sql);
    if (!classFilter.isEmpty())
        FScan.Bind(1, classFilter);
    FScan.Step();
    FAtEnd = false;
    Next();
}

void TRdfSubjectRows::Close() {
    FScan.Finalize();
    FRow.clear();
    FAtEnd = true;
}

void TRdfSubjectRows::Next() {
    FRow.clear();
    // The scan ends one call earlier than the reader: the last record is still current while FScan
    // stands at its end.
    if (FScan.AtEnd()) {
        FAtEnd = true;
        return;
    }
    std::fill(FHasValue.begin(), FHasValue.end(), 0);
    const QByteArray subject = FScan.Bytes(0).toByteArray();
    // As group_concat joins them: the objects in the table's order, with ",".
    do {
        const auto it = FColumnOf.constFind({FScan.Bytes(1).toByteArray(), FScan.Bytes(2).toByteArray()});
        if (it != FColumnOf.constEnd()) {
            QByteArray& value = FValues[size_t(*it)];
            // The flag, not the buffer, tells whether this subject has a value: the buffer may
            // still hold the last subject's bytes, and an object may itself be empty.
            if (FHasValue[size_t(*it)])
                value += ',';
            else
                value.resize(0);
            value += FScan.Bytes(3);
            FHasValue[size_t(*it)] = 1;
        }
    } while (FScan.Step() && FScan.Bytes(0) == subject);
    FRow.append(FromUtf8Value(subject));
    for (size_t i = 0; i < FValues.size(); ++i)
        FRow.append(FHasValue[i] ? FromUtf8Value(QByteArrayView(FValues[i].constData(), FValues[i].size()))
                                 : QString());
}
