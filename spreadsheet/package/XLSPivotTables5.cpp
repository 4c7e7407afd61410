/*
 * Links a sheet's pivot tables to their caches and writes them back as parts. LinkCaches resolves
 * the cacheId in each table's XML to a cache; Write then puts that cache's present id and part
 * name into the output. The workbook's caches have to be written before the tables, so that
 * WrittenPartName is known here.
 */
#include "spreadsheet/package/XLSPivotTables5.h"

#include "spreadsheet/package/XLSOpcXlsx5.h"
#include "spreadsheet/package/Xc12FileData5.h"

namespace {

TXpgDOMNode* PivotRoot(const TXpgSimpleDOM& dom) { return dom.IsEmpty() ? nullptr : dom.Root()->GetItems(0); }

// Compares just the end, so the transitional and the strict relationship types both match.
bool IsCacheType(const QString& type) { return type.endsWith(QLatin1String("/pivotCacheDefinition")); }

}  // namespace

int64_t TXLSPivotTable::CacheId() const {
    const TXpgDOMNode* root = PivotRoot(Xml);
    const TXpgDOMAttribute* a = root ? root->Attributes.Find(QStringLiteral("cacheId")) : nullptr;
    if (!a)
        return -1;
    bool ok = false;
    const qulonglong v = a->Value.trimmed().toULongLong(&ok);
    // Ids are unsigned 32-bit numbers: 4294967295 passes, while 4294967296 gives -1, which no
    // valid id can equal.
    return ok && v <= 0xFFFFFFFFull ? int64_t(v) : -1;
}

TXLSPivotTable* TXLSPivotTables::Add() {
    FItems.push_back(std::make_unique<TXLSPivotTable>());
    return FItems.back().get();
}

void TXLSPivotTables::LinkCaches(const TXLSPivotCacheDefinitions& caches) {
    for (const auto& t : FItems) {
        const int64_t id = t->CacheId();
        t->Cache = id < 0 ? nullptr : caches.FindByCacheId(id);
        // Two tables on one cache add two references.
        if (t->Cache)
            t->Cache->AddRef();
    }
}

void TXLSPivotTables::Write(TOPC_XLSX& container, QSet<QString>& written) const {
    const QString cacheType = OPCTypes::Office("pivotCacheDefinition");
    for (const auto& t : FItems) {
        TXpgDOMNode* root = PivotRoot(t->Xml);
        if (!root)
            continue;
        TOPCItem* part = container.AddPivotTable(t->RelId);
        if (t->Cache) {
            // The cache's part as the workbook's caches were written (its name
            // as read where it was free); the table names the cache's id.
            root->Attributes.SetIntValue(QStringLiteral("cacheId"), t->Cache->CacheId);
            QString id;
            for (const TXLSKeptRel& r : t->Rels)
                if (IsCacheType(r.Type) && id.isEmpty())
                    id = r.Id;
            QString name = t->Cache->WrittenPartName.isEmpty() ? t->Cache->PartName : t->Cache->WrittenPartName;
            // Index counts from 0, so the first cache falls back to pivotCacheDefinition1.xml.
            if (name.isEmpty())
                name = QStringLiteral("xl/pivotCache/pivotCacheDefinition%1.xml").arg(t->Cache->Index + 1);
            part->AddChildAs(id, cacheType, TXLSKeptParts::RelativeTarget(part->GetFolder(), name), false)->State = 0;
        }
        container.WriteItem(part, t->Xml.SaveToBytes());
        container.CloseItem(part);
        const bool linked = t->Cache != nullptr;
        // A linked cache got its relationship above, so kept ones of that type are left out;
        // otherwise the table would name a cache twice.
        TXLSKeptParts::Write(container, part, t->Rels, written,
                             [linked](const QString& type) { return !linked || !IsCacheType(type); });
    }
}
