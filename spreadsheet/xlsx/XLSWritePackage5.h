#pragma once
// The package side of an XLSX write: the container, the document properties
// and the parts kept from a read. Apart from the writer so that the package's
// file data and the workbook model never meet in one translation unit.
#include "spreadsheet/package/XLSKeptParts5.h"
#include "spreadsheet/package/XLSOpcXlsx5.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <memory>

class TXc12FileData;
class TXLSPivotCacheDefinitions;

class TXlsxWriterPackage {
public:
    // fileData: the package state kept by a read, or none for a new workbook.
    explicit TXlsxWriterPackage(TXc12FileData* fileData);
    ~TXlsxWriterPackage();
    TXlsxWriterPackage(const TXlsxWriterPackage&) = delete;
    TXlsxWriterPackage& operator=(const TXlsxWriterPackage&) = delete;

    // The core document properties to write instead of the default part; bytes
    // that are not XML leave the default.
    void SetCoreProperties(const QByteArray& bytes);
    // Opens the package on the stream and writes docProps/core.xml, stamped with the time when asked.
    void Open(QIODevice& stream, const QDateTime& nowUtc, bool stamp = true);
    TOPC_XLSX& Container();
    // docProps/app.xml: the application (Quorlane) and the sheet names.
    void WriteDocPropsApp(const QStringList& sheetNames);
    void WriteSavedParts(int sheetIndex, TOPCItem* sheetPart);
    // Relationships kept by a read, under a part of this package; each kept part is written once.
    void WriteKept(TOPCItem* parent, const std::vector<TXLSKeptRel>& rels, const TXLSKeptRelFilter& accept = {});
    // The names of the kept and image parts written so far.
    QSet<QString>& Written() { return FWrittenKept; }
    // The names (in lower case) of the parts a read reached by no relationship.
    QSet<QString> UnreachedNames() const;
    // The pivot caches' definitions and records under the workbook part: each
    // definition under its part name and relationship id as read where they
    // are free (kept parts such as pivot tables name it), with its records
    // and the relationships kept with it. order gives the workbook's cache ids
    // with the relationship ids they were read with; the caches without one
    // follow. Gives the relationship id written for each cache id; each
    // definition holds the part name it was written to.
    QHash<uint32_t, QString> WritePivotCaches(TXLSPivotCacheDefinitions* caches,
                                              const std::vector<std::pair<uint32_t, QString>>& order,
                                              const TXLSKeptParts* kept);
    // The connections part, under the relationship id it was read with where that is free.
    void WriteConnections(const QByteArray& data, const QString& relId);
    // A kept theme stands in for the default one.
    void SetThemeKept();
    // The default theme when none was kept, the kept parts (macro parts
    // named by no relationship only when macros is set), then the package
    // closed. Gives what the write left out or could not place.
    QStringList Finish(bool macros);

private:
    std::unique_ptr<TXc12FileData> FOwn;
    TXc12FileData* FData;
    QSet<QString> FWrittenKept;
    qsizetype FWarningsBefore = 0;
};
