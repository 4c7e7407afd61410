#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "spreadsheet/package/XLSOpcXlsx5.h"
#include "spreadsheet/package/XLSPivotTables5.h"
#include "spreadsheet/package/XLSUtils5.h"
#include "spreadsheet/package/xpgPSimpleDOM.h"
#include "spreadsheet/package/xpgParseDocPropsApp.h"

QByteArray Xc12DefaultThemeXml();

// One retained part: written back unchanged under its new parent.
class TXLSSavedFileData : public TObject {
    QUORLANE_CLASS(TXLSSavedFileData)
public:
    QString RelType;
    QString Target;       // relative to the part it was related from
    QString ContentType;  // may be empty
    std::unique_ptr<QByteArray> Data;
};

class TXLSSavedFileDataList {
public:
    TXLSSavedFileData* Add(const QString& type, const QString& target, const QString& contentType,
                           std::unique_ptr<QByteArray> data);
    TXLSSavedFileData* FindByType(const QString& type) const;
    int Count() const { return int(FItems.size()); }
    TXLSSavedFileData* GetItems(int i) const { return FItems.at(size_t(i)).get(); }
    void Clear() { FItems.clear(); }
private:
    std::vector<std::unique_ptr<TXLSSavedFileData>> FItems;
};

class TXLSSavedFileDataSheet : public TObject {
    QUORLANE_CLASS(TXLSSavedFileDataSheet)
public:
    TXLSSavedFileDataList Parts;
    TXLSSavedFileDataList Tables;
};

// The bytes of a pivot cache's records part.
class TXLSPivotCacheRecords : public TObject {
    QUORLANE_CLASS(TXLSPivotCacheRecords)
public:
    QByteArray Stream;
};

// Pivot caches and tables carried as opaque XML between reading and writing.
class TXLSPivotCacheDefinition : public TObject, public TIndexObject {
    QUORLANE_CLASS(TXLSPivotCacheDefinition)
public:
    void AddRef() { ++RefCount; }
    int32_t RefCount = 0;
    TXpgSimpleDOM Xml;
    uint32_t CacheId = 0;
    TXLSPivotCacheRecords Records;
    // The part names read (without the leading '/'), which a write keeps so
    // that the kept parts naming them still find them; empty for new caches.
    QString PartName, RecordsPartName;
    // The part name the last write gave the definition; the pivot tables
    // linked to it name that part.
    QString WrittenPartName;
};

class TXLSPivotCacheDefinitions : public TIndexObjectList<TXLSPivotCacheDefinition> {
public:
    TXLSPivotCacheDefinition* Add() { return AddItem(std::make_unique<TXLSPivotCacheDefinition>()); }
    TXLSPivotCacheDefinition* FindByCacheId(int64_t id) const;
};

// The package state of one workbook between reading and writing: the
// container, the document properties and the parts no reader consumed.
class TXc12FileData : public TObject {
    QUORLANE_CLASS(TXc12FileData)
public:
    TXc12FileData();

    void SetDefaults();
    void Clear();
    // Frees the sheet entries' holders; the entries stay.
    void FreeSheetEntries();
    void ReadPackage(QIODevice& stream);
    void ReadCoreProps();
    void ReadAppProps();
    bool LoadAppProps(const QByteArray& bytes);
    void SetAppNamespaces();
    void AddSheetId(const QString& relationshipId);
    void CollectSavedParts();
    // The archive entries the relationship walk did not reach, kept whole
    // under their names with their content types.
    void CollectUnreachedParts();
    void WritePackage(QIODevice& stream);
    void WriteCoreProps();
    void WriteSavedParts(int sheetIndex, TOPCItem* sheetPart);
    void FinishWrite(bool macros = true);
    void WriteDefaultTheme();
    void WriteRetainedParts();
    // The unreached entries, each under its name where the write left it free
    // (with its relationships part); macro parts only when macros is set.
    void WriteUnreachedParts(bool macros);
    // Stamps docProps/core.xml: modified always, created when missing, unreadable or not after 2000.
    void StampCoreTimes(const QDateTime& nowUtc);
    // The sheet entry of a sheet's relationship id, its holder made when it
    // has none; raises "Unknown OPC sheet id" for an id that is no entry.
    TXLSSavedFileDataSheet* GetSheetEntry(const QString& relationshipId);
    // Copies of the retained parts, the sheet entries and the core
    // properties of another file data, for a write beside an open read.
    void AssignRetained(const TXc12FileData& from);

    TOPC_XLSX Container;
    xpgParseDocPropsApp::TXPGDocDocPropsApp AppProperties;
    // docProps/app.xml as read, for a write beside the read; empty when none was read.
    QByteArray AppPropertiesRead;
    TXpgSimpleDOM CoreProperties;
    TXLSSavedFileDataList RootParts;
    TXLSSavedFileDataList WorkbookParts;
    // Entries no relationship reaches: Target holds the entry name, RelType is empty.
    TXLSSavedFileDataList UnreachedParts;
    std::vector<std::pair<QString, std::unique_ptr<TXLSSavedFileDataSheet>>> SheetEntries;
    QStringList Warnings;
    // A theme kept elsewhere is written; no default theme is needed.
    bool ThemeKept = false;

    static const QString CorePropertiesTemplate;

private:
    void WriteList(TXLSSavedFileDataList& list, TOPCItem* parent);
};
