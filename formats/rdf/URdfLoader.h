#pragma once
#include <QSet>
#include <QString>
#include <QStringList>

#include "common/src/base/UObject.h"

class TRdfPrefixList;
class TRdfTripleTable;

// The class types of a file: distinct texts in the order of first appearance.
class TRdfClassTypeList {
public:
    void Add(const QString& name) {
        if (!FSeen.contains(name)) {
            FSeen.insert(name);
            FItems.append(name);
        }
    }
    void Clear() {
        FItems.clear();
        FSeen.clear();
    }
    const QStringList& Items() const { return FItems; }

private:
    QStringList FItems;
    QSet<QString> FSeen;
};

// Base of the RDF loaders: parses one file into the statement table, whole
// or one page at a time.
//
// Use: construct with the file name, Attach the file structure's lists and
// table, then LoadFirstPage; while HasMore, LoadNextPage replaces the table's
// rows with the next page; Restart goes back to the first page.
class TRdfLoader : public TObject {
    QUORLANE_CLASS(TRdfLoader)
public:
    explicit TRdfLoader(QString fileName) : FFileName(std::move(fileName)) {}

    void Attach(TRdfPrefixList* prefixes, TRdfClassTypeList* classTypes, TRdfTripleTable* table, bool loadWhole);

    virtual void LoadFirstPage() = 0;
    virtual bool HasMore() = 0;
    virtual void LoadNextPage() = 0;
    virtual void Restart() = 0;

    // The file offset of the first byte that is not UTF-8 among those read
    // (each such byte was read as U+FFFD); -1 when none.
    qint64 FirstInvalidUtf8Offset() const { return FFirstInvalidUtf8; }

    // The statements of the file, counted or estimated.
    qint64 TotalRows() const { return FTotalRows; }
    bool LoadWhole() const { return FLoadWhole; }
    const QString& FileName() const { return FFileName; }

    // Replaces a leading "name:" by the prefix's IRI (first matching prefix in
    // list order); a term that starts with no known prefix is unchanged.
    QString ExpandPrefix(const QString& term) const;

protected:
    void AddTriple(const QString& subject, const QString& predicate, const QString& object, const QString& graph,
                   const QString& datatype);

    QString FFileName;
    TRdfPrefixList* FPrefixes = nullptr;
    TRdfClassTypeList* FClassTypes = nullptr;
    TRdfTripleTable* FTable = nullptr;
    bool FLoadWhole = true;
    qint64 FTotalRows = 0;
    qint64 FFirstInvalidUtf8 = -1;
};
