/*
 * Writes an XLSX package through a TXc12FileData, which holds the container and the document
 * properties. Open starts the package on a stream, the parts are written after that, and Finish
 * completes it and returns the warnings. Kept parts, pivot caches and connections record their
 * names in one shared set, from which the numbers of later pivot cache parts are chosen, so that
 * no name is used twice.
 */
#include "spreadsheet/xlsx/XLSWritePackage5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12FileData5.h"

#include <algorithm>

// File data passed in is borrowed and must outlive the writer; for nullptr the writer creates and
// owns its own.
TXlsxWriterPackage::TXlsxWriterPackage(TXc12FileData* fileData) : FData(fileData) {
    if (!FData) {
        FOwn = std::make_unique<TXc12FileData>();
        FData = FOwn.get();
    }
}

// Defined here, where TXc12FileData is a complete type, which unique_ptr needs to delete it.
TXlsxWriterPackage::~TXlsxWriterPackage() = default;

void TXlsxWriterPackage::SetCoreProperties(const QByteArray& bytes) {
    // The bytes are tried on a separate document first, so that unreadable or empty ones leave the
    // present core properties as they were.
    TXpgSimpleDOM probe;
    try {
        probe.LoadFromBytes(bytes);
    } catch (const Exception&) {
        return;
    }
    if (!probe.IsEmpty())
        FData->CoreProperties.LoadFromBytes(bytes);
}

void TXlsxWriterPackage::Open(QIODevice& stream, const QDateTime& nowUtc, bool stamp) {
    // The times must be set before WritePackage is called on the data.
    if (stamp)
        FData->StampCoreTimes(nowUtc);
    FData->WritePackage(stream);
    // Warnings present by now, those of WritePackage included, are not returned by Finish.
    FWarningsBefore = FData->Warnings.size();
}

TOPC_XLSX& TXlsxWriterPackage::Container() { return FData->Container; }

void TXlsxWriterPackage::WriteDocPropsApp(const QStringList& sheetNames) {
    xpgParseDocPropsApp::TXPGDocDocPropsApp& app = FData->AppProperties;
    app.FillForSheets(sheetNames);
    FData->Container.WriteDocPropsApp(app.SaveToBytes());
}

void TXlsxWriterPackage::WriteSavedParts(int sheetIndex, TOPCItem* sheetPart) {
    FData->WriteSavedParts(sheetIndex, sheetPart);
}

QStringList TXlsxWriterPackage::Finish(bool macros) {
    FData->FinishWrite(macros);
    // With 3 file data warnings at Open and 5 now, mid(3) adds the last two. The container's
    // warnings are returned in full.
    return FData->Container.Warnings + FData->Warnings.mid(FWarningsBefore);
}

void TXlsxWriterPackage::WriteKept(TOPCItem* parent, const std::vector<TXLSKeptRel>& rels,
                                   const TXLSKeptRelFilter& accept) {
    // FWrittenKept goes along on each call, so that parts written by earlier calls are known.
    TXLSKeptParts::Write(FData->Container, parent, rels, FWrittenKept, accept);
}

QSet<QString> TXlsxWriterPackage::UnreachedNames() const {
    QSet<QString> names;
    // Names are put in lower case, so a lookup must lower its name as well, as FreePartNumber
    // does.
    for (int i = 0; i < FData->UnreachedParts.Count(); ++i)
        names.insert(FData->UnreachedParts.GetItems(i)->Target.toLower());
    return names;
}

void TXlsxWriterPackage::SetThemeKept() { FData->ThemeKept = true; }

namespace {

// The number of the part name stem n extension for one written part: the one
// its read name has, else preferred, else the first free one. A name is free
// when nothing was written under it and no kept or unreached part has it but this part.
int FreePartNumber(TOPC_XLSX& c, const QSet<QString>& written, const TXLSKeptParts* kept,
                   const QSet<QString>& unreached, const QString& own, const QString& stem, int preferred) {
    const QString extension = QStringLiteral(".xml");
    auto name = [&](int n) { return stem + QString::number(n) + extension; };
    auto taken = [&](int n) {
        const QString part = name(n);
        return written.contains(part) || c.Archive()->IndexOf(part) >= 0 || unreached.contains(part.toLower()) ||
               (part != own && kept && kept->Contains(part));
    };
    if (own.startsWith(stem) && own.endsWith(extension)) {
        bool ok = false;
        // For a stem ending in "Definition", the name "...Definition3.xml" gives 3. Building the
        // name again and comparing refuses forms such as "03", which would come out as a different
        // name.
        const int n = own.mid(stem.size(), own.size() - stem.size() - extension.size()).toInt(&ok);
        if (ok && n > 0 && name(n) == own && !taken(n))
            return n;
    }
    // Zero or less means no preference.
    if (preferred > 0 && !taken(preferred))
        return preferred;
    for (int n = 1;; ++n)
        if (!taken(n))
            return n;
}

// Finds the records' relationship id by the ending ":id", whatever the namespace prefix. An empty
// result means that the cache has no records part to write.
QString RecordsRelId(const TXpgSimpleDOM& xml) {
    const TXpgDOMNode* root = xml.IsEmpty() ? nullptr : xml.Root()->GetItems(0);
    for (int i = 0; root && i < root->Attributes.Count(); ++i)
        if (root->Attributes.GetItems(i)->Name.endsWith(QLatin1String(":id")))
            return root->Attributes.GetItems(i)->Value;
    return QString();
}

}  // namespace

// Writes the cache definitions with their records and returns the relationship id for each cache
// id. Caches named in order come first, under the ids given there; the others follow with an empty
// id. Nullptr gives an empty result.
QHash<uint32_t, QString> TXlsxWriterPackage::WritePivotCaches(TXLSPivotCacheDefinitions* caches,
                                                              const std::vector<std::pair<uint32_t, QString>>& order,
                                                              const TXLSKeptParts* kept) {
    QHash<uint32_t, QString> ids;
    if (!caches)
        return ids;
    TOPC_XLSX& c = FData->Container;
    std::vector<std::pair<TXLSPivotCacheDefinition*, QString>> list;
    // Names from an earlier write are dropped, so that a cache not written this time does not keep
    // one.
    for (int i = 0; i < caches->Count(); ++i)
        caches->GetItems(i)->WrittenPartName.clear();
    // Cache ids that no definition has are passed over.
    for (const auto& [cacheId, relId] : order)
        if (TXLSPivotCacheDefinition* d = caches->FindByCacheId(cacheId))
            list.emplace_back(d, relId);
    for (int i = 0; i < caches->Count(); ++i) {
        TXLSPivotCacheDefinition* d = caches->GetItems(i);
        if (std::none_of(list.begin(), list.end(), [d](const auto& e) { return e.first == d; }))
            list.emplace_back(d, QString());
    }
    const QString recordsType = OPCTypes::Office("pivotCacheRecords");
    const QSet<QString> unreached = UnreachedNames();
    for (const auto& [d, relId] : list) {
        // A cache named twice in order, or a second one with the same id, is written once; the
        // first entry wins.
        if (ids.contains(d->CacheId))
            continue;
        // The definition keeps the number of its part as read where that is
        // free; the records part takes the same number where it can.
        const int n = FreePartNumber(c, FWrittenKept, kept, unreached, d->PartName,
                                     QStringLiteral("xl/pivotCache/pivotCacheDefinition"), d->Index + 1);
        TOPCItem* part = c.AddPivotCacheDefinition(nullptr, n, relId);
        const QString name = part->GetPartName();
        // Recorded at once, so that the next cache can not choose the same number.
        FWrittenKept.insert(name);
        d->WrittenPartName = name;
        c.WriteItem(part, d->Xml.SaveToBytes());
        c.CloseItem(part);
        ids.insert(d->CacheId, part->GetId());
        const QString recordsId = RecordsRelId(d->Xml);
        if (!recordsId.isEmpty()) {
            const int r = FreePartNumber(c, FWrittenKept, kept, unreached, d->RecordsPartName,
                                         QStringLiteral("xl/pivotCache/pivotCacheRecords"), n);
            // The relationship must carry the id that the definition's XML refers to, or the
            // definition would not find its records.
            TOPCItem* item = c.AddPivotCacheRecords(part, r, recordsId);
            FWrittenKept.insert(item->GetPartName());
            c.WriteItem(item, d->Records.Stream);
            c.CloseItem(item);
        }
        // The definition's other relationships (such as an external source) as read.
        if (const TXLSKeptPart* read = kept && !d->PartName.isEmpty() ? kept->Find(d->PartName) : nullptr)
            TXLSKeptParts::Write(c, part, read->Rels, FWrittenKept,
                                 [&](const QString& type) { return !OPCTypes::SameType(type, recordsType); });
    }
    return ids;
}

void TXlsxWriterPackage::WriteConnections(const QByteArray& data, const QString& relId) {
    TOPC_XLSX& c = FData->Container;
    TOPCItem* part = c.AddConnections(relId);
    // Recorded so that a later write of kept parts knows this name is in use.
    FWrittenKept.insert(part->GetPartName());
    c.WriteItem(part, data);
    c.CloseItem(part);
}
