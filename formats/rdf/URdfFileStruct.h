#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "common/src/base/UObject.h"
#include "formats/rdf/URdfDatabase.h"
#include "formats/rdf/URdfLoader.h"
#include "formats/rdf/URdfTerms.h"

class TRdfDataModeStrategy;
class TRdfSubjectRows;
class TRdfTripleTable;
class TRelationalStrategy;
class TSPOStrategy;

// One loaded RDF file: its statement table (one SQLite database in memory),
// its loader, both data modes and the lists they share. A file of at most
// 20 MiB is loaded whole; a larger one is read one page at a time in S-P-O
// mode, and loaded whole into a temporary database file for Relational mode.
class TRdfFileStruct : public TObject {
    QUORLANE_CLASS(TRdfFileStruct)
public:
    static constexpr qint64 DefaultLoadWholeLimit = 20971520;
    // Files up to this size load whole (tests lower it to page small files).
    static void SetLoadWholeLimit(qint64 bytes);
    static qint64 LoadWholeLimit();

    TRdfFileStruct();
    ~TRdfFileStruct() override;

    // Loads the file (once); raises "Not supported RDF format" for TriX,
    // RDFa and TriG, and the loaders' errors.
    void Load(const QString& fileName);
    // Creates the loader of a syntax name; "Not supported RDF format" for others.
    static std::unique_ptr<TRdfLoader> CreateLoader(const QString& syntaxName, const QString& fileName);

    void SetDataMode(const QString& name);
    void SetClassType(const QString& name);
    // The class type a name selects: the name itself, for a prefixed name (as
    // sessions of Turtle files name a class) the class of the IRI it stands for,
    // else the one class whose local name it is (GetRdfClassLocalName).
    QString ClassTypeOf(const QString& name) const;
    bool IsTotalEstimated() const;
    qint64 GetTotalRows();

    // The first rowCount records of the current mode into Rows (preview).
    void OpenPage(int rowCount);
    // Opens the records of the current mode and stands on the first.
    void OpenAll();
    void Close();
    // Stands on record index (0-based); beyond the last, at the end.
    void GotoRow(qint64 index);
    // True while a record is current (loads further pages as needed).
    bool HasMore();
    void Next();
    void ReadRowValues(QStringList& values) const;
    // The file offset of the first byte that is not UTF-8 among those the
    // loaders read (each was read as U+FFFD); -1 when none.
    qint64 FirstInvalidUtf8Offset() const;

    const QString& FileName() const { return FFileName; }
    const QString& SyntaxName() const { return FSyntaxName; }
    const QString& DataMode() const { return FDataMode; }
    const QString& ClassType() const { return FClassType; }
    bool LoadWhole() const { return FLoadWhole; }
    const TRdfPrefixList& Prefixes() const { return FPrefixes; }
    const QStringList& ClassTypes() const { return FClassTypes.Items(); }
    const QStringList& ColumnNames() const { return FColumnNames; }
    const QStringList& DisplayNames() const { return FDisplayNames; }
    const QList<QStringList>& Rows() const { return FRows; }
    TRdfTripleTable* Table() const { return FTable.get(); }

private:
    bool IsRelational() const;
    void BuildDisplayNames();
    // Relational mode on a paged file: the whole file into a temporary database.
    void EnsureFullTable();
    bool Paged() const { return IsTotalEstimated(); }
    // S-P-O records from the page the table holds in memory, not by SQL.
    bool RowsFromPage() const;
    // The Relational records one subject at a time, when its strategy reads them so.
    TRdfSubjectRows* SubjectRows() const;

    QString FFileName;
    QString FDataMode = QStringLiteral("S-P-O");
    QString FClassType;
    QString FSyntaxName;
    bool FLoadWhole = true;
    qint64 FPageIndex = 0;  // pages read past the first since the last start
    std::unique_ptr<TRdfTripleTable> FTable;
    std::unique_ptr<TRdfLoader> FLoader;
    qint64 FWholeLoadInvalidUtf8 = -1;
    std::unique_ptr<TRdfTripleTable> FFullTable;
    std::unique_ptr<TSPOStrategy> FSPOStrategy;
    std::unique_ptr<TRelationalStrategy> FRelationalStrategy;
    TRdfDataModeStrategy* FStrategy = nullptr;
    TRdfStatement FQuery;
    qsizetype FPageRow = -1;  // the current record in the page in memory; -1: none open
    TRdfPrefixList FPrefixes;
    TRdfClassTypeList FClassTypes;
    QStringList FColumnNames;
    QStringList FDisplayNames;
    QList<QStringList> FRows;
};
