#pragma once
// A worksheet's pivot tables: each pivot table part held as a small DOM, with
// the pivot cache it uses. Apart from the file data, so that the worksheet
// model can own them.
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

#include "spreadsheet/package/XLSKeptParts5.h"
#include "spreadsheet/package/xpgPSimpleDOM.h"

class TXLSPivotCacheDefinition;
class TXLSPivotCacheDefinitions;
class TOPC_XLSX;

class TXLSPivotTable : public TObject {
    QUORLANE_CLASS(TXLSPivotTable)
public:
    // The cache it uses, not owned; nullptr when none was found.
    TXLSPivotCacheDefinition* Cache = nullptr;
    TXpgSimpleDOM Xml;
    // The relationship id the sheet named it by, taken again where it is free.
    QString RelId;
    // The part's relationships as read; its cache definition among them is
    // written from here while the workbook keeps its caches as parts.
    std::vector<TXLSKeptRel> Rels;
    std::shared_ptr<TXLSKeptParts> KeptParts;

    // The root element's cacheId, -1 when absent or no number.
    int64_t CacheId() const;
};

class TXLSPivotTables {
public:
    TXLSPivotTable* Add();
    int Count() const { return int(FItems.size()); }
    TXLSPivotTable* GetItems(int i) const { return FItems.at(size_t(i)).get(); }
    void Delete(int i) { FItems.erase(FItems.begin() + i); }
    void Clear() { FItems.clear(); }

    // Each table's cache found by its cacheId; each one found gets a reference.
    void LinkCaches(const TXLSPivotCacheDefinitions& caches);
    // Every table as a pivot table part of the container's current sheet,
    // with its relationship to its cache: the part its cache was written to
    // when it has one, else the kept relationships (each kept part once, by written).
    void Write(TOPC_XLSX& container, QSet<QString>& written) const;

private:
    std::vector<std::unique_ptr<TXLSPivotTable>> FItems;
};
