// A sheet's pivot tables: their caches found by cacheId, and each written as a
// pivot table part of the sheet with its relationship to its cache, whether the
// workbook writes its caches from their holders or keeps them as parts.
#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>

#include "spreadsheet/package/XLSPivotTables5.h"
#include "spreadsheet/package/Xc12FileData5.h"

namespace {

QString CacheType() { return OPCTypes::Office("pivotCacheDefinition"); }

QByteArray PivotXml(const char* cacheId) {
    return QByteArray(
               "<pivotTableDefinition xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
               "name=\"P\"") +
           (cacheId ? QByteArray(" cacheId=\"") + cacheId + "\"" : QByteArray()) +
           "><location ref=\"A3:B6\" firstHeaderRow=\"1\" firstDataRow=\"1\" "
           "firstDataCol=\"1\"/></pivotTableDefinition>";
}

// The relationships of a part of the written package: "id type-suffix target" lines.
QStringList Rels(TOPC_XLSX& r, const QString& part) {
    QStringList out;
    std::function<const TOPCItem*(const TOPCItem*)> find = [&](const TOPCItem* at) -> const TOPCItem* {
        if (at->GetPartName() == part)
            return at;
        for (int i = 0; i < at->Count(); ++i)
            if (const TOPCItem* f = find(at->GetItems(i)))
                return f;
        return nullptr;
    };
    const TOPCItem* item = find(r.Root());
    if (!item)
        return {QStringLiteral("no part ") + part};
    for (int i = 0; i < item->Count(); ++i)
        out << item->GetIdOf(i) + u' ' + item->GetItems(i)->RelType.section(u'/', -1) + u' ' +
                   item->GetItems(i)->GetTarget();
    return out;
}

}  // namespace

TEST(PivotTables, CacheIdsFindTheirCaches) {
    TXLSPivotCacheDefinitions caches;
    caches.Add()->CacheId = 7;
    caches.Add()->CacheId = 3;
    TXLSPivotTables tables;
    const struct {
        const char* CacheId;
        int Cache;  // index, -1 none
    } cases[] = {{"3", 1}, {"7", 0}, {"3", 1}, {"4", -1}, {nullptr, -1}, {"x", -1}, {"-3", -1}, {"4294967303", -1}};
    for (const auto& c : cases)
        tables.Add()->Xml.LoadFromBytes(PivotXml(c.CacheId));
    tables.LinkCaches(caches);
    for (int i = 0; i < tables.Count(); ++i) {
        SCOPED_TRACE(i);
        const int want = cases[i].Cache;
        EXPECT_EQ(tables.GetItems(i)->Cache, want < 0 ? nullptr : caches.GetItems(want));
    }
    EXPECT_EQ(caches.GetItems(0)->RefCount, 1);
    EXPECT_EQ(caches.GetItems(1)->RefCount, 2);
}

// Written under the current sheet: the id as read where it is free, the
// pivot table content type, and the cache either by the part its holder was
// written to (the kept cache relationship left out) or as kept, each kept part
// written once; a linked table names its cache's id in plain digits, another
// keeps its cacheId as read.
TEST(PivotTables, WrittenWithTheirCaches) {
    TXLSPivotCacheDefinitions caches;
    caches.Add()->CacheId = 9;
    caches.Add()->CacheId = 5;
    TXLSKeptPart cachePart;
    cachePart.PartName = QStringLiteral("xl/pivotCache/pivotCacheDefinition1.xml");
    cachePart.ContentType =
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml");
    cachePart.Data = "<pivotCacheDefinition xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
    TXLSKeptRel cacheRel;
    cacheRel.Id = QStringLiteral("rId4");
    cacheRel.Type = CacheType();
    cacheRel.Part = &cachePart;

    TXLSPivotTables tables;
    TXLSPivotTable* linked = tables.Add();
    linked->Xml.LoadFromBytes(PivotXml(" 05"));
    linked->RelId = QStringLiteral("rId7");
    linked->Rels = {cacheRel};
    TXLSPivotTable* keptCache = tables.Add();
    keptCache->Xml.LoadFromBytes(PivotXml("12"));
    keptCache->RelId = QStringLiteral("rId7");  // taken: the next free one
    keptCache->Rels = {cacheRel};
    TXLSPivotTable* second = tables.Add();
    second->Xml.LoadFromBytes(PivotXml("12"));
    second->Rels = {cacheRel};
    tables.Add();  // empty: not written
    linked->Cache = caches.FindByCacheId(5);
    // Written to another name than read (the one read was taken): the table follows.
    linked->Cache->PartName = QStringLiteral("xl/pivotCache/pivotCacheDefinition1.xml");
    linked->Cache->WrittenPartName = QStringLiteral("xl/pivotCache/pivotCacheDefinition4.xml");

    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::ReadWrite);
    TOPC_XLSX c;
    c.OpenWrite(b);
    c.AddWorkbook();
    c.WriteItem(c.Workbook, "<workbook/>");
    TOPCItem* sheet = c.AddWorksheet(1);
    c.WriteItem(sheet, "<worksheet/>");
    QSet<QString> written;
    tables.Write(c, written);
    c.CloseItem(sheet);
    c.Close();

    b.seek(0);
    TOPC_XLSX r;
    r.OpenRead(b);
    EXPECT_EQ(
        Rels(r, QStringLiteral("xl/worksheets/sheet1.xml")),
        (QStringList{"rId7 pivotTable ../pivotTables/pivotTable1.xml", "rId2 pivotTable ../pivotTables/pivotTable2.xml",
                     "rId3 pivotTable ../pivotTables/pivotTable3.xml"}));
    EXPECT_EQ(Rels(r, QStringLiteral("xl/pivotTables/pivotTable1.xml")),
              QStringList{"rId4 pivotCacheDefinition ../pivotCache/pivotCacheDefinition4.xml"});
    EXPECT_EQ(Rels(r, QStringLiteral("xl/pivotTables/pivotTable2.xml")),
              QStringList{"rId4 pivotCacheDefinition ../pivotCache/pivotCacheDefinition1.xml"});
    EXPECT_EQ(Rels(r, QStringLiteral("xl/pivotTables/pivotTable3.xml")),
              QStringList{"rId4 pivotCacheDefinition ../pivotCache/pivotCacheDefinition1.xml"});
    EXPECT_TRUE(r.Archive()->ReadEntry("xl/pivotTables/pivotTable1.xml").contains("cacheId=\"5\""));
    EXPECT_TRUE(r.Archive()->ReadEntry("xl/pivotTables/pivotTable2.xml").contains("cacheId=\"12\""));
    EXPECT_EQ(r.Archive()->ReadEntry("xl/pivotCache/pivotCacheDefinition1.xml"), cachePart.Data);
    EXPECT_EQ(written, QSet<QString>{cachePart.PartName});
    EXPECT_EQ(r.ContentTypes().ContentTypeOf("/xl/pivotTables/pivotTable3.xml"),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotTable+xml");
    EXPECT_EQ(r.ContentTypes().ContentTypeOf("/xl/pivotCache/pivotCacheDefinition1.xml"), cachePart.ContentType);
}
