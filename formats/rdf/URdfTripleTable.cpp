/*
 * Stores RDF statements either in the database table t_spo or, in page mode, in a list. In
 * database mode the first Append opens a transaction that later ones share, and Flush, Clear,
 * RowCount or the destructor commits it. Page mode leaves the database untouched.
 */
#include "formats/rdf/URdfTripleTable.h"

#include "common/src/base/UTextValue.h"
#include "formats/rdf/URdfTerms.h"

TRdfTripleTable::TRdfTripleTable(bool inTemporaryFile) : FDb(std::make_unique<TRdfDatabase>(inTemporaryFile)) {
    FDb->Execute(
        "create table t_spo (subject text not null, predicate text not null, object text not null, "
        "graph_name text not null, object_datatype text not null)");
    FInsert.Prepare(*FDb, QStringLiteral("insert into t_spo values (?1, ?2, ?3, ?4, ?5)"));
}

TRdfTripleTable::~TRdfTripleTable() {
    FInsert.Finalize();
    if (FInTransaction) {
        // An exception leaving a destructor would end the program, so a failed commit is dropped
        // here.
        try {
            FDb->Execute("commit");
        } catch (...) {
        }
    }
}

namespace {

// The text as it comes back from the database, which stores it as UTF-8: a
// lone surrogate does not come back as it was.
QString AsStored(const QString& text) {
    for (const QChar c : text)
        if (c.isSurrogate())
            return FromUtf8Value(text.toUtf8());
    return text;
}

}  // namespace

void TRdfTripleTable::SetPageInMemory(bool value) {
    // Clear goes by the old mode, so it must run before the flag changes to empty the store that
    // is being left.
    Clear();
    FPageInMemory = value;
}

void TRdfTripleTable::Append(const QString& subject, const QString& predicate, const QString& object,
                             const QString& graph, const QString& datatype) {
    if (FPageInMemory) {
        FPageRows.append({AsStored(StripAngleBrackets(subject)), AsStored(StripAngleBrackets(predicate)),
                          AsStored(object), AsStored(StripAngleBrackets(graph))});
        return;
    }
    if (!FInTransaction) {
        FDb->Execute("begin");
        FInTransaction = true;
    }
    // Values can be bound only to a statement that was reset; if the last Step threw, the Reset
    // after it was skipped.
    FInsert.Reset();
    FInsert.Bind(1, StripAngleBrackets(subject));
    FInsert.Bind(2, StripAngleBrackets(predicate));
    FInsert.Bind(3, object);
    FInsert.Bind(4, StripAngleBrackets(graph));
    FInsert.Bind(5, StripAngleBrackets(datatype));
    FInsert.Step();
    FInsert.Reset();
}

void TRdfTripleTable::Clear() {
    FPageRows.clear();
    if (FPageInMemory)
        return;
    // The open batch is committed first, so the delete runs outside it and the next Append begins
    // a new one.
    Flush();
    FDb->Execute("delete from t_spo");
}

void TRdfTripleTable::Flush() {
    if (!FInTransaction)
        return;
    FInTransaction = false;
    FDb->Execute("commit");
}

qint64 TRdfTripleTable::RowCount() {
    if (FPageInMemory)
        return FPageRows.size();
    Flush();
    TRdfStatement q(*FDb, QStringLiteral("select count(1) from t_spo"));
    q.Step();
    return q.Int(0);
}
