// The package container, the SpreadsheetML parts and the package file data.
#include <gtest/gtest.h>

#include <QBuffer>

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12FileData5.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

const char* const kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
QString Office(const char* t) { return OPCTypes::Office(t); }

// Each list holds id, type, target and, if wanted, the target mode. The prefix is passed with its
// colon: "pr:" gives elements such as pr:Relationships and, with the colon chopped off, the
// declaration xmlns:pr. Values are put in without escaping, so an ampersand in a target reaches
// the reader as it stands.
QByteArray Rels(const QList<QStringList>& rels, const char* element = "Relationship", const char* prefix = "") {
    QByteArray x = QByteArray("<") + prefix + "Relationships xmlns" +
                   (*prefix ? ":" + QByteArray(prefix).chopped(1) : "") + "=\"" + kRelsNs + "\">";
    for (const QStringList& r : rels) {
        x += QByteArray("<") + prefix + element + " Id=\"" + r[0].toUtf8() + "\" Type=\"" + r[1].toUtf8() +
             "\" Target=\"" + r[2].toUtf8() + "\"";
        if (r.size() > 3)
            x += " TargetMode=\"" + r[3].toUtf8() + "\"";
        x += "/>";
    }
    return x + "</" + prefix + "Relationships>";
}

// The png Default names a wrong type on purpose, to see that the built-in one wins. No Default
// covers xml, so an xml part without an Override, such as xl/a.xml, shows the fallback type
// application/xml.
const QByteArray kTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"png\" ContentType=\"image/bogus\"/><Default Extension=\"bin\" "
    "ContentType=\"application/vnd.ms-office.vbaProject\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"wb\"/><Override PartName=\"/xl/custom.xml\" "
    "ContentType=\"custom/type\"/></Types>";

// Builds a zip archive in memory from names and contents, in the order given. It adds nothing of
// its own, so a test can leave out parts that a valid package must have. The archive is closed
// before the bytes are returned.
QByteArray Package(const QList<QPair<QString, QByteArray>>& entries) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::ReadWrite);
    TXLSZipArchive a;
    a.BeginWrite(b);
    for (const auto& e : entries)
        a.AddBytes(e.first, e.second);
    a.Close();
    return out;
}

// An odd package: prefixed relationships, ids in other case, twice the same id,
// a target that climbs out, a cycle and a malformed relationships part.
QByteArray OddPackage() {
    // The workbook has eight relationships, of which rId5 must be dropped, as two steps up from
    // the folder xl leave the package. The parts a.xml and b.xml name each other to form the
    // cycle. The drawing exists, but its relationships part breaks off in the middle of a tag.
    return Package({
        {"[Content_Types].xml", kTypes},
        {"_rels/.rels", Rels({{"rId1", Office("officeDocument"), "/xl/workbook.xml"}}, "Relationship", "pr:")},
        {"xl/workbook.xml", "<workbook/>"},
        {"xl/_rels/workbook.xml.rels", Rels({{"rId3", Office("worksheet"), "/xl/worksheets/sheet1.xml"},
                                             {"rId4", Office("styles"), "styles.xml"},
                                             {"rId4", Office("custom"), "custom.xml"},
                                             {"rId5", Office("evil"), "../../evil.xml"},
                                             {"rId6", Office("cycle"), "a.xml"},
                                             {"rId7", Office("vbaProject"), "vbaProject.bin"},
                                             {"rId8", Office("hyperlink"), "http://example.com/?a=1&b=2", "External"},
                                             {"rId9", Office("calcChain"), "calcChain.xml"}})},
        {"xl/styles.xml", "<styleSheet/>"},
        {"xl/custom.xml", "<custom/>"},
        {"xl/vbaProject.bin", "VBA"},
        {"xl/calcChain.xml", "<calcChain/>"},
        {"xl/a.xml", "<a/>"},
        // Attributes whose names have the byte sums of Target and Id come after them.
        {"xl/_rels/a.xml.rels",
         Rels({{"rId1", Office("cycle"), "b.xml"}}).replace("b.xml\"", "b.xml\" tegraT=\"zzz.xml\" dI=\"rId9\"")},
        {"xl/b.xml", "<b/>"},
        {"xl/_rels/b.xml.rels", Rels({{"rId1", Office("cycle"), "a.xml"}})},
        {"xl/worksheets/sheet1.xml", "<worksheet/>"},
        {"xl/worksheets/_rels/sheet1.xml.rels", Rels({{"rId1", Office("drawing"), "../drawings/drawing1.xml"},
                                                      {"rId2", Office("table"), "../tables/table1.xml"}})},
        {"xl/drawings/drawing1.xml", "<drawing/>"},
        {"xl/tables/table1.xml", "<table/>"},
        {"xl/drawings/_rels/drawing1.xml.rels", "<Relationships><broken"},
    });
}

// The odd package read as file data, its workbook part opened.
struct TOddFileData {
    // The order of these members matters: the buffer points at the bytes and the package is read
    // from the buffer. They are built in this order and destroyed in reverse, so the file data
    // goes first. A copy of the struct would have a buffer that does not belong to its own bytes.
    QByteArray Bytes = OddPackage();
    QBuffer Buffer{&Bytes};
    TXc12FileData Data;
    TOddFileData() {
        Buffer.open(QIODevice::ReadOnly);
        Data.ReadPackage(Buffer);
        Data.Container.OpenWorkbook();
    }
};

TEST(Package, ReadsOddStructureWithWarnings) {
    QByteArray bytes = OddPackage();
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    TOPC_XLSX c;
    c.OpenRead(b);
    ASSERT_NE(c.Workbook, nullptr);
    EXPECT_EQ(c.Workbook->GetPartName(), "xl/workbook.xml");
    // Ids compare without case; a repeated id keeps both parts; the climbing target is dropped.
    EXPECT_EQ(c.Workbook->FindById("RID3")->GetPartName(), "xl/worksheets/sheet1.xml");
    // Eight relationships are listed and rId5 is dropped. The two under rId4 both count, which
    // puts custom.xml at position 2, after the sheet and the styles.
    EXPECT_EQ(c.Workbook->Count(), 7);
    EXPECT_EQ(c.Workbook->GetItems(2)->GetPartName(), "xl/custom.xml");
    const QString warnings = c.Warnings.join('\n');
    EXPECT_TRUE(warnings.contains(
        "Relationship \"rId5\" of \"xl/workbook.xml\" points outside the package (\"../../evil.xml\")"))
        << warnings.toStdString();
    EXPECT_TRUE(warnings.contains("Relationship cycle at part \"xl/a.xml\"")) << warnings.toStdString();
    // A name with the byte sum of a known attribute's is not taken for it.
    const TOPCItem* a = c.Workbook->FindById("rId6");
    ASSERT_NE(a, nullptr);
    // The relationship in a.xml also carries tegraT and dI, the letters of Target and Id in
    // reverse and so with the same byte sums. Had they been taken for the real names, the part
    // would be zzz.xml under rId9.
    ASSERT_EQ(a->Count(), 1);
    EXPECT_EQ(a->GetId(), "rId6");
    EXPECT_EQ(a->GetItems(0)->GetId(), "rId1");
    EXPECT_EQ(a->GetItems(0)->GetPartName(), "xl/b.xml");
    EXPECT_TRUE(warnings.contains("Relationships part \"xl/drawings/_rels/drawing1.xml.rels\" can not be read"))
        << warnings.toStdString();
    // The source's png Default loses to the built-in one.
    EXPECT_EQ(c.ContentTypes().GetItems(c.ContentTypes().FindDefault("png")).ContentType, "image/png");
    // Reading parts by id and type.
    auto sheet = c.OpenWorksheet("rId3");
    EXPECT_EQ(sheet->readAll(), "<worksheet/>");
    // An open worksheet is the current sheet until CloseSheet, and ids such as rId1 are looked up
    // among its own relationships, apart from the workbook's rId1.
    EXPECT_EQ(c.CurrentSheet->FindById("rId1")->GetPartName(), "xl/drawings/drawing1.xml");
    // This gives the target as the relationship has it, relative to the sheet's folder, while
    // GetPartName gives the resolved name.
    EXPECT_EQ(c.GetSheetRelTarget("rId3", "rId2"), "../tables/table1.xml");
    c.CloseSheet();
    EXPECT_EQ(testsupport::ExceptionMessage([&] { c.OpenWorksheet("rId99"); }), "Can not find worksheet in OPC");
    // The id exists but belongs to the styles, so the type check refuses it. The message is
    // compared letter by letter, with the library's own spelling.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { c.OpenWorksheet("rId4"); }),
              "OPC Item is not of excpected type \"" + Office("worksheet") + "\"");
    EXPECT_EQ(c.OpenStyles()->readAll(), "<styleSheet/>");
    // Shared strings are optional: a workbook without them gives null, whereas a worksheet that
    // can not be found throws.
    EXPECT_EQ(c.OpenSharedStrings(), nullptr);
    EXPECT_FALSE(c.IsChartsheet("rId3"));
    // Of two parts under one id, a lookup gives the first.
    EXPECT_EQ(c.Workbook->FindById("rId4")->GetPartName(), "xl/styles.xml");
}

// One target and the names it must resolve to. An empty PartName means that the target leaves the
// package or names no part, and then the folder is empty and the relationships name falls back to
// that of the package root.
struct TPartNameCase {
    QString ParentTarget;  // under the package root; empty for none
    bool ParentExternal;
    QString Target;
    QString PartName, Folder, RelsPartName;
};

TEST(Package, PartNamesResolveTargetsFromTheirParentsFolder) {
    // A relative target starts in the folder of its parent and a leading slash starts at the root.
    // In the case x/../../y/./z.xml below xl/a/b/c.xml, the start is xl/a/b: x and the first two
    // dots cancel out, the next two dots lead to xl/a, and y/z.xml completes xl/a/y/z.xml. Empty
    // steps and a slash at the end are dropped.
    const QList<TPartNameCase> cases = {
        {"", false, "xl/workbook.xml", "xl/workbook.xml", "xl", "xl/_rels/workbook.xml.rels"},
        {"", false, "/docProps/core.xml", "docProps/core.xml", "docProps", "docProps/_rels/core.xml.rels"},
        {"", false, "book.xml", "book.xml", "", "_rels/book.xml.rels"},
        {"", false, "../book.xml", "", "", "_rels/.rels"},
        {"xl/workbook.xml", false, "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml", "xl/worksheets",
         "xl/worksheets/_rels/sheet1.xml.rels"},
        {"xl/workbook.xml", false, "../customXml/item1.xml", "customXml/item1.xml", "customXml",
         "customXml/_rels/item1.xml.rels"},
        {"xl/workbook.xml", false, "./a/./b.xml", "xl/a/b.xml", "xl/a", "xl/a/_rels/b.xml.rels"},
        {"xl/workbook.xml", false, "a//b.xml", "xl/a/b.xml", "xl/a", "xl/a/_rels/b.xml.rels"},
        {"xl/workbook.xml", false, "sub/", "xl/sub", "xl", "xl/_rels/sub.rels"},
        {"xl/workbook.xml", false, "/xl/styles.xml", "xl/styles.xml", "xl", "xl/_rels/styles.xml.rels"},
        {"xl/workbook.xml", false, "../../evil.xml", "", "", "_rels/.rels"},
        {"xl/a/b/c.xml", false, "../../d.xml", "xl/d.xml", "xl", "xl/_rels/d.xml.rels"},
        {"xl/a/b/c.xml", false, "x/../../y/./z.xml", "xl/a/y/z.xml", "xl/a/y", "xl/a/y/_rels/z.xml.rels"},
        // A parent that is no part leaves its children at the package root.
        {"http://example.com/a/b.xml", true, "c.xml", "c.xml", "", "_rels/c.xml.rels"},
        {"../out.xml", false, "xl/c.xml", "xl/c.xml", "xl", "xl/_rels/c.xml.rels"},
    };
    for (const TPartNameCase& c : cases) {
        TOPCContainer package;
        TOPCItem* parent = package.Root();
        // Without a parent target the item hangs from the package root. Otherwise the parent is
        // added first, because the child's name is worked out from it.
        if (!c.ParentTarget.isEmpty())
            parent = parent->AddChildAs("rId1", Office("x"), c.ParentTarget, c.ParentExternal);
        const TOPCItem* item = parent->AddChildAs("rId1", Office("y"), c.Target, false);
        EXPECT_EQ(item->GetPartName(), c.PartName) << (c.ParentTarget + " " + c.Target).toStdString();
        EXPECT_EQ(item->GetFolder(), c.Folder) << (c.ParentTarget + " " + c.Target).toStdString();
        EXPECT_EQ(item->GetRelsPartName(), c.RelsPartName) << (c.ParentTarget + " " + c.Target).toStdString();
    }
    TOPCContainer package;
    EXPECT_EQ(package.Root()->GetPartName(), "");
    EXPECT_EQ(package.Root()->GetRelsPartName(), "_rels/.rels");
    const TOPCItem* external = package.Root()->AddChildAs("", Office("z"), "http://example.com/x.xml", true);
    EXPECT_EQ(external->GetPartName(), "");
    // Three levels down, each taken from the one above.
    TOPCItem* book = package.Root()->AddChildAs("", Office("a"), "xl/workbook.xml", false);
    TOPCItem* sheet = book->AddChildAs("", Office("b"), "worksheets/sheet1.xml", false);
    EXPECT_EQ(sheet->AddChildAs("", Office("c"), "../drawings/drawing1.xml", false)->GetPartName(),
              "xl/drawings/drawing1.xml");
}

// A part below a worksheet that the workbook does not list is dropped, with a
// warning that begins with the sheet's unknown id.
TEST(Package, PartsOfASheetTheWorkbookDoesNotListAreDroppedWithAWarning) {
    TOddFileData odd;
    TXc12FileData& fd = odd.Data;
    // AddSheetId was not called, so the file data knows no sheet with the id rId3 and has no place
    // to keep the parts below it.
    fd.CollectSavedParts();
    EXPECT_TRUE(
        fd.Warnings.contains(QStringLiteral("Unknown OPC sheet id \"rId3\": the part \"xl/tables/table1.xml\" "
                                            "belongs to a sheet the workbook does not list and is dropped")))
        << fd.Warnings.join(u'\n').toStdString();
}

TEST(Package, FileDataKeepsUnreadPartsWithTheirContentTypes) {
    TOddFileData odd;
    TXc12FileData& fd = odd.Data;
    // Opening a part marks it as read, and CollectSavedParts keeps what was not read. So the
    // styles and the sheet are opened here although their contents are not looked at, and the
    // collecting comes after the last part was opened.
    fd.Container.OpenStyles();
    fd.AddSheetId("rId3");
    fd.Container.OpenWorksheet("rId3");
    fd.Container.CloseSheet();
    fd.CollectSavedParts();
    QStringList workbookParts;
    for (int i = 0; i < fd.WorkbookParts.Count(); ++i)
        workbookParts.append(fd.WorkbookParts.GetItems(i)->Target + " " + fd.WorkbookParts.GetItems(i)->ContentType);
    // calcChain is never kept; the custom part keeps its Override, the VBA part its own Default.
    EXPECT_EQ(workbookParts, (QStringList{"custom.xml custom/type", "a.xml application/xml",
                                          "vbaProject.bin application/vnd.ms-office.vbaProject"}));
    // The first registered sheet has the first entry. Its drawing lands in Parts, while its table
    // goes to a list of its own, each with the target relative to the sheet.
    ASSERT_NE(fd.SheetEntries[0].second, nullptr);
    EXPECT_EQ(fd.SheetEntries[0].second->Parts.Count(), 1);
    EXPECT_EQ(fd.SheetEntries[0].second->Tables.GetItems(0)->Target, "../tables/table1.xml");
    // b.xml hangs below a.xml (and a.xml again below b.xml, where the cycle is cut): kept under the root at their own part names.
    ASSERT_EQ(fd.RootParts.Count(), 2);
    EXPECT_EQ(fd.RootParts.GetItems(0)->Target, "/xl/b.xml");
    EXPECT_EQ(fd.RootParts.GetItems(1)->Target, "/xl/a.xml");

    // Written again: the kept parts come back where they were.
    QByteArray out;
    QBuffer ob(&out);
    ob.open(QIODevice::ReadWrite);
    fd.WritePackage(ob);
    // Saved parts hang from the part they belonged to, so the workbook and the sheet are added
    // before WriteSavedParts. Its first argument is the position of the sheet among the registered
    // ones, here 0 for rId3. FinishWrite comes last, after the contents of the sheet and the
    // workbook.
    fd.Container.AddWorkbook();
    TOPCItem* sheet = fd.Container.AddWorksheet(1);
    fd.WriteSavedParts(0, sheet);
    fd.Container.WriteItem(sheet, "<worksheet/>");
    fd.Container.CloseItem(sheet);
    fd.Container.WriteItem(fd.Container.Workbook, "<workbook/>");
    fd.FinishWrite();
    ob.seek(0);
    TOPC_XLSX r;
    r.OpenRead(ob);
    // Reading the result without a warning shows that the broken relationships part, the climbing
    // target and the cycle of the source were not carried over.
    EXPECT_TRUE(r.Warnings.isEmpty()) << r.Warnings.join('\n').toStdString();
    QStringList names;
    for (int i = 0; i < r.Archive()->GetCount(); ++i)
        names.append(r.Archive()->EntryName(i));
    // The core properties and the theme are not in the source; the writer adds them. The other
    // names come from the source or, for the sheet, from the calls above.
    for (const char* n :
         {"docProps/core.xml", "xl/worksheets/sheet1.xml", "xl/drawings/drawing1.xml", "xl/tables/table1.xml",
          "xl/theme/theme1.xml", "xl/custom.xml", "xl/vbaProject.bin", "xl/b.xml"})
        EXPECT_TRUE(names.contains(n)) << n;
    EXPECT_FALSE(names.contains("xl/calcChain.xml"));
    EXPECT_EQ(r.ContentTypes().ContentTypeOf("/xl/vbaProject.bin"), "application/vnd.ms-office.vbaProject");
    EXPECT_EQ(r.ContentTypes().ContentTypeOf("/xl/theme/theme1.xml"),
              "application/vnd.openxmlformats-officedocument.theme+xml");
    // The size of the default theme, which is written when the source has none.
    EXPECT_EQ(r.Archive()->ReadEntry("xl/theme/theme1.xml").size(), 8514);
    EXPECT_EQ(r.Root()->GetItems(0)->GetPartName(), "docProps/core.xml");
    EXPECT_EQ(r.Root()->GetIdOf(0), "rId1");
}

// Entries no relationship reaches survive a read and a write byte for byte
// with their content types, a relationships part with the part it belongs to;
// the calculation chain, names the writer makes, a macro part written without
// macros, a name the write took and a relationships part without its part
// are left out, each but the chain with a warning.
TEST(Package, FileDataKeepsEntriesNoRelationshipReaches) {
    // The length is given because a plain C string would end at the leading zero byte. The 9 bytes
    // take in the closing zero of the literal too, so the content has a zero at either end of its
    // text and a byte that is not valid UTF-8.
    const QByteArray notes("\x00\x01notes\xff", 9);
    const QByteArray itemRels = Rels({{"rId1", "http://example.com/props", "itemProps9.xml"}});
    // Relationships reach just the workbook and sheet1. The other entries each stand for one way
    // out: kept with an Override or a Default type, silently left out as the calculation chain,
    // refused for a name the writer makes, or kept for now and dropped when the package is
    // written.
    QByteArray bytes = Package({
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"wb\"/>"
         "<Override PartName=\"/xl/extra/notes.bin\" ContentType=\"application/x-notes\"/>"
         "<Override PartName=\"/customXml/itemProps9.xml\" ContentType=\"custom/props\"/>"
         "<Override PartName=\"/xl/macros.bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/></Types>"},
        {"_rels/.rels", Rels({{"rId1", Office("officeDocument"), "xl/workbook.xml"}})},
        {"xl/workbook.xml", "<workbook/>"},
        {"xl/_rels/workbook.xml.rels", Rels({{"rId1", Office("worksheet"), "worksheets/sheet1.xml"}})},
        {"xl/worksheets/sheet1.xml", "<worksheet/>"},
        {"customXml/item9.xml", "<item/>"},
        {"customXml/_rels/item9.xml.rels", itemRels},
        {"customXml/itemProps9.xml", "<props/>"},
        {"xl/extra/notes.bin", notes},
        {"xl/calcChain.xml", "<calcChain/>"},
        {"xl/worksheets/sheet7.xml", "<worksheet/>"},
        {"xl/theme/theme1.xml", "<theme/>"},
        {"xl/macros.bin", "VBA"},
        {"xl/gone/_rels/gone.xml.rels", itemRels},
    });
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TXc12FileData fd;
    fd.ReadPackage(in);
    fd.AddSheetId("rId1");
    fd.Container.OpenWorkbook();
    fd.Container.OpenWorksheet("rId1");
    fd.Container.CloseSheet();
    fd.CollectSavedParts();
    // Collecting refuses just sheet7, whose name a written worksheet could need. The missing
    // calculation chain is not reported.
    EXPECT_EQ(fd.Warnings, QStringList{"The part \"xl/worksheets/sheet7.xml\" is named by no relationship and has the "
                                       "name of a part the writer makes: it is not written back"});
    QStringList kept;
    for (int i = 0; i < fd.UnreachedParts.Count(); ++i)
        kept << fd.UnreachedParts.GetItems(i)->Target + " " + fd.UnreachedParts.GetItems(i)->ContentType;
    // The theme, the macro part and the relationships part without an owner are still in the list.
    // Whether they can stay depends on what is written and how, so that is decided by the write
    // and not here.
    EXPECT_EQ(kept,
              (QStringList{"customXml/item9.xml application/xml",
                           "customXml/_rels/item9.xml.rels application/vnd.openxmlformats-package.relationships+xml",
                           "customXml/itemProps9.xml custom/props", "xl/extra/notes.bin application/x-notes",
                           "xl/theme/theme1.xml application/xml", "xl/macros.bin application/vnd.ms-office.vbaProject",
                           "xl/gone/_rels/gone.xml.rels application/vnd.openxmlformats-package.relationships+xml"}));

    // Written through a copy, as a write beside an open read is: the default
    // theme takes its name first.
    TXc12FileData copy;
    // The copy takes over the kept parts, while fd still has its own container open on the input.
    copy.AssignRetained(fd);
    QByteArray out;
    QBuffer ob(&out);
    ob.open(QIODevice::ReadWrite);
    copy.WritePackage(ob);
    copy.Container.AddWorkbook();
    copy.Container.WriteItem(copy.Container.Workbook, "<workbook/>");
    // The argument false asks for a workbook without macros. The kept entries are matched against
    // the names already written, so the default theme, written earlier, wins over the one from the
    // source.
    copy.FinishWrite(false);
    // The copy has just the warnings of the write; the one about sheet7 stayed with fd. There is
    // one for each entry that was kept on reading but could not be written.
    EXPECT_EQ(copy.Warnings,
              (QStringList{"The part \"xl/theme/theme1.xml\" named by no relationship clashes with a written part and "
                           "is dropped",
                           "The macro part \"xl/macros.bin\" is not written into a workbook without macros",
                           "The relationships part \"xl/gone/_rels/gone.xml.rels\" belongs to no part written back and "
                           "is dropped"}));
    ob.seek(0);
    TOPC_XLSX r;
    r.OpenRead(ob);
    EXPECT_TRUE(r.Warnings.isEmpty()) << r.Warnings.join('\n').toStdString();
    EXPECT_EQ(r.Archive()->ReadEntry("xl/extra/notes.bin"), notes);
    EXPECT_EQ(r.Archive()->ReadEntry("customXml/item9.xml"), "<item/>");
    // A kept relationships part is written as the bytes it was read from, not built anew from
    // parsed relationships.
    EXPECT_EQ(r.Archive()->ReadEntry("customXml/_rels/item9.xml.rels"), itemRels);
    EXPECT_EQ(r.Archive()->ReadEntry("customXml/itemProps9.xml"), "<props/>");
    // The types come back whichever way the source gave them: by an Override for notes.bin and
    // itemProps9.xml, by the xml Default for item9.xml.
    EXPECT_EQ(r.ContentTypes().ContentTypeOf("xl/extra/notes.bin"), "application/x-notes");
    EXPECT_EQ(r.ContentTypes().ContentTypeOf("customXml/itemProps9.xml"), "custom/props");
    EXPECT_EQ(r.ContentTypes().ContentTypeOf("customXml/item9.xml"), "application/xml");
    for (const char* gone :
         {"xl/calcChain.xml", "xl/worksheets/sheet7.xml", "xl/macros.bin", "xl/gone/_rels/gone.xml.rels"})
        EXPECT_LT(r.Archive()->IndexOf(gone), 0) << gone;
    EXPECT_NE(r.Archive()->ReadEntry("xl/theme/theme1.xml"), "<theme/>");
}

// The counted Add operations pass over a part name the archive holds or the
// hook calls taken; an id asked for is taken where it is free.
TEST(Package, CountedPartsPassOverTakenNames) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::ReadWrite);
    TOPC_XLSX c;
    c.OpenWrite(b);
    c.AddWorkbook();
    TOPCItem* s1 = c.AddWorksheet(1);
    // A part of a foreign kind that takes the name xl/tables/table1.xml. It is written and closed
    // at once, so the archive itself holds the name when the tables are counted.
    TOPCItem* kept = c.AddPart(c.Workbook, "http://example.com/custom", "tables/table1.xml", QString());
    c.WriteItem(kept, "<kept/>");
    c.CloseItem(kept);
    // The hook stands for names that are spoken for but not yet in the archive, such as kept parts
    // still to be written.
    c.NameTaken = [](const QString& name) {
        return name == "xl/tables/table2.xml" || name == "xl/printerSettings/printerSettings1.bin";
    };
    // table1 is in the archive and table2 is claimed by the hook, so the count goes on to 3. The
    // id rId7 is free on this sheet and is granted.
    TOPCItem* table = c.AddTable(s1, "rId7");
    EXPECT_EQ(table->GetPartName(), "xl/tables/table3.xml");
    EXPECT_EQ(table->GetId(), "rId7");
    // The same id a second time is no error: the sheet has an rId7 already, so the new table gets
    // another id and the next free name.
    TOPCItem* again = c.AddTable(s1, "rId7");
    EXPECT_EQ(again->GetPartName(), "xl/tables/table4.xml");
    EXPECT_NE(again->GetId(), "rId7");
    // Returns the id and not the item, since the content is passed along and nothing is left to
    // write. The hook claims number 1, so the part gets number 2.
    const QString ps = c.AddPrinterSettings(s1, "PS", "rId9");
    EXPECT_EQ(ps, "rId9");
    EXPECT_EQ(s1->FindById(ps)->GetPartName(), "xl/printerSettings/printerSettings2.bin");
    // The number of a comments part comes from the caller and is not counted up, hence 3 although
    // it is the first one.
    EXPECT_EQ(c.AddComments(s1, 3, "rId11")->GetPartName(), "xl/comments3.xml");
    EXPECT_EQ(c.ContentTypes().ContentTypeOf("/xl/comments3.xml"),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml");
    c.NameTaken = nullptr;
}

TEST(Package, WritesPartsWithIdsNamesAndContentTypes) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::ReadWrite);
    TOPC_XLSX c;
    c.OpenWrite(b);
    EXPECT_EQ(testsupport::ExceptionMessage([&] { c.AddStyles(); }), "OPC Workbook is not open.");
    c.AddWorkbook();
    EXPECT_EQ(testsupport::ExceptionMessage([&] { c.AddWorkbook(); }), "OPC workbook is open");
    TOPCItem* styles = c.AddStyles();
    TOPCItem* s1 = c.AddWorksheet(1);
    TOPCItem* cs = c.AddChartsheet(2);
    TOPCItem* s3 = c.AddWorksheet(3);
    // Asking again for a sheet number that exists gives the same item, so no second relationship
    // is made and the ids checked next stay without a gap.
    EXPECT_EQ(c.AddWorksheet(1), s1);
    EXPECT_EQ(QStringList({styles->GetId(), s1->GetId(), cs->GetId(), s3->GetId()}),
              (QStringList{"rId1", "rId2", "rId3", "rId4"}));
    // Chartsheets have a folder of their own but are numbered along with the worksheets: the
    // second sheet is sheet2 there too.
    EXPECT_EQ(cs->GetPartName(), "xl/chartsheets/sheet2.xml");
    EXPECT_EQ(c.ContentTypes().ContentTypeOf("/xl/chartsheets/sheet2.xml"),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.Chartsheet+xml");
    // Table names are counted over the whole package, not per sheet, so the first table of the
    // third sheet is table2.
    EXPECT_EQ(c.AddTable(s1)->GetPartName(), "xl/tables/table1.xml");
    EXPECT_EQ(c.AddTable(s3)->GetPartName(), "xl/tables/table2.xml");
    TOPCItem* drawing = c.AddDrawing(s1, 1);
    EXPECT_EQ(drawing->GetPartName(), "xl/drawings/drawing1.xml");
    TOPCItem* png = c.AddImage(1, "png");
    TOPCItem* gif = c.AddImage(2, "gif");
    EXPECT_EQ(png->GetPartName(), "xl/media/image1.png");
    // The built-in Default for the extension already gives the right type, so no Override is
    // entered for the image.
    EXPECT_EQ(c.ContentTypes().FindOverride("/xl/media/image1.png"), -1);
    EXPECT_EQ(c.ContentTypes().ContentTypeOf("/xl/media/image2.gif"), "image/gif");
    TOPCItem* link = c.AddHyperlink(s1, "http://example.com/a b");
    const QString psId = c.AddPrinterSettings(s1, "PS");
    ASSERT_NE(s1->FindByTarget("../printerSettings/printerSettings1.bin"), nullptr);
    EXPECT_EQ(psId, s1->FindByTarget("../printerSettings/printerSettings1.bin")->GetId());
    EXPECT_EQ(testsupport::ExceptionMessage([&] {
                  c.WriteItem(link, "x");
                  c.WriteItem(c.Root(), "x");
              }),
              "OPC Item is not opened for writing.");
    for (TOPCItem* p : {c.Workbook, styles, s1, cs, s3, drawing, png, gif})
        c.WriteItem(p, "<x/>");
    c.Close();
    EXPECT_EQ(testsupport::ExceptionMessage([&] { c.CloseItem(c.Root()); }), "Close on not open OPC Item.");

    b.seek(0);
    TOPC_XLSX r;
    r.OpenRead(b);
    // The kind of a sheet is told by the type of its relationship. The ids are those given out
    // above: rId1 styles, rId2 the first sheet, rId3 the chartsheet.
    EXPECT_TRUE(r.IsChartsheet("rId3"));
    const QByteArray rels = r.Archive()->ReadEntry("xl/worksheets/_rels/sheet1.xml.rels");
    // Compared as text, so the order of the attributes and the space before the closing slash
    // count. The link has rId3 because the sheet's table and drawing took rId1 and rId2.
    EXPECT_TRUE(rels.contains("<Relationship TargetMode=\"External\" Target=\"http://example.com/a b\" Type=\"" +
                              Office("hyperlink").toUtf8() + "\" Id=\"rId3\" />"))
        << rels.toStdString();
    EXPECT_TRUE(rels.contains("<Relationship Target=\"../tables/table1.xml\" Type=\"" + Office("table").toUtf8() +
                              "\" Id=\"rId1\" />"));
    const QByteArray types = r.Archive()->ReadEntry("[Content_Types].xml");
    EXPECT_TRUE(types.contains(
        "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\" "
        "PartName=\"/xl/worksheets/sheet1.xml\" />"));
    r.CurrentDrawing = r.CurrentSheet = nullptr;
    r.OpenWorksheet("rId2");
    // A drawing id is looked up in the current sheet, so the sheet has to be opened first.
    r.OpenDrawing("rId2");
    QStringList ids;
    EXPECT_TRUE(r.GetDrawingImageIds(ids));
    // The images were added after the drawing and hang from it, so their ids start again at rId1.
    EXPECT_EQ(ids, (QStringList{"rId1", "rId2"}));
}

// An archive interface that writes down each call, over the library's archive.
class TRecordingZip : public TXLSZipArchiveIntfXLS {
public:
    // Each override writes its line before it passes the call on, so a call that fails is recorded
    // too. An entry to be written is noted as folder|name, which shows that the two are handed
    // over separately.
    explicit TRecordingZip(QStringList& log) : FLog(log) {}
    void OpenRead(QIODevice& stream) override {
        FLog << "OpenRead";
        TXLSZipArchiveIntfXLS::OpenRead(stream);
    }
    std::unique_ptr<QIODevice> OpenEntry(const QString& name) override {
        FLog << "OpenEntry " + name;
        return TXLSZipArchiveIntfXLS::OpenEntry(name);
    }
    QIODevice* CreateEntry(const QString& folder, const QString& name) override {
        FLog << "CreateEntry " + folder + "|" + name;
        return TXLSZipArchiveIntfXLS::CreateEntry(folder, name);
    }
    void CloseEntry(QIODevice* stream) override {
        FLog << "CloseEntry";
        TXLSZipArchiveIntfXLS::CloseEntry(stream);
    }
    void AddEntry(const QString& folder, const QString& name, QIODevice& stream) override {
        FLog << "AddEntry " + folder + "|" + name;
        TXLSZipArchiveIntfXLS::AddEntry(folder, name, stream);
    }
    void OpenWrite(QIODevice& stream) override {
        FLog << "OpenWrite";
        TXLSZipArchiveIntfXLS::OpenWrite(stream);
    }
    void Close() override {
        FLog << "Close";
        TXLSZipArchiveIntfXLS::Close();
    }

private:
    // Not owned: the list belongs to whoever made the archive and is read there after the calls.
    QStringList& FLog;
};

// Opens the package for writing and adds a workbook part written whole and a
// sheet part written through a stream.
void WriteSmallPackage(TOPC_XLSX& c, QIODevice& out) {
    c.OpenWrite(out);
    c.AddWorkbook();
    c.WriteItem(c.Workbook, "<workbook/>");
    TOPCItem* sheet = c.AddWorksheet(1);
    QIODevice* s = c.CreateItemStream(sheet);
    s->write("<worksheet/>");
    c.CloseItemStream(sheet, s);
}

class TRecordingPackage : public TOPC_XLSX {
public:
    // Mutable because CreateArchive is const, yet hands the archive a reference through which it
    // writes.
    mutable QStringList Log;

protected:
    // The container gets its archive from this factory, so overriding it is enough to record the
    // calls of a whole read or write.
    std::unique_ptr<TXLSZipArchiveIntf> CreateArchive() const override { return std::make_unique<TRecordingZip>(Log); }
};

// The container reaches its archive through the archive interface alone:
// parts whole or through a stream, the content types with no folder, the
// relationships parts last; reading opens the entries by name.
TEST(Package, ContainerGoesThroughTheArchiveInterface) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::ReadWrite);
    TRecordingPackage c;
    WriteSmallPackage(c, b);
    c.WriteDocPropsApp("<Properties/>");
    c.Close();
    // A part written whole is one AddEntry, a part written through a stream is a CreateEntry with
    // its CloseEntry. The content types and the relationships come out just before the archive
    // closes, as parts added until then still change them.
    EXPECT_EQ(c.Log, (QStringList{"OpenWrite", "AddEntry xl|workbook.xml", "CreateEntry xl/worksheets|sheet1.xml",
                                  "CloseEntry", "AddEntry docProps|app.xml", "AddEntry |[Content_Types].xml",
                                  "AddEntry _rels|.rels", "AddEntry xl/_rels|workbook.xml.rels", "Close"}));

    b.seek(0);
    TRecordingPackage r;
    r.OpenRead(b);
    EXPECT_EQ(r.GetPartBytes(r.Workbook->FindById("rId1")), "<worksheet/>");
    // Opening reads the content types and the relationships but not the content of the workbook
    // part. The sheet is opened just when its bytes are asked for, and as it has no relationships
    // part, none is opened.
    EXPECT_EQ(r.Log, (QStringList{"OpenRead", "OpenEntry [Content_Types].xml", "OpenEntry _rels/.rels",
                                  "OpenEntry xl/_rels/workbook.xml.rels", "OpenEntry xl/worksheets/sheet1.xml"}));
}

// With the system archive turned on, the container writes and reads a package
// that the library's own archive reads and writes alike.
TEST(Package, SystemArchiveWhenTurnedOn) {
    // Crosses the two archives: each reads what the other wrote, and the system archive also reads
    // its own output. The library's archive paired with itself is what the other package tests run
    // on.
    for (const auto& [writeSystem, readSystem] : {std::pair{true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(std::to_string(writeSystem) + std::to_string(readSystem));
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::ReadWrite);
        TOPC_XLSX c;
        // Chosen before the package is opened, as the archive is needed from the first call on.
        c.UseSystemZip = writeSystem;
        WriteSmallPackage(c, b);
        c.Close();
        // Checks which archive really did the work. Without this the test would also pass if the
        // setting had no effect.
        EXPECT_EQ(dynamic_cast<TXLSZipArchiveIntfSystem*>(c.Archive()) != nullptr, writeSystem);

        b.seek(0);
        TOPC_XLSX r;
        r.UseSystemZip = readSystem;
        r.OpenRead(b);
        EXPECT_EQ(r.GetPartBytes(r.Workbook->FindById("rId1")), "<worksheet/>");
        EXPECT_EQ(r.Archive()->ReadEntry("xl/workbook.xml"), "<workbook/>");
    }
}

TEST(Package, MissingPiecesGiveClearErrors) {
    QByteArray noTypes = Package({{"_rels/.rels", Rels({})}});
    QBuffer b(&noTypes);
    b.open(QIODevice::ReadOnly);
    TOPC_XLSX c;
    EXPECT_EQ(testsupport::ExceptionMessage([&] { c.OpenRead(b); }), "Can not find file [Content_Types].xml in ZIP");
    // A failed read leaves the container closed: it can be opened again.
    QByteArray noBook = Package({{"[Content_Types].xml", kTypes}});
    QBuffer nb(&noBook);
    nb.open(QIODevice::ReadOnly);
    // Uses the same container as the failed read above. This package has content types but no root
    // relationships, so the search for the workbook comes up empty.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { c.OpenRead(nb); }), "Can not find workbook in OPC");
    // The archive holds no workbook and no styles, just relationships naming them. Opening
    // succeeds all the same, because it follows relationships and does not check that their parts
    // exist.
    QByteArray twoStyles =
        Package({{"[Content_Types].xml", kTypes},
                 {"_rels/.rels", Rels({{"rId1", Office("officeDocument"), "xl/workbook.xml"}})},
                 {"xl/_rels/workbook.xml.rels",
                  Rels({{"rId1", Office("styles"), "s1.xml"}, {"rId2", Office("styles"), "s2.xml"}})}});
    QBuffer ts(&twoStyles);
    ts.open(QIODevice::ReadOnly);
    TOPC_XLSX d;
    d.OpenRead(ts);
    // With two styles parts there is no telling which one counts, so the call throws and does not
    // take the first.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { d.OpenStyles(); }),
              "OPC: only one item of type " + Office("styles") + " excpected");
    EXPECT_EQ(testsupport::ExceptionMessage([&] { d.OpenRead(ts); }), "OPC is allready open");
    // A relationship whose part is missing fails when its content is asked for.
    TOPCItem* s1 = d.Workbook->FindById("rId1");
    EXPECT_EQ(testsupport::ExceptionMessage([&] { d.GetPartStream(s1); }), "Can not find file xl/s1.xml in ZIP");
}

TEST(DocumentProperties, AppAndCorePropertiesAsWritten) {
    TXc12FileData fd;
    fd.AppProperties.FillForSheets({"A", "B&<", "C"});
    const QByteArray app = fd.AppProperties.SaveToBytes();
    // Lines in the written part end in a carriage return alone. Both sides swap it for a bar,
    // since a failure message with bare carriage returns could hardly be read on a terminal.
    EXPECT_EQ(QString::fromUtf8(app).replace("\r", "|"),
              QString::fromUtf8(
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r"
                  "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                  "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\" >\r"
                  "<HeadingPairs>\r<vt:vector baseType=\"variant\" size=\"2\" "
                  ">\r<vt:variant>\r<vt:lpstr>Worksheets</vt:lpstr>\r"
                  "</vt:variant>\r<vt:variant>\r<vt:i4>3</vt:i4>\r</vt:variant>\r</vt:vector>\r</HeadingPairs>\r"
                  "<TitlesOfParts>\r<vt:vector baseType=\"lpstr\" size=\"3\" >\r<vt:lpstr>A</vt:lpstr>\r"
                  "<vt:lpstr>B&amp;&lt;</vt:lpstr>\r<vt:lpstr>C</vt:lpstr>\r</vt:vector>\r</TitlesOfParts>\r"
                  "<Application>Microsoft Excel</Application>\r<AppVersion>12.000</AppVersion>\r</Properties>\r")
                  .replace("\r", "|"));
    // Read back through the element classes.
    xpgParseDocPropsApp::TXPGDocDocPropsApp again;
    QByteArray copy = app;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    again.LoadFromStream(b);
    EXPECT_EQ(again.GetProperties().Text("Application"), "Microsoft Excel");
    // The names come back as they went in: the ampersand and the less-than sign are escaped in the
    // file and restored on reading.
    EXPECT_EQ(again.GetProperties().TitlesOfParts.Vector.Lpstr.Items(), (QStringList{"A", "B&<", "C"}));
    EXPECT_EQ(again.Errors.Count, 0);

    // Core properties: the timestamps are found whatever prefix binds the DCMI terms.
    fd.CoreProperties.LoadFromString(
        "<p:coreProperties xmlns:p=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:t=\"http://purl.org/dc/terms/\"><t:created>2019-05-01T10:00:00Z</t:created>"
        "<t:modified>2019-05-01T10:00:00Z</t:modified></p:coreProperties>");
    fd.StampCoreTimes(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    // Properties that were loaded keep their creation time, and just the time of the last change
    // moves.
    EXPECT_EQ(fd.CoreProperties.Root()->FindPath("p:coreProperties/t:created")->Text, "2019-05-01T10:00:00Z");
    EXPECT_EQ(fd.CoreProperties.Root()->FindPath("p:coreProperties/t:modified")->Text, "2026-01-02T03:04:05Z");
    fd.Clear();
    fd.StampCoreTimes(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    // Clear brings back the default properties under their usual prefixes. There the stamp sets
    // the creation time as well, where the loaded properties kept theirs.
    EXPECT_EQ(fd.CoreProperties.Root()->FindPath("cp:coreProperties/dcterms:created")->Text, "2026-01-02T03:04:05Z");
}

// Core times stamped into one package stay with it: a new package, and this
// one cleared, have the default part's times.
TEST(DocumentProperties, StampedCoreTimesStayWithTheirPackage) {
    const QString created = QStringLiteral("cp:coreProperties/dcterms:created");
    const QString fresh = QStringLiteral("2000-01-01T12:00:00Z");
    TXc12FileData stamped;
    // The default part has a fixed creation time, which gives the test a known state to tell a
    // leaked stamp from.
    ASSERT_EQ(stamped.CoreProperties.Root()->FindPath(created)->Text, fresh);
    stamped.StampCoreTimes(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(stamped.CoreProperties.Root()->FindPath(created)->Text, "2026-01-02T03:04:05Z");
    TXc12FileData other;
    EXPECT_EQ(other.CoreProperties.Root()->FindPath(created)->Text, fresh);
    // Compares whole parts, so a trace of the first package's stamp anywhere in the default
    // properties would show, not just in the creation time.
    EXPECT_EQ(other.CoreProperties.SaveToBytes(), TXc12FileData().CoreProperties.SaveToBytes());
    stamped.Clear();
    EXPECT_EQ(stamped.CoreProperties.Root()->FindPath(created)->Text, fresh);
    EXPECT_EQ(stamped.CoreProperties.SaveToBytes(), other.CoreProperties.SaveToBytes());
}

// The value elements beside vectors: an array in a variant, a stream version,
// a clipboard format in a vector and the signature blob are read and written
// back; empty and null values are read without effect and never written.
TEST(DocumentProperties, ArraysStreamsClipboardFormatsAndSignatures) {
    // The three variants hold an array, a versioned stream, and an empty beside a null. Bounds 0
    // to 1 mean two items, which the count of I4 below confirms.
    const QByteArray in =
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<HLinks><vt:vector baseType=\"variant\" size=\"3\"><vt:variant><vt:array lBounds=\"0\" uBounds=\"1\" "
        "baseType=\"i4\"><vt:i4>-7</vt:i4><vt:i4>9</vt:i4></vt:array></vt:variant>"
        "<vt:variant><vt:vstream version=\"{1234}\">42</vt:vstream></vt:variant>"
        "<vt:variant><vt:empty/><vt:null/></vt:variant></vt:vector></HLinks>"
        "<HeadingPairs><vt:vector baseType=\"cf\" size=\"1\"><vt:cf format=\"EMF\">5</vt:cf></vt:vector></HeadingPairs>"
        "<DigSig><vt:blob>77</vt:blob></DigSig></Properties>";
    xpgParseDocPropsApp::TXPGDocDocPropsApp doc;
    QByteArray copy = in;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    doc.LoadFromStream(b);
    EXPECT_EQ(doc.Errors.Count, 0);
    xpgParseDocPropsApp::TCT_Properties& p = doc.GetProperties();
    ASSERT_EQ(p.HLinks.Vector.Variant->Count(), 3);
    xpgParseDocPropsApp::TCT_Variant* first = p.HLinks.Vector.Variant->GetItems(0);
    ASSERT_TRUE(first->Array);
    EXPECT_EQ(first->Array->UBounds, 1);
    EXPECT_EQ(first->Array->I4.GetCount(), 2);
    // The cast reads the stored item as a signed 32-bit number, so that it compares with -7.
    EXPECT_EQ(int32_t(first->Array->I4.GetItems(0)), -7);
    EXPECT_EQ(p.HLinks.Vector.Variant->GetItems(1)->Vstream.Version, "{1234}");
    EXPECT_EQ(p.HLinks.Vector.Variant->GetItems(1)->Vstream.Content, 42);
    // The variant itself stays in the list, so the vector still has three items, but nothing in it
    // counts as assigned.
    EXPECT_EQ(p.HLinks.Vector.Variant->GetItems(2)->CountAssigned(), 0);
    ASSERT_EQ(p.HeadingPairs.Vector.Cf.Count(), 1);
    EXPECT_EQ(p.HeadingPairs.Vector.Cf.GetItems(0)->Format, "EMF");
    EXPECT_EQ(p.DigSig.Blob, 77);

    const QString out = QString::fromUtf8(doc.SaveToBytes()).remove(QLatin1Char('\r'));
    // The pieces are compared as the writer forms them: an element with attributes has a space
    // before its closing bracket, one without has none. The carriage returns were removed so that
    // a piece can span several elements.
    for (const char* part : {"<vt:array lBounds=\"0\" uBounds=\"1\" baseType=\"i4\" >", "<vt:i4>-7</vt:i4>",
                             "<vt:vstream version=\"{1234}\" >42</vt:vstream>", "<vt:cf format=\"EMF\" >5</vt:cf>",
                             "<DigSig><vt:blob>77</vt:blob></DigSig>"})
        EXPECT_TRUE(out.contains(QLatin1String(part))) << part << " in " << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("vt:empty")) || out.contains(QLatin1String("vt:null")))
        << out.toStdString();
}

// Vector items of the floating and date kinds are read from their XML text
// (0 where it holds no number) and written back in the list's own form.
TEST(DocumentProperties, VectorValuesFromTheirText) {
    // Kind is the base type of the vector, and Items and Written are its content before and after.
    // In the first case -1.5E3 is a number in another notation and comes back as -1500, while x is
    // no number and comes back as 0 without ending the read.
    const struct {
        const char* Kind;
        const char* Items;
        const char* Written;
    } cases[] = {
        {"r8", "<vt:r8>0.25</vt:r8><vt:r8>-1.5E3</vt:r8><vt:r8>x</vt:r8>",
         "<vt:r8>0.25</vt:r8><vt:r8>-1500</vt:r8><vt:r8>0</vt:r8>"},
        {"r4", "<vt:r4>2</vt:r4>", "<vt:r4>2</vt:r4>"},
        {"filetime", "<vt:filetime>2026-03-04T05:06:07Z</vt:filetime>",
         "<vt:filetime>2026-03-04T05:06:07Z</vt:filetime>"},
    };
    for (const auto& c : cases) {
        const QByteArray in =
            QByteArray(
                "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                "<HeadingPairs><vt:vector baseType=\"") +
            c.Kind + "\">" + c.Items + "</vt:vector></HeadingPairs></Properties>";
        xpgParseDocPropsApp::TXPGDocDocPropsApp doc;
        // The buffer needs an array it may change, so the constant input is copied.
        QByteArray copy = in;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        doc.LoadFromStream(b);
        const QString out = QString::fromUtf8(doc.SaveToBytes()).remove(QLatin1Char('\r'));
        EXPECT_TRUE(out.contains(QLatin1String(c.Written))) << c.Kind << ": " << out.toStdString();
    }
}

}  // namespace
