/*
 * Loads an RDF file and delivers its records forward, one at a time, whichever of three sources
 * holds them: the page kept in memory, an SQL query, or the per-subject scan. Load picks a loader
 * by syntax and decides by size between whole and paged reading. SetDataMode then selects the
 * strategy, and for the Relational mode SetClassType must follow to set the columns. After
 * OpenAll, a reader repeats HasMore, ReadRowValues and Next; HasMore is the step that fetches
 * further pages.
 */
#include "formats/rdf/URdfFileStruct.h"

#include <QSet>

#include "common/src/base/UException.h"
#include "formats/rdf/UJsonLdLoader.h"
#include "formats/rdf/UNtLoader.h"
#include "formats/rdf/URdfDataModeStrategy.h"
#include "formats/rdf/URdfSubjectRows.h"
#include "formats/rdf/URdfTerms.h"
#include "formats/rdf/URdfTripleTable.h"
#include "formats/rdf/URdfXmlLoader.h"
#include "formats/rdf/UTurtleLoader.h"
#include "framework/core/UDebugHelper.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/ULog.h"

namespace {
// One limit serves all instances. Load compares against it once and keeps the result in
// FLoadWhole, so a later change affects only later loads.
qint64 LoadWholeBytes = TRdfFileStruct::DefaultLoadWholeLimit;
}  // namespace

void TRdfFileStruct::SetLoadWholeLimit(qint64 bytes) { LoadWholeBytes = bytes; }

qint64 TRdfFileStruct::LoadWholeLimit() { return LoadWholeBytes; }

// Both strategies start on the same table; EnsureFullTable may later move the Relational one to
// its own. FStrategy is set here so that Close can rely on it before any mode is chosen.
TRdfFileStruct::TRdfFileStruct()
    : FTable(std::make_unique<TRdfTripleTable>()), FSPOStrategy(std::make_unique<TSPOStrategy>()),
      FRelationalStrategy(std::make_unique<TRelationalStrategy>()) {
    FSPOStrategy->SetTable(FTable.get());
    FRelationalStrategy->SetTable(FTable.get());
    FStrategy = FSPOStrategy.get();
}

TRdfFileStruct::~TRdfFileStruct() { FQuery.Finalize(); }

TRdfSubjectRows* TRdfFileStruct::SubjectRows() const {
    return FStrategy == FRelationalStrategy.get() ? FRelationalStrategy->SubjectRows() : nullptr;
}

std::unique_ptr<TRdfLoader> TRdfFileStruct::CreateLoader(const QString& syntaxName, const QString& fileName) {
    if (syntaxName == QLatin1String("turtle") || syntaxName == QLatin1String("n3"))
        return std::make_unique<TTurtleLoader>(fileName);
    if (syntaxName == QLatin1String("ntriples"))
        return std::make_unique<TNtLoader>(fileName);
    if (syntaxName == QLatin1String("nquads"))
        return std::make_unique<TNqLoader>(fileName);
    if (syntaxName == QLatin1String("xml"))
        return std::make_unique<TRdfXmlLoader>(fileName);
    if (syntaxName == QLatin1String("jsonld"))
        return std::make_unique<TJsonLdLoader>(fileName);
    throw Exception(QStringLiteral("Not supported RDF format"));
}

void TRdfFileStruct::Load(const QString& fileName) {
    FFileName = fileName;
    if (!TDebugHelper::HasKey(fileName)) {
        // No line count: it would read the file once more.
        TLogger* log = TLog::Global();
        log->Debug(fileName);
        log->Debug(SizeText(fileName));
        log->Debug(FilePreview(fileName, 0));
        TDebugHelper::AddKey(fileName);
    }
    // A file of exactly the limit still loads whole: at the default, 20971520 bytes is whole and
    // 20971521 is paged.
    FLoadWhole = FileByteSize(fileName) <= LoadWholeBytes;
    FPrefixes.Clear();
    FClassTypes.Clear();
    // This also decides where S-P-O records come from, since RowsFromPage asks the table for this
    // setting.
    FTable->SetPageInMemory(!FLoadWhole);
    FSyntaxName = GetRdfSyntaxName(fileName);
    FLoader = CreateLoader(FSyntaxName, fileName);
    FLoader->Attach(&FPrefixes, &FClassTypes, FTable.get(), FLoadWhole);
    FLoader->LoadFirstPage();
    FPageIndex = 0;
    FTable->Flush();
    FSPOStrategy->SetSyntaxName(FSyntaxName);
    FRelationalStrategy->SetFileName(fileName);
    // The table now holds other statements, so an earlier answer about their grouping no longer
    // counts.
    FRelationalStrategy->ResetGrouping();
}

// Takes the smaller of two offsets, where -1 means none: 500 and 120 give 120, 500 and -1 give
// 500.
qint64 TRdfFileStruct::FirstInvalidUtf8Offset() const {
    const qint64 paged = FLoader ? FLoader->FirstInvalidUtf8Offset() : -1;
    if (paged < 0 || (FWholeLoadInvalidUtf8 >= 0 && FWholeLoadInvalidUtf8 < paged))
        return FWholeLoadInvalidUtf8;
    return paged;
}

bool TRdfFileStruct::IsRelational() const { return !IsRdfSpoMode(FDataMode); }

// Does nothing when FTable already has the whole file or an earlier call built the full table.
// Prefixes go to a throwaway list so that the shared one is left alone, while class types go to
// the shared list.
void TRdfFileStruct::EnsureFullTable() {
    if (FLoadWhole || FFullTable)
        return;
    auto table = std::make_unique<TRdfTripleTable>(true);
    auto loader = CreateLoader(FSyntaxName, FFileName);
    TRdfPrefixList prefixes;
    loader->Attach(&prefixes, &FClassTypes, table.get(), true);
    loader->LoadFirstPage();
    table->Flush();
    FWholeLoadInvalidUtf8 = loader->FirstInvalidUtf8Offset();
    // Stored only after loading succeeded, so a load that throws leaves no half-filled table and
    // the next call tries again.
    FFullTable = std::move(table);
    FRelationalStrategy->SetTable(FFullTable.get());
    FRelationalStrategy->ResetGrouping();
}

void TRdfFileStruct::SetDataMode(const QString& name) {
    // Closing comes first because it must act on the strategy that opened the records, before
    // FStrategy changes.
    Close();
    FDataMode = name;
    if (!IsRelational()) {
        FStrategy = FSPOStrategy.get();
        FSPOStrategy->SetSyntaxName(FSyntaxName);
        FSPOStrategy->GetColumnNames(FColumnNames);
        FDisplayNames = FColumnNames;
        return;
    }
    // The Relational mode leaves the column lists as they are here; SetClassType fills them.
    EnsureFullTable();
    FStrategy = FRelationalStrategy.get();
}

void TRdfFileStruct::SetClassType(const QString& name) {
    Close();
    FClassType = name;
    // The full table has to exist before the name is resolved and the columns are listed, because
    // both use what that load collects.
    EnsureFullTable();
    FRelationalStrategy->SetClassFilter(ClassTypeOf(name));
    FRelationalStrategy->GetColumnNames(FColumnNames);
    BuildDisplayNames();
}

// Tries an exact match, then a prefix, then a local name. If ex stands for "urn:ex:", "ex:Person"
// is looked up as "urn:ex:Person". A name that fits nothing is returned unchanged.
QString TRdfFileStruct::ClassTypeOf(const QString& name) const {
    const QStringList& classes = FClassTypes.Items();
    if (classes.contains(name))
        return name;
    if (const qsizetype colon = name.indexOf(QLatin1Char(':')); colon > 0) {
        const QString iri = FPrefixes.IriOf(name.left(colon));
        const QString expanded = iri + name.mid(colon + 1);
        if (!iri.isEmpty() && classes.contains(expanded))
            return expanded;
    }
    // A class by its local name, as sessions once saved a JSON-LD class: the
    // one class of that local name.
    QString found;
    for (const QString& c : classes)
        if (GetRdfClassLocalName(c) == name) {
            // A second class with the same local name makes the choice ambiguous, so the name goes
            // back as given.
            if (!found.isEmpty())
                return name;
            found = c;
        }
    return found.isEmpty() ? name : found;
}

// In Turtle and N3 the first prefix in list order whose IRI occurs in the column name wins:
// "urn:ex:name" shows as "ex:name". A name without a known prefix stays whole.
void TRdfFileStruct::BuildDisplayNames() {
    FDisplayNames.clear();
    QSet<QString> used;
    const bool turtle = FSyntaxName == QLatin1String("turtle") || FSyntaxName == QLatin1String("n3");
    for (const QString& column : FColumnNames) {
        QString name = column;
        if (turtle) {
            for (int i = 0; i < FPrefixes.Count(); ++i) {
                const int at = column.indexOf(FPrefixes.Iri(i));
                if (at >= 0) {
                    name = FPrefixes.Name(i) + QLatin1Char(':') + column.mid(at + FPrefixes.Iri(i).size());
                    break;
                }
            }
        } else {
            name = GetRdfLocalName(column);
        }
        // a repeated name gets _1, _2, ...
        QString unique = name;
        // Each candidate is tested against all names given so far: a, a_1, a becomes a, a_1, a_2.
        for (int n = 1; used.contains(unique); ++n)
            unique = name + QLatin1Char('_') + QString::number(n);
        used.insert(unique);
        FDisplayNames.append(unique);
    }
}

bool TRdfFileStruct::IsTotalEstimated() const { return !IsRelational() && !FLoadWhole; }

bool TRdfFileStruct::RowsFromPage() const { return FStrategy == FSPOStrategy.get() && FTable->PageInMemory(); }

qint64 TRdfFileStruct::GetTotalRows() {
    if (IsTotalEstimated())
        return FLoader ? FLoader->TotalRows() : 0;
    // An exact count ends the open query, so records have to be opened again before reading on.
    FQuery.Finalize();
    FPageRow = -1;
    return FStrategy->GetTotalRows();
}

// With the page in memory this never loads another page: asking for 100 rows of a page that holds
// 40 gives 40.
void TRdfFileStruct::OpenPage(int rowCount) {
    Close();
    if (!RowsFromPage()) {
        FStrategy->OpenPage(rowCount, FRows);
        return;
    }
    FRows.clear();
    const qsizetype n = qMin<qsizetype>(qMax(0, rowCount), FTable->PageRows().size());
    QStringList values;
    for (qsizetype i = 0; i < n; ++i) {
        // ReadRowValues reads the current record, so the position is moved along for it and set
        // back to "none open" after the loop.
        FPageRow = i;
        ReadRowValues(values);
        FRows.append(values);
    }
    FPageRow = -1;
}

void TRdfFileStruct::OpenAll() {
    Close();
    // a paged file is read from its first page again
    if (Paged() && FLoader && FPageIndex > 0) {
        FLoader->Restart();
        FPageIndex = 0;
    }
    if (RowsFromPage())
        FPageRow = 0;
    else
        FStrategy->OpenAll(FQuery);
}

void TRdfFileStruct::Close() {
    FStrategy->Close(FQuery);
    FPageRow = -1;
}

// Walks from the first record, so the cost grows with index, and a paged file is read page by page
// up to it.
void TRdfFileStruct::GotoRow(qint64 index) {
    OpenAll();
    for (qint64 i = 0; i < index && HasMore(); ++i)
        Next();
}

// More than a test: at the end of a page it loads the next, which replaces the current position.
// It must therefore be called after Next and before ReadRowValues.
bool TRdfFileStruct::HasMore() {
    if (const TRdfSubjectRows* subjects = SubjectRows())
        return !subjects->AtEnd();
    if (RowsFromPage()) {
        if (FPageRow < 0)
            return false;
        // next pages until one holds a record
        while (FPageRow >= FTable->PageRows().size()) {
            if (!FLoader || !FLoader->HasMore())
                return false;
            FLoader->LoadNextPage();
            ++FPageIndex;
            FPageRow = 0;
        }
        return true;
    }
    if (FQuery.IsPrepared() && !FQuery.AtEnd())
        return true;
    // An unprepared query means nothing is open, so no page is loaded for it.
    if (!Paged() || !FLoader || !FQuery.IsPrepared())
        return false;
    // next pages until one holds a record: each record is delivered once
    while (FLoader->HasMore()) {
        // The query is closed before the table's contents change and opened anew on the next page.
        FStrategy->Close(FQuery);
        FLoader->LoadNextPage();
        ++FPageIndex;
        FStrategy->OpenAll(FQuery);
        if (!FQuery.AtEnd())
            return true;
    }
    return false;
}

// Moves by one within the current source and stops at its end, without loading anything.
void TRdfFileStruct::Next() {
    if (TRdfSubjectRows* subjects = SubjectRows()) {
        if (!subjects->AtEnd())
            subjects->Next();
        return;
    }
    if (RowsFromPage()) {
        if (FPageRow >= 0 && FPageRow < FTable->PageRows().size())
            ++FPageRow;
        return;
    }
    if (FQuery.IsPrepared() && !FQuery.AtEnd())
        FQuery.Step();
}

void TRdfFileStruct::ReadRowValues(QStringList& values) const {
    if (const TRdfSubjectRows* subjects = SubjectRows()) {
        values = subjects->Row();
        return;
    }
    if (RowsFromPage()) {
        values.clear();
        if (FPageRow < 0 || FPageRow >= FTable->PageRows().size())
            return;
        // the columns of the S-P-O query, in its order
        const TRdfTripleTable::TPageRow& row = FTable->PageRows()[FPageRow];
        values << row.Subject << row.Predicate << row.Object;
        if (FSPOStrategy->HasGraphColumn())
            values << row.Graph;
        return;
    }
    // The end is tested here because ReadRow would otherwise return a row of empty strings instead
    // of an empty list.
    if (FQuery.IsPrepared() && !FQuery.AtEnd())
        FQuery.ReadRow(values);
    else
        values.clear();
}
