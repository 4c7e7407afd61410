// Defined names, merged cells, hyperlinks, data validations, conditional
// formats and the autofilter, used through the workbook and worksheet
// interface; the saved files are read by openpyxl and xlrd, and by
// LibreOffice opening them and saving them again (wrapper_check.py).
#include "common/src/base/UException.h"
#include "spreadsheet/excel/XLSClassFactory5.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/excel/XLSRange5.h"
#include "support/Peers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <iterator>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A folder for the whole run: LibreOffice's profile, made once, and the
// LibreOffice .xls workbook several tests start from.
QString SharedDir() {
    // Made on the first call and removed with its contents when the program ends, so what is put
    // here outlives the single test, unlike the folders the tests make for themselves.
    static QTemporaryDir dir;
    return dir.path();
}

const QString Script = QStringLiteral(WRAPPER_CHECK_SCRIPT);

// wrapper_check.py's output, LibreOffice's profile in the run's folder.
QByteArray RunScript(const QStringList& args) {
    // Starts from a copy of the program's own environment, so the script keeps its search path and
    // other settings, and the added variable does not leak into this process.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORLANE_LO_PROFILE"), SharedDir() + QStringLiteral("/lo-profile"));
    return testsupport::ScriptOutput(Script, args, 600000, env);
}

// Output that is not a JSON object gives an empty object here, so a script that failed shows up in
// the checks on its result.
QJsonObject RunCheck(const QStringList& args) { return QJsonDocument::fromJson(RunScript(args)).object(); }

// The workbook a make command of wrapper_check.py made in dir: its path.
QString Make(const QString& command, const QString& dir) { return QString::fromUtf8(RunScript({command, dir})); }

// What openpyxl (xlrd for .xls) reads; with viaLibreOffice, of the .xlsx
// LibreOffice saved after opening the file.
QJsonObject Check(const QString& path, bool viaLibreOffice = false) {
    // The last argument is the file's own folder, which for the callers here is the test's
    // temporary one.
    if (viaLibreOffice)
        return RunCheck({QStringLiteral("lo"), path, QFileInfo(path).absolutePath()});
    return RunCheck({QStringLiteral("read"), path});
}

// Check(path, true) of each path, from one LibreOffice run over all of them
// that saves its files in outdir.
std::vector<QJsonObject> CheckViaLibreOffice(const QString& outdir, const QStringList& paths) {
    // The results come back in the order of paths, whatever order the script's object has, so
    // callers can pick them by position.
    const QJsonObject all = RunCheck(QStringList{QStringLiteral("lo-all"), outdir} + paths);
    std::vector<QJsonObject> out;
    for (const QString& path : paths) {
        // A missing path is reported but still gets an empty entry; leaving it out would shift the
        // results behind it to the wrong files.
        if (!all.contains(path))
            ADD_FAILURE() << "no result for " << path.toStdString();
        out.push_back(all[path].toObject());
    }
    return out;
}

using testsupport::Json;

// Missing keys give empty objects, so calls can be nested to reach into the script's output
// without a check at each level.
QJsonObject Obj(const QJsonValue& v, const char* key) { return v.toObject()[QLatin1String(key)].toObject(); }

// Fills a new workbook's first sheet with one of each item, through the interface.
void AddItems(TXLSComponent5& book, bool xlsOnly) {
    TXLSWorksheet& ws = book.GetItems(0);
    ws.SetName(QStringLiteral("Data"));
    // Other becomes sheet 1. It is added before the names because the name Local below takes 1 as
    // its scope.
    book.Add().SetName(QStringLiteral("Other"));
    ws.SetAsString(0, 0, QStringLiteral("name"));
    ws.SetAsString(1, 0, QStringLiteral("value"));
    // Rows 1 to 9 under the header row hold item1 to item9 and 10 to 90, which is the area B2:B10
    // that the name Total stands for.
    for (int r = 1; r < 10; ++r) {
        ws.SetAsString(0, r, QStringLiteral("item%1").arg(r));
        ws.SetAsFloat(1, r, r * 10);
    }
    book.Names().Add(QStringLiteral("Total"), QStringLiteral("Data!$B$2:$B$10"));
    // The leading equals sign is not part of what is kept: the readers give this definition back
    // as 0.25.
    book.Names().Add(QStringLiteral("Rate"), QStringLiteral("=0.25"));
    book.Names().Add(QStringLiteral("Local"), QStringLiteral("Other!$A$1"), 1);
    // Corners are given as column, row, column, row from zero, so this is E1:F2. The next call
    // gives its area as text.
    ws.MergedCells().Add(4, 0, 5, 1);
    ws.MergedCells().Add(QStringLiteral("E5:G5"));
    // LibreOffice keeps links of cells with text only.
    ws.SetAsString(3, 1, QStringLiteral("site"));
    ws.SetAsString(3, 2, QStringLiteral("to other"));
    TXLSHyperlinks& links = ws.Hyperlinks();
    links.Add(3, 1, QStringLiteral("https://example.org/a"));
    // The '#' marks a place in the workbook instead of an outside address, and the readers get it
    // back as the location Other!A1. The two texts after it are the display text and the tooltip.
    links.Add(3, 2, 3, 2, QStringLiteral("#Other!A1"), QStringLiteral("to other"), QStringLiteral("go there"));
    // With true the workbook ends up with names, merged cells and links only. An .xls test that
    // wants the rest passes false and deletes the colour scale itself before saving.
    if (xlsOnly)
        return;
    // Columns 7 and 8 in rows 1 to 9, so the list covers H2:H10 and the whole number I2:I10. The
    // tests rely on the list being added first.
    TXLSDataValidation* list = ws.Validations().Add(7, 1, 7, 9);
    list->SetList({QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")});
    TXLSDataValidation* whole = ws.Validations().Add(8, 1, 8, 9);
    whole->SetRange(xvtWhole, xvoBetween, QStringLiteral("1"), QStringLiteral("100"));
    whole->SetInputMessage(QStringLiteral("Count"), QStringLiteral("A whole number from 1 to 100"));
    whole->SetErrorMessage(QStringLiteral("Out of range"), QStringLiteral("1 to 100 only"), xvesWarning);
    TXLSCfFormat strong;
    strong.Bold = true;
    // Colours are red, green, blue from the highest byte down: this is pure red and reads back as
    // FF0000.
    strong.FontColor = 0xFF0000;
    strong.FillColor = 0xFFFF00;
    ws.ConditionalFormats().Add(1, 1, 1, 9)->AddCellIs(xcfoGreaterThan, QStringLiteral("50"), QString(), strong);
    // Two colours give a scale from the lowest to the highest value. This is the item on J2:J10
    // that an .xls can not hold.
    ws.ConditionalFormats().Add(9, 1, 9, 9)->AddColorScale(0xFFFFFF, 0x00FF00);
    // The area has to be set before any column is added, since AddColumn throws on a filter
    // without one. The columns 0 to 2 and rows 0 to 9 make A1:C10.
    ws.Autofilter().SetArea(0, 0, 2, 9);
    ws.Autofilter().AddColumn(0)->SetValues({QStringLiteral("item2"), QStringLiteral("item3")});
    ws.Autofilter().AddColumn(1)->SetCustom(xfoGreaterThan, QStringLiteral("20"));
}

}  // namespace

// Each list's add, find and delete, and what each refuses with a message.
TEST(ExcelWrappers, ListsAddFindDeleteAndRefuse) {
    TXLSComponent5 book;
    TXLSWorksheet& ws = book.GetItems(0);

    TXLSNames& names = book.Names();
    names.Add(QStringLiteral("Alpha"), QStringLiteral("Sheet1!$A$1"));
    names.Add(QStringLiteral("Beta"), QStringLiteral("2"));
    names.Add(QStringLiteral("Alpha"), QStringLiteral("Sheet1!$B$1"), 0);  // another scope
    EXPECT_EQ(names.Count(), 3);
    // Names are looked up without regard to case. With no scope given, the search covers the
    // workbook's own names only, as the lookups after the deletion show.
    EXPECT_EQ(names.IndexOf(QStringLiteral("beta")), 1);
    // Takes away the workbook's Alpha and leaves the one local to sheet 0. A lookup without a
    // scope must then find nothing, while one with scope 0 finds the definition on $B$1.
    names.Delete(0);
    EXPECT_EQ(names.Count(), 2);
    EXPECT_EQ(names.Find(QStringLiteral("Alpha")), nullptr);
    ASSERT_NE(names.Find(QStringLiteral("ALPHA"), 0), nullptr);
    EXPECT_EQ(names.Find(QStringLiteral("alpha"), 0)->Definition(), QStringLiteral("Sheet1!$B$1"));
    // A deleted position is taken again; the model's lookup forgets the old name.
    names.Add(QStringLiteral("Gamma"), QStringLiteral("3"));
    EXPECT_EQ(names.Count(), 3);
    EXPECT_EQ(book.GetNames().Find(QStringLiteral("Alpha"), -1), -1);
    // Each row holds a name, its scope and a piece of the message expected. B12 and r1c1 could be
    // read as cells, beta differs from Beta in case only, and -2 is neither the workbook's scope
    // of -1 nor a sheet's index.
    struct {
        const char* name;
        int scope;
        const char* says;
    } const badNames[] = {
        {"", -1, "empty"},        {"1abc", -1, "begin"},     {"two words", -1, "character ' '"},
        {"B12", -1, "reference"}, {"r1c1", -1, "reference"}, {"R", -1, "reserved"},
        {"beta", -1, "already"},  {"Alpha", 0, "already"},   {"_xlnm.Print_Area", -1, "built-in"},
        {"x", -2, "sheet"},
    };
    for (const auto& c : badNames) {
        SCOPED_TRACE(c.name);
        // Getting past Add means the name was accepted. That is recorded without ending the test,
        // so the remaining names are tried as well.
        try {
            names.Add(QString::fromUtf8(c.name), QStringLiteral("1"), c.scope);
            ADD_FAILURE() << "added";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.says))) << e.Message().toStdString();
        }
    }
    // Still Beta, the local Alpha and Gamma: a refused name must leave nothing behind in the list.
    EXPECT_EQ(names.Count(), 3);

    // Merged cells, hyperlinks, validations and conditional formats: found by
    // any cell they cover, deleted by position.
    TXLSMergedCells& merged = ws.MergedCells();
    // This area is B2:C4. Both corners belong to it, so column 2, row 3 is found at position 0,
    // while column 3, row 1 falls in D1:D2 at position 1.
    merged.Add(1, 1, 2, 3);
    merged.Add(QStringLiteral("D1:D2"));
    EXPECT_EQ(merged.Find(2, 3), 0);
    EXPECT_EQ(merged.Find(3, 1), 1);
    EXPECT_EQ(merged.Find(0, 0), -1);
    EXPECT_EQ(merged.Items(1)->Ref(), QStringLiteral("D1:D2"));
    // C3:E5 shares C3 and C4 with the first area.
    EXPECT_THROW(merged.Add(2, 2, 4, 4), Exception);  // overlaps
    EXPECT_THROW(merged.Add(5, 5, 5, 5), Exception);  // one cell
    EXPECT_THROW(merged.Add(0, 0, XLSMaxCol + 1, 1), Exception);
    EXPECT_THROW(merged.Add(QStringLiteral("nonsense")), Exception);
    merged.Delete(0);
    EXPECT_EQ(merged.Find(1, 1), -1);
    EXPECT_THROW(merged.Delete(5), Exception);

    TXLSHyperlinks& links = ws.Hyperlinks();
    // The link's type is worked out from the address text: a scheme makes a URL, '#' a place in
    // the workbook, two leading backslashes a network path, and anything else here a file. Only
    // the '#' is dropped from the target.
    struct {
        const char* address;
        TXLSHyperlinkType type;
        const char* target;
    } const linkCases[] = {
        {"https://example.org/", xhltURL, "https://example.org/"},
        {"mailto:a@example.org", xhltURL, "mailto:a@example.org"},
        {"#'My sheet'!B2", xhltWorkbook, "'My sheet'!B2"},
        {"\\\\server\\share\\f.xlsx", xhltUNC, "\\\\server\\share\\f.xlsx"},
        {"other.xlsx", xhltFile, "other.xlsx"},
    };
    for (int i = 0; i < int(std::size(linkCases)); ++i) {
        SCOPED_TRACE(linkCases[i].address);
        TXLSHyperlink* h = links.Add(0, i, QString::fromUtf8(linkCases[i].address));
        EXPECT_EQ(h->HyperlinkType(), linkCases[i].type);
        EXPECT_EQ(h->Target(), QString::fromUtf8(linkCases[i].target));
    }
    // The cell A1 already has a link. The new one takes its place instead of joining it, so the
    // count stays at five, and the link is looked up again by its cell rather than by an assumed
    // position.
    links.Add(0, 0, QStringLiteral("https://example.com/replaced"));
    EXPECT_EQ(links.Count(), 5);
    EXPECT_EQ(links.Items(links.Find(0, 0))->Target(), QStringLiteral("https://example.com/replaced"));
    links.Delete(links.Find(0, 2));
    EXPECT_EQ(links.Find(0, 2), -1);
    EXPECT_THROW(links.Add(0, 9, QString()), Exception);

    TXLSDataValidations& dvs = ws.Validations();
    TXLSDataValidation* dv = dvs.Add(4, 0, 4, 9);
    dv->SetList({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(dv->ListValues(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The values are stored as one text joined by commas, so a value with a comma of its own would
    // read back as two.
    EXPECT_THROW(dv->SetList({QStringLiteral("a,b")}), Exception);
    // Excel allows 255 characters for the whole list, and this single value is longer than that.
    EXPECT_THROW(dv->SetList({QString(300, u'x')}), Exception);
    // The refused lists must not have touched the one set before: the checks come ahead of the
    // change.
    EXPECT_EQ(dv->ListValues(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Between needs both limits, and an empty second one is refused. The same holds for the
    // conditional format's rule further down.
    EXPECT_THROW(dv->SetRange(xvtWhole, xvoBetween, QStringLiteral("1"), QString()), Exception);
    // One character more than the 32 Excel allows for the title of an input message.
    EXPECT_THROW(dv->SetInputMessage(QString(33, u't'), QString()), Exception);
    EXPECT_EQ(dvs.Find(4, 5), 0);
    EXPECT_EQ(dvs.Find(5, 5), -1);
    dvs.Delete(0);
    EXPECT_EQ(dvs.Count(), 0);

    TXLSConditionalFormats& cfs = ws.ConditionalFormats();
    TXLSConditionalFormat* cf = cfs.Add(0, 0, 3, 3);
    TXLSCfFormat f;
    f.FillColor = 0x123456;
    // Taken before the rule is added. A new format goes to the end of the style sheet's list, so
    // the rule's DxfId must equal the old count.
    const int dxfs = book.Manager().StyleSheet().DXFs().Count();
    TXc12CfRule* rule = cf->AddCellIs(xcfoBetween, QStringLiteral("1"), QStringLiteral("5"), f);
    EXPECT_EQ(rule->DxfId, dxfs);
    EXPECT_EQ(cf->RuleFormat(0).FillColor, 0x123456);
    // A colour that was never set reads as -1, which keeps it apart from black, whose value is 0.
    EXPECT_EQ(cf->RuleFormat(0).FontColor, -1);
    EXPECT_THROW(cf->AddCellIs(xcfoBetween, QStringLiteral("1"), QString(), f), Exception);
    // Priorities are unique across the sheet's formats.
    TXc12CfRule* scale = cfs.Add(5, 0, 5, 9)->AddColorScale(0, 0xFFFFFF, 0x808080);
    // The scale sits in another conditional format than the rule, yet its priority goes on from
    // the rule's, as the numbering runs over the whole sheet.
    EXPECT_EQ(scale->Priority, rule->Priority + 1);
    // Three colours need three points on the scale, where a call with two colours gives only the
    // lowest and the highest.
    EXPECT_EQ(scale->ColorScale.Cfvos.Count(), 3);
    EXPECT_EQ(cfs.Find(5, 9), 1);
    cfs.Delete(0);
    EXPECT_EQ(cfs.Find(0, 0), -1);

    TXLSAutofilter& af = ws.Autofilter();
    EXPECT_THROW(af.AddColumn(0), Exception);  // no area yet
    af.SetArea(0, 0, 2, 20);
    // The area spans columns 0 to 2, so 3 is the first one outside.
    EXPECT_THROW(af.AddColumn(3), Exception);
    TXLSAutofilterColumn* col = af.AddColumn(2);
    // Asking again for a column gives the same object, not a second filter on it, so there is one
    // entry and it is found at position 0.
    EXPECT_EQ(af.AddColumn(2), col);
    EXPECT_EQ(af.Find(2), 0);
    // The filter's area is the sheet's hidden _FilterDatabase name.
    TXc12DefinedNames& model = book.GetNames();
    // Searches the model afresh at each call, so it sees what the filter has done in between.
    // Deleted names stay in the list marked Free and have to be skipped, or a removed filter would
    // still seem to have its name.
    auto filterName = [&model]() -> const TXc12DefinedName* {
        for (int i = 0; i < model.Count(); ++i)
            if (!model.GetItems(i)->Free && model.GetItems(i)->BuiltIn == bnFilterDatabase)
                return model.GetItems(i);
        return nullptr;
    };
    ASSERT_NE(filterName(), nullptr);
    EXPECT_EQ(filterName()->GetContent(), QStringLiteral("Sheet1!$A$1:$C$21"));
    EXPECT_TRUE(filterName()->Hidden);
    // A new area starts a new filter: the column set up before is gone, and the hidden name moves
    // along to $B$2:$D$4.
    af.SetArea(1, 1, 3, 3);
    EXPECT_EQ(af.Count(), 0);
    EXPECT_EQ(filterName()->GetContent(), QStringLiteral("Sheet1!$B$2:$D$4"));
    // The hidden name has to go with the filter, or the workbook would keep naming an area that is
    // no longer filtered.
    af.Remove();
    EXPECT_FALSE(af.Active());
    EXPECT_EQ(filterName(), nullptr);
}

// Every item added through the interface, written as .xlsx: openpyxl reads
// them from the file, and from the file LibreOffice saves after opening it.
TEST(ExcelWrappers, AddedItemsReadBackInOpenpyxlAndLibreOffice) {
    QTemporaryDir dir;
    TXLSComponent5 book;
    AddItems(book, false);
    const QString path = dir.filePath(QStringLiteral("items.xlsx"));
    book.SaveToFile(path);
    // Both rounds use the same expected values: first the file as written, then the .xlsx
    // LibreOffice saves after opening it. An item that openpyxl accepts but LibreOffice drops
    // fails in the second round.
    for (const bool lo : {false, true}) {
        SCOPED_TRACE(lo ? "LibreOffice" : "openpyxl");
        const QJsonObject all = Check(path, lo);
        const QJsonObject names = Obj(all, "names");
        // Json gives a text value bare and an array as compact JSON, which is why the expected
        // strings below are plain in one case and bracketed in the other.
        EXPECT_EQ(Json(names[QStringLiteral("Total")]), "Data!$B$2:$B$10");
        EXPECT_EQ(Json(names[QStringLiteral("Rate")]), "0.25");
        EXPECT_EQ(Json(names[QStringLiteral("Other!Local")]), "Other!$A$1");
        const QJsonObject data = Obj(Obj(all, "sheets"), "Data");
        EXPECT_EQ(Json(data[QStringLiteral("merged")]), R"(["E1:F2","E5:G5"])");
        const QJsonObject links = Obj(data, "links");
        EXPECT_EQ(Json(Obj(links, "D2")[QStringLiteral("target")]), "https://example.org/a");
        EXPECT_EQ(Json(Obj(links, "D3")[QStringLiteral("location")]), "Other!A1");
        EXPECT_EQ(Json(Obj(links, "D3")[QStringLiteral("display")]), "to other");
        // The tooltip is compared only in the file as written, not in the one that went through
        // LibreOffice.
        if (!lo) {
            EXPECT_EQ(Json(Obj(links, "D3")[QStringLiteral("tooltip")]), "go there");
        }
        const QJsonArray dvs = data[QStringLiteral("validations")].toArray();
        // An assertion that ends the test, because the next line takes both entries by position.
        ASSERT_EQ(dvs.size(), 2) << Json(dvs);
        const QJsonObject list = dvs[0].toObject(), whole = dvs[1].toObject();
        EXPECT_EQ(Json(list[QStringLiteral("sqref")]), "H2:H10");
        EXPECT_EQ(Json(list[QStringLiteral("type")]), "list");
        // The list is one quoted text inside the formula, hence the inner quotes.
        EXPECT_EQ(Json(list[QStringLiteral("formula1")]), "\"red,green,blue\"");
        EXPECT_EQ(Json(whole[QStringLiteral("sqref")]), "I2:I10");
        EXPECT_EQ(Json(whole[QStringLiteral("type")]), "whole");
        EXPECT_EQ(Json(whole[QStringLiteral("formula1")]), "1");
        EXPECT_EQ(Json(whole[QStringLiteral("formula2")]), "100");
        EXPECT_EQ(Json(whole[QStringLiteral("promptTitle")]), "Count");
        EXPECT_EQ(Json(whole[QStringLiteral("prompt")]), "A whole number from 1 to 100");
        EXPECT_EQ(Json(whole[QStringLiteral("errorTitle")]), "Out of range");
        EXPECT_EQ(Json(whole[QStringLiteral("error")]), "1 to 100 only");
        EXPECT_EQ(Json(whole[QStringLiteral("errorStyle")]), "warning");
        EXPECT_EQ(Json(whole[QStringLiteral("showInput")]), "true");
        const QJsonObject cf = Obj(data, "cf");
        // Conditional formats are keyed by their area, and each area holds an array of its rules.
        const QJsonObject cellIs = cf[QStringLiteral("B2:B10")].toArray()[0].toObject();
        EXPECT_EQ(Json(cellIs[QStringLiteral("type")]), "cellIs") << Json(cf);
        EXPECT_EQ(Json(cellIs[QStringLiteral("operator")]), "greaterThan");
        EXPECT_EQ(Json(cellIs[QStringLiteral("formula")]), R"(["50"])");
        EXPECT_EQ(Json(cellIs[QStringLiteral("bold")]), "true");
        EXPECT_EQ(Json(cellIs[QStringLiteral("font")]), "FF0000");
        EXPECT_EQ(Json(cellIs[QStringLiteral("fill")]), "FFFF00");
        const QJsonObject scale = cf[QStringLiteral("J2:J10")].toArray()[0].toObject();
        EXPECT_EQ(Json(scale[QStringLiteral("type")]), "colorScale");
        EXPECT_EQ(Json(scale[QStringLiteral("cfvo")]), R"(["min","max"])");
        EXPECT_EQ(Json(scale[QStringLiteral("colors")]), R"(["FFFFFF","00FF00"])");
        EXPECT_EQ(Json(data[QStringLiteral("filter")]), "A1:C10");
        const QJsonObject cols = Obj(data, "filter_columns");
        // Filter columns are keyed by their number in text form. A custom filter is an array of
        // pairs of operator and value.
        EXPECT_EQ(Json(Obj(cols, "0")[QStringLiteral("values")]), R"(["item2","item3"])") << Json(cols);
        EXPECT_EQ(Json(Obj(cols, "1")[QStringLiteral("custom")]), R"([["greaterThan","20"]])") << Json(cols);
    }
    // Read again by the program: the same items, of the factory's classes.
    TXLSComponent5 again;
    // The readers above do not show whether the program finds its own items again, so the direct
    // .xlsx is loaded into a second workbook and asked through the same interface.
    again.LoadFromFile(path);
    TXLSWorksheet& ws = again.GetItems(0);
    EXPECT_EQ(ws.MergedCells().Count(), 2);
    ASSERT_EQ(ws.Hyperlinks().Count(), 2);
    EXPECT_EQ(ws.Hyperlinks().Items(ws.Hyperlinks().Find(3, 2))->HyperlinkType(), xhltWorkbook);
    EXPECT_EQ(ws.Hyperlinks().Items(ws.Hyperlinks().Find(3, 2))->Target(), QStringLiteral("Other!A1"));
    EXPECT_EQ(ws.Validations().Items(0)->ListValues().size(), 3);
    EXPECT_EQ(ws.ConditionalFormats().Items(0)->RuleFormat(0).FillColor, 0xFFFF00);
    EXPECT_EQ(ws.Autofilter().AreaText(), QStringLiteral("A1:C10"));
    EXPECT_EQ(again.Names().Find(QStringLiteral("Local"), 1)->Definition(), QStringLiteral("Other!$A$1"));
}

// An .xls workbook carries the names, merged cells and hyperlinks set through
// the interface (xlrd and LibreOffice read them). What .xls records can not
// hold (a colour scale, a filter showing three values) is refused, naming the
// sheet, and leaves no file.
TEST(ExcelWrappers, XlsCarriesNamesMergedCellsAndLinksAndRefusesTheRest) {
    QTemporaryDir dir;
    TXLSComponent5 book;
    book.SetVersion(xvExcel97);
    // True leaves out the colour scale, without which the save below can succeed.
    AddItems(book, true);
    const QString path = dir.filePath(QStringLiteral("items.xls"));
    book.SaveToFile(path);
    const QJsonObject xlrd = Check(path);
    EXPECT_EQ(Json(Obj(Obj(xlrd, "sheets"), "Data")[QStringLiteral("merged")]), R"(["E1:F2","E5:G5"])");
    const QJsonObject xlrdNames = Obj(xlrd, "names");
    // For xlrd only the presence of the names is checked; what two of them stand for is compared
    // in LibreOffice's reading.
    EXPECT_TRUE(xlrdNames.contains(QStringLiteral("Total"))) << Json(xlrdNames);
    EXPECT_TRUE(xlrdNames.contains(QStringLiteral("Rate"))) << Json(xlrdNames);
    EXPECT_TRUE(xlrdNames.contains(QStringLiteral("Other!Local"))) << Json(xlrdNames);
    const QJsonObject xlrdLinks = Obj(Obj(Obj(xlrd, "sheets"), "Data"), "links");
    EXPECT_EQ(Json(Obj(xlrdLinks, "D2")[QStringLiteral("target")]), "https://example.org/a") << Json(xlrdLinks);
    EXPECT_EQ(Json(Obj(xlrdLinks, "D3")[QStringLiteral("location")]), "Other!A1") << Json(xlrdLinks);
    EXPECT_EQ(Json(Obj(xlrdLinks, "D3")[QStringLiteral("display")]), "to other") << Json(xlrdLinks);
    const QJsonObject lo = Check(path, true);
    const QJsonObject loLinks = Obj(Obj(Obj(lo, "sheets"), "Data"), "links");
    EXPECT_EQ(Json(Obj(loLinks, "D2")[QStringLiteral("target")]), "https://example.org/a") << Json(loLinks);
    EXPECT_EQ(Json(Obj(loLinks, "D3")[QStringLiteral("location")]), "Other!A1") << Json(loLinks);
    EXPECT_EQ(Json(Obj(lo, "names")[QStringLiteral("Total")]), "Data!$B$2:$B$10");
    EXPECT_EQ(Json(Obj(lo, "names")[QStringLiteral("Rate")]), "0.25");
    EXPECT_EQ(Json(Obj(Obj(lo, "sheets"), "Data")[QStringLiteral("merged")]), R"(["E1:F2","E5:G5"])");

    // Deleting a name and a merged area of the loaded .xls is written too.
    TXLSComponent5 again;
    again.LoadFromFile(path);
    again.Names().Delete(again.Names().IndexOf(QStringLiteral("Rate")));
    TXLSMergedCells& merged = again.GetItems(0).MergedCells();
    // Column 4, row 4 is E5, the first cell of E5:G5, so that area goes and E1:F2 is the one
    // expected to be left.
    merged.Delete(merged.Find(4, 4));
    const QString second = dir.filePath(QStringLiteral("less.xls"));
    again.SaveToFile(second);
    const QJsonObject less = Check(second);
    EXPECT_FALSE(Obj(less, "names").contains(QStringLiteral("Rate")));
    EXPECT_TRUE(Obj(less, "names").contains(QStringLiteral("Total")));
    EXPECT_EQ(Json(Obj(Obj(less, "sheets"), "Data")[QStringLiteral("merged")]), R"(["E1:F2"])");
    EXPECT_EQ(Obj(Obj(Obj(less, "sheets"), "Data"), "links").size(), 2);

    using TSet = std::function<void(TXLSWorksheet&)>;
    // Each text is both the name of the case in the trace and a piece that the exception's message
    // has to contain.
    const std::pair<const char*, TSet> refused[] = {
        {"colorScale", [](TXLSWorksheet& ws) { ws.ConditionalFormats().Add(0, 0, 0, 0)->AddColorScale(0, 1); }},
        {"at most two",
         [](TXLSWorksheet& ws) {
             ws.Autofilter().SetArea(0, 0, 1, 5);
             ws.Autofilter().AddColumn(0)->SetValues({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
         }},
    };
    for (const auto& [what, set] : refused) {
        SCOPED_TRACE(what);
        // Each case loads the good file again, so the only thing the save can refuse is the item
        // this case has put on the second sheet. That sheet is Other, and the message has to name
        // it.
        TXLSComponent5 x;
        x.LoadFromFile(path);
        set(x.GetItems(1));
        const QString target = dir.filePath(QStringLiteral("refused.xls"));
        try {
            x.SaveToFile(target);
            ADD_FAILURE() << "saved";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(what))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String("\"Other\""))) << e.Message().toStdString();
        }
        // The refusal has to come before anything is left on disk under the target's name.
        EXPECT_FALSE(QFile::exists(target));
    }
}

// Names on areas of sheets whose names need quotes keep the '$' mark of each
// part in the .xls written, as our reader, xlrd and LibreOffice read them.
TEST(ExcelWrappers, XlsNamesKeepTheMarksOfEachPart) {
    QTemporaryDir dir;
    TXLSComponent5 book;
    book.SetVersion(xvExcel97);
    // Both titles need quotes in a reference, the first for its space and the second for its
    // apostrophe, which is doubled inside the quotes. The sheets are named before the definitions
    // that refer to them.
    book.GetItems(0).SetName(QStringLiteral("My sheet"));
    book.Add().SetName(QStringLiteral("Bob's list"));
    book.GetItems(0).SetAsFloat(0, 0, 1);
    struct TCase {
        const char* Name;
        const char* Text;
        const char* Read;  // as it reads back: the letters in upper case
        const char* Xlrd;  // xlrd's form of the area, when it differs
    };
    // In the first case the '$' is missing only before D, so a writer that kept one mark for a
    // whole corner or area would lose it. xlrd shows whole columns and rows by their ends, 65536
    // and IV in an .xls, and a single cell as an area from itself to itself.
    const TCase cases[] = {
        {"Mixed", "'My sheet'!$B$2:D$9", "'My sheet'!$B$2:D$9", nullptr},
        {"Crossed", "'Bob''s list'!B$2:$D9", "'Bob''s list'!B$2:$D9", nullptr},
        {"Relative", "'My sheet'!B2:C3", "'My sheet'!B2:C3", nullptr},
        {"Lower", "'My sheet'!$b$2:$d$4", "'My sheet'!$B$2:$D$4", nullptr},
        {"Columns", "'My sheet'!$A:$C", "'My sheet'!$A:$C", "'My sheet'!$A$1:$C$65536"},
        {"Rows", "'Bob''s list'!$2:$5", "'Bob''s list'!$2:$5", "'Bob''s list'!$A$2:$IV$5"},
        {"Cell", "'Bob''s list'!$C$3", "'Bob''s list'!$C$3", "'Bob''s list'!$C$3:$C$3"},
    };
    for (const TCase& c : cases)
        book.Names().Add(QString::fromUtf8(c.Name), QString::fromUtf8(c.Text));
    const QString path = dir.filePath(QStringLiteral("marks.xls"));
    book.SaveToFile(path);

    TXLSComponent5 again;
    again.LoadFromFile(path);
    const QJsonObject xlrd = Obj(Check(path), "areas");
    const QJsonObject lo = Obj(Check(path, true), "names");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QString::fromUtf8(c.Name);
        const TXLSName* read = again.Names().Find(name);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Definition().toStdString(), c.Read);
        // A case without a form of its own for xlrd is expected in the same form as for the other
        // readers.
        EXPECT_EQ(Json(xlrd[name]), c.Xlrd ? c.Xlrd : c.Read) << Json(xlrd);
        EXPECT_EQ(Json(lo[name]), c.Read) << Json(lo);
    }
}

// Workbooks that already hold such items, from openpyxl and from LibreOffice:
// one of each is deleted and one added; everything else reads back unchanged.
TEST(ExcelWrappers, ChangedWorkbooksKeepTheOtherItems) {
    QTemporaryDir dir;
    // The command makes both files at once, one by openpyxl and one saved by LibreOffice in the
    // folder lo, so the returned path is not needed.
    Make(QStringLiteral("make"), dir.path());
    const QString sources[] = {dir.filePath(QStringLiteral("items.xlsx")),
                               dir.filePath(QStringLiteral("lo/items.xlsx"))};
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        ASSERT_TRUE(QFile::exists(source));
        // Read before any change and by the same reader as the result. The expected objects below
        // are built from it by the same edits, so whatever the test does not touch has to come
        // back equal.
        QJsonObject expected = Check(source);
        TXLSComponent5 book;
        book.LoadFromFile(source);
        TXLSWorksheet& ws = book.GetItems(0);

        book.Names().Delete(book.Names().IndexOf(QStringLiteral("Rate")));
        book.Names().Add(QStringLiteral("Half"), QStringLiteral("0.5"));
        // Column 5, row 4 is F5, in the middle of E5:G5: any cell of an area finds it, not just
        // its first.
        ws.MergedCells().Delete(ws.MergedCells().Find(5, 4));
        ws.MergedCells().Add(0, 11, 1, 11);
        ws.Hyperlinks().Delete(ws.Hyperlinks().Find(3, 1));
        ws.Hyperlinks().Add(3, 3, QStringLiteral("https://example.com/b"));
        ws.Validations().Delete(ws.Validations().Find(8, 4));
        ws.Validations().Add(10, 1, 10, 9)->SetRange(xvtDecimal, xvoGreaterThan, QStringLiteral("0.5"));
        ws.ConditionalFormats().Delete(ws.ConditionalFormats().Find(9, 1));
        TXLSCfFormat fill;
        fill.FillColor = 0x00FFFF;
        // The quotes belong to the formula and make x a text constant; without them it would be
        // read as a name.
        ws.ConditionalFormats().Add(2, 1, 2, 9)->AddCellIs(xcfoEqual, QStringLiteral("\"x\""), QString(), fill);
        // Replaces whatever the column held before, as the expected entry for column 1 further
        // down is put in whole.
        ws.Autofilter().AddColumn(1)->SetCustom(xfoGreaterThanOrEqual, QStringLiteral("30"));

        // Named after the source's folder, as both sources are called items.xlsx: the one in lo
        // becomes lo-out.xlsx, so the second save does not overwrite the first.
        const QString out = dir.filePath(QFileInfo(QFileInfo(source).path()).fileName() + QStringLiteral("-out.xlsx"));
        book.SaveToFile(out);
        const QJsonObject got = Check(out);

        QJsonObject names = expected[QStringLiteral("names")].toObject();
        names.remove(QStringLiteral("Rate"));
        names[QStringLiteral("Half")] = QStringLiteral("0.5");
        EXPECT_EQ(Json(got[QStringLiteral("names")]), Json(names));

        QJsonObject sheets = expected[QStringLiteral("sheets")].toObject();
        QJsonObject data = sheets[QStringLiteral("Data")].toObject();
        const QJsonObject gotData = Obj(Obj(got, "sheets"), "Data");
        EXPECT_EQ(Json(gotData[QStringLiteral("merged")]), R"(["A12:B12","E1:F2"])");
        QJsonObject links = data[QStringLiteral("links")].toObject();
        links.remove(QStringLiteral("D2"));
        const QJsonObject gotLinks = gotData[QStringLiteral("links")].toObject();
        EXPECT_EQ(Json(Obj(gotLinks, "D4")[QStringLiteral("target")]), "https://example.com/b");
        // The added link is checked by itself and then taken out, so that what remains can be
        // compared as a whole with the source's links without D2.
        QJsonObject gotOld = gotLinks;
        gotOld.remove(QStringLiteral("D4"));
        EXPECT_EQ(Json(gotOld), Json(links));
        QJsonArray dvs = data[QStringLiteral("validations")].toArray();
        dvs.removeAt(1);  // I2:I10
        const QJsonArray gotDvs = gotData[QStringLiteral("validations")].toArray();
        ASSERT_EQ(gotDvs.size(), 2) << Json(gotDvs);
        // The validation that was kept stays in front and the new one comes after it, so the
        // positions 0 and 1 are part of what is checked.
        EXPECT_EQ(Json(gotDvs[0]), Json(dvs[0]));
        EXPECT_EQ(Json(gotDvs[1].toObject()[QStringLiteral("sqref")]), "K2:K10");
        EXPECT_EQ(Json(gotDvs[1].toObject()[QStringLiteral("type")]), "decimal");
        EXPECT_EQ(Json(gotDvs[1].toObject()[QStringLiteral("operator")]), "greaterThan");
        QJsonObject cf = data[QStringLiteral("cf")].toObject();
        cf.remove(QStringLiteral("J2:J10"));
        QJsonObject gotCf = gotData[QStringLiteral("cf")].toObject();
        const QJsonObject added = gotCf[QStringLiteral("C2:C10")].toArray()[0].toObject();
        EXPECT_EQ(Json(added[QStringLiteral("operator")]), "equal");
        EXPECT_EQ(Json(added[QStringLiteral("fill")]), "00FFFF");
        gotCf.remove(QStringLiteral("C2:C10"));
        EXPECT_EQ(Json(gotCf), Json(cf));
        EXPECT_EQ(Json(gotData[QStringLiteral("filter")]), "A1:C10");
        QJsonObject cols = data[QStringLiteral("filter_columns")].toObject();
        cols[QStringLiteral("1")] =
            QJsonObject{{QStringLiteral("custom"),
                         QJsonArray{QJsonArray{QStringLiteral("greaterThanOrEqual"), QStringLiteral("30")}}},
                        {QStringLiteral("and"), false}};
        EXPECT_EQ(Json(gotData[QStringLiteral("filter_columns")]), Json(cols));
        EXPECT_EQ(Json(Obj(got, "sheets")[QStringLiteral("Other")]), Json(sheets[QStringLiteral("Other")]));
        // The deleted link's relationship goes with it; the place in the workbook has none.
        EXPECT_EQ(Json(got[QStringLiteral("external")]), R"(["https://example.com/b"])");
    }
}

namespace {

// The .xls workbook LibreOffice makes (wrapper_check.py make-xls), made once.
QString LibreOfficeXls() {
    // The workbook is made on the first call only, as each making starts LibreOffice. The tests
    // work on copies of it.
    static const QString path = [] {
        const QString dir = SharedDir() + QStringLiteral("/made");
        // The folder has to exist before the script is told to write into it.
        QDir().mkpath(dir);
        return Make(QStringLiteral("make-xls"), dir);
    }();
    return path;
}

// The items of a sheet that LibreOffice reads: everything but the cells and merged areas.
QJsonObject SheetItems(const QJsonObject& check, const char* sheet) {
    // A copy, so taking the merged areas out leaves the caller's object as it was.
    QJsonObject s = Obj(Obj(check, "sheets"), sheet);
    s.remove(QStringLiteral("merged"));
    return s;
}

}  // namespace

// An .xls workbook of LibreOffice with hyperlinks (web, place, file),
// validations, a conditional format and a filter: the interface sees them,
// and saving the workbook as .xls or .xlsx keeps what LibreOffice reads.
TEST(ExcelXlsRecords, FromLibreOfficeAreSeenAndKept) {
    QTemporaryDir dir;
    // A copy here: LibreOffice writes the file link relative to the folder.
    const QString source = dir.filePath(QStringLiteral("items.xls"));
    ASSERT_TRUE(QFile::copy(LibreOfficeXls(), source));

    TXLSComponent5 book;
    book.LoadFromFile(source);
    TXLSWorksheet& ws = book.GetItems(0);
    TXLSHyperlinks& links = ws.Hyperlinks();
    ASSERT_EQ(links.Count(), 3);
    struct {
        int row;
        TXLSHyperlinkType type;
        const char* target;
        const char* display;
    } const linkCases[] = {
        {1, xhltURL, "https://example.org/a", "site"},
        {2, xhltWorkbook, "Other!A1", "to other"},
        {3, xhltFile, "../docs/report.ods", "file"},
    };
    for (const auto& c : linkCases) {
        SCOPED_TRACE(c.target);
        // The links are looked up by their cells D2, D3 and D4, as their order in the list is not
        // part of what is checked. The assertion after this keeps a failed search from being used
        // as a position.
        const int at = links.Find(3, c.row);
        ASSERT_GE(at, 0);
        EXPECT_EQ(links.Items(at)->HyperlinkType(), c.type);
        EXPECT_EQ(links.Items(at)->Target(), QLatin1String(c.target));
        EXPECT_EQ(links.Items(at)->Display, QLatin1String(c.display));
    }
    ASSERT_EQ(ws.Validations().Count(), 2);
    // Column 7, row 2 is H3, a cell inside H2:H4 and not its first, so the search has to test the
    // area and not just its corner.
    const TXLSDataValidation* list = ws.Validations().Items(ws.Validations().Find(7, 2));
    EXPECT_EQ(list->Ref(), QStringLiteral("H2:H4"));
    EXPECT_EQ(list->ListValues(), (QStringList{"red", "green", "blue"}));
    EXPECT_EQ(list->PromptTitle, QStringLiteral("Colour"));
    EXPECT_EQ(list->Error, QStringLiteral("Not a colour"));
    const TXLSDataValidation* whole = ws.Validations().Items(ws.Validations().Find(8, 3));
    EXPECT_EQ(whole->Type, xvtWhole);
    EXPECT_EQ(whole->Operator, xvoBetween);
    EXPECT_EQ(whole->Formula1, QStringLiteral("1"));
    EXPECT_EQ(whole->Formula2, QStringLiteral("100"));
    EXPECT_EQ(whole->ErrorStyle, xvesWarning);
    ASSERT_EQ(ws.ConditionalFormats().Count(), 1);
    const TXLSConditionalFormat* cf = ws.ConditionalFormats().Items(0);
    EXPECT_EQ(cf->Ref(), QStringLiteral("B2:B4"));
    ASSERT_EQ(cf->RuleCount(), 1);
    EXPECT_EQ(cf->Rules(0)->Operator, xcfoGreaterThan);
    EXPECT_EQ(cf->Rules(0)->GetFormulas(0), QStringLiteral("50"));
    EXPECT_TRUE(cf->RuleFormat(0).Bold);
    EXPECT_EQ(cf->RuleFormat(0).FontColor, 0xFF0000);
    EXPECT_EQ(cf->RuleFormat(0).FillColor, 0xFFFF00);
    EXPECT_EQ(ws.Autofilter().AreaText(), QStringLiteral("A1:C4"));
    ASSERT_EQ(ws.Autofilter().Count(), 1);
    EXPECT_EQ(ws.Autofilter().Items(0)->ColId, 2);

    // Written back as .xls and as .xlsx: LibreOffice (and openpyxl for the
    // .xlsx) reads the same items; xlrd reads the same hyperlinks.
    const QString asXls = dir.filePath(QStringLiteral("again.xls"));
    book.SaveToFile(asXls);
    // Loaded anew from the source, so the .xlsx shows the change of format alone and nothing that
    // the save above may have done to the first workbook.
    TXLSComponent5 switched;
    switched.LoadFromFile(source);
    switched.SetVersion(xvExcel2007);
    const QString asXlsx = dir.filePath(QStringLiteral("switched.xlsx"));
    switched.SaveToFile(asXlsx);
    // The source goes through LibreOffice as well and serves as the measure: what LibreOffice
    // alters by itself is then altered in all three.
    const std::vector<QJsonObject> viaLo = CheckViaLibreOffice(dir.path(), {source, asXls, asXlsx});
    const QJsonObject expected = SheetItems(viaLo[0], "Data");
    // Makes sure that there is something to compare; two empty readings would be equal too.
    ASSERT_EQ(Obj(expected, "links").size(), 3) << Json(expected);
    EXPECT_EQ(Json(SheetItems(viaLo[1], "Data")), Json(expected));
    EXPECT_EQ(Json(Obj(Obj(Obj(Check(asXls), "sheets"), "Data"), "links")),
              Json(Obj(Obj(Obj(Check(source), "sheets"), "Data"), "links")));
    EXPECT_EQ(Json(SheetItems(viaLo[2], "Data")), Json(expected));
    // openpyxl reads the .xlsx as written (LibreOffice makes file links relative to where it saves).
    const QJsonObject direct = SheetItems(Check(asXlsx), "Data");
    EXPECT_EQ(Json(Obj(Obj(direct, "links"), "D4")[QStringLiteral("target")]), "../docs/report.ods");
    EXPECT_EQ(Json(Obj(Obj(direct, "links"), "D3")[QStringLiteral("location")]), "Other!A1");
    EXPECT_EQ(direct[QStringLiteral("validations")].toArray().size(), 2);
    EXPECT_EQ(Json(Obj(direct, "cf")), Json(Obj(expected, "cf")));
    EXPECT_EQ(Json(direct[QStringLiteral("filter")]), "A1:C4");
}

// The items of a loaded .xls changed or deleted through the interface: each
// change is in the saved .xls as LibreOffice reads it, the rest unchanged.
TEST(ExcelXlsRecords, ChangedThroughTheInterface) {
    QTemporaryDir dir;
    // A copy here: LibreOffice writes the file link relative to the folder.
    const QString source = dir.filePath(QStringLiteral("items.xls"));
    ASSERT_TRUE(QFile::copy(LibreOfficeXls(), source));
    using TEdit = std::function<void(TXLSWorksheet&)>;
    using TExpect = std::function<void(QJsonObject&)>;
    // Only an undefined value removes the key. A default QJsonValue is null and is stored as such,
    // which the case of the removed filter needs, since its filter entry is expected to be null
    // and not absent.
    auto setKey = [](QJsonObject& o, const char* key, const QJsonValue& v) {
        if (v.isUndefined())
            o.remove(QLatin1String(key));
        else
            o[QLatin1String(key)] = v;
    };
    // Each case makes the same change twice: edit on the loaded workbook, and expect on the JSON
    // that LibreOffice gave for the unchanged source.
    struct TCase {
        const char* name;
        TEdit edit;
        TExpect expect;
    };
    const TCase cases[] = {
        {"link deleted", [](TXLSWorksheet& ws) { ws.Hyperlinks().Delete(ws.Hyperlinks().Find(3, 1)); },
         [&](QJsonObject& e) {
             // Obj returns a copy, so the changed links have to be put back into e, here and in
             // the cases like it.
             QJsonObject l = Obj(e, "links");
             l.remove(QStringLiteral("D2"));
             setKey(e, "links", l);
         }},
        {"validation deleted", [](TXLSWorksheet& ws) { ws.Validations().Delete(ws.Validations().Find(7, 1)); },
         [&](QJsonObject& e) {
             QJsonArray v = e[QStringLiteral("validations")].toArray();
             v.removeAt(0);
             setKey(e, "validations", v);
         }},
        {"list changed",
         [](TXLSWorksheet& ws) {
             ws.Validations()
                 .Items(ws.Validations().Find(7, 1))
                 ->SetList({QStringLiteral("one"), QStringLiteral("two")});
         },
         [&](QJsonObject& e) {
             QJsonArray v = e[QStringLiteral("validations")].toArray();
             QJsonObject first = v[0].toObject();
             first[QStringLiteral("formula1")] = QStringLiteral("\"one,two\"");
             // The list compares by equal in LibreOffice's files; the program sets between.
             first[QStringLiteral("operator")] = QJsonValue();
             v[0] = first;
             setKey(e, "validations", v);
         }},
        {"format deleted", [](TXLSWorksheet& ws) { ws.ConditionalFormats().Delete(0); },
         [&](QJsonObject& e) { setKey(e, "cf", QJsonObject()); }},
        {"filter removed", [](TXLSWorksheet& ws) { ws.Autofilter().Remove(); },
         [&](QJsonObject& e) {
             // No filter reads as null for the area but as an empty object for its columns.
             setKey(e, "filter", QJsonValue());
             setKey(e, "filter_columns", QJsonObject());
         }},
        {"filter column added",
         [](TXLSWorksheet& ws) { ws.Autofilter().AddColumn(1)->SetCustom(xfoGreaterThan, QStringLiteral("20")); },
         [&](QJsonObject& e) {
             QJsonObject cols = Obj(e, "filter_columns");
             // A single comparison is stored joined by and: the record has no other way.
             cols[QStringLiteral("1")] =
                 QJsonObject{{QStringLiteral("custom"),
                              QJsonArray{QJsonArray{QStringLiteral("greaterThan"), QStringLiteral("20")}}},
                             {QStringLiteral("and"), true}};
             setKey(e, "filter_columns", cols);
         }},
    };
    // Every case is saved first; one LibreOffice run then reads them all.
    QStringList files{source};
    for (const TCase& c : cases) {
        TXLSComponent5 book;
        book.LoadFromFile(source);
        c.edit(book.GetItems(0));
        // The case's name gives the file's name, "link deleted" becoming link-deleted.xls, so the
        // names of the cases must differ.
        files << dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".xls"));
        book.SaveToFile(files.back());
    }
    const std::vector<QJsonObject> viaLo = CheckViaLibreOffice(dir.path(), files);
    const QJsonObject original = SheetItems(viaLo[0], "Data");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.name);
        QJsonObject expected = original;
        c.expect(expected);
        QJsonObject got = SheetItems(viaLo[i + 1], "Data");
        // The operator is set to null on both sides, which leaves it out of the comparison for
        // this case only. Names are compared as strings because comparing the pointers would say
        // nothing about the text.
        if (std::string(c.name) == "list changed") {
            QJsonArray v = got[QStringLiteral("validations")].toArray();
            QJsonObject first = v[0].toObject();
            first[QStringLiteral("operator")] = QJsonValue();
            v[0] = first;
            got[QStringLiteral("validations")] = v;
        }
        EXPECT_EQ(Json(got), Json(expected));
    }
}

// Validations, conditional formats, a filter and a link to a file added
// through the interface are written as .xls records: LibreOffice reads the
// same items from the .xls as from the .xlsx of the same workbook.
TEST(ExcelXlsRecords, AddedThroughTheInterface) {
    QTemporaryDir dir;
    QStringList files;
    // The first round writes the .xlsx and the second the .xls, both from the same calls. The
    // .xlsx then serves as the measure for the .xls.
    const TExcelVersion versions[] = {xvExcel2007, xvExcel97};
    for (int i = 0; i < 2; ++i) {
        TXLSComponent5 book;
        book.SetVersion(versions[i]);
        AddItems(book, false);
        TXLSWorksheet& ws = book.GetItems(0);
        // No colour scale in an .xls.
        ws.ConditionalFormats().Delete(ws.ConditionalFormats().Find(9, 1));
        // C2:C10 gets a rule with a constant and a cell as its limits, so both kinds of formula
        // have to be turned into records.
        ws.ConditionalFormats()
            .Add(2, 1, 2, 9)
            ->AddCellIs(xcfoBetween, QStringLiteral("2"), QStringLiteral("$B$2"),
                        TXLSCfFormat{false, true, 0x0000FF, -1});
        ws.SetAsString(3, 3, QStringLiteral("report"));
        ws.Hyperlinks().Add(3, 3, 3, 3, QStringLiteral("../docs/report.ods"), QStringLiteral("report"));
        // The list takes its values from cells of another sheet, unlike the one from AddItems,
        // which carries its values in the formula.
        ws.Validations().Add(10, 1, 10, 9)->SetListSource(QStringLiteral("Other!$A$1:$A$3"));
        files << dir.filePath(i ? QStringLiteral("added-xls.xls") : QStringLiteral("added-xlsx.xlsx"));
        book.SaveToFile(files.back());
    }
    const std::vector<QJsonObject> viaLo = CheckViaLibreOffice(dir.path(), files);
    const QJsonObject read[2] = {SheetItems(viaLo[0], "Data"), SheetItems(viaLo[1], "Data")};
    EXPECT_EQ(read[1][QStringLiteral("validations")].toArray().size(), 3) << Json(read[1]);
    EXPECT_EQ(Obj(read[1], "cf").size(), 2) << Json(read[1]);
    EXPECT_EQ(Json(read[1][QStringLiteral("filter")]), "A1:C10");
    EXPECT_EQ(Json(read[1]), Json(read[0]));
}

// The drop-down arrows of a filter among the drawing records of an .xls of
// LibreOffice with a comment and a picture on the filtered sheet: the filter
// removed, changed, moved or added through the interface takes its arrows
// along; the shape and object ids and the drawing group's counts stay
// consistent, and xlrd and LibreOffice read the comment and the picture still.
TEST(ExcelXlsRecords, FilterArrowsFollowTheFilter) {
    QTemporaryDir dir;
    const QString source = Make(QStringLiteral("make-xls-drawn"), dir.path());
    ASSERT_TRUE(QFile::exists(source));
    const QJsonObject original = RunCheck({QStringLiteral("records"), source});
    // The script's own consistency check has to find nothing in LibreOffice's file, or faults
    // reported for the saved files would say nothing about this program.
    ASSERT_EQ(Json(original[QStringLiteral("faults")]), "[]");
    // An arrow is given as its column, its row and whether that column filters. Here A1 to C1 have
    // arrows and the third one is in use.
    ASSERT_EQ(Json(Obj(Obj(original, "sheets"), "Data")[QStringLiteral("arrows")]),
              "[[0,0,false],[1,0,false],[2,0,true]]");
    struct TCase {
        const char* name;
        // Takes the whole workbook and not a sheet, as some of the cases change the filters of two
        // sheets.
        std::function<void(TXLSComponent5&)> edit;
        const char* dataArrows;
        const char* otherArrows;
        const char* dataFilter;  // as LibreOffice reads it
        const char* otherFilter;
    } const cases[] = {
        {"unchanged", [](TXLSComponent5&) {}, "[[0,0,false],[1,0,false],[2,0,true]]", "[]", "A1:C5", ""},
        {"removed", [](TXLSComponent5& b) { b.GetItems(0).Autofilter().Remove(); }, "[]", "[]", "", ""},
        {"column filtered",
         [](TXLSComponent5& b) {
             b.GetItems(0).Autofilter().AddColumn(1)->SetCustom(xfoGreaterThan, QStringLiteral("15"));
         },
         "[[0,0,false],[1,0,true],[2,0,true]]", "[]", "A1:C5", ""},
        {"moved",
         [](TXLSComponent5& b) {
             // Removing the filter drops its column settings, so none of the three arrows of the
             // new area B2:D5 is in use. They sit in the area's first row, which is row 1.
             b.GetItems(0).Autofilter().Remove();
             b.GetItems(0).Autofilter().SetArea(1, 1, 3, 4);
         },
         "[[1,1,false],[2,1,false],[3,1,false]]", "[]", "B2:D5", ""},
        {"added on another sheet", [](TXLSComponent5& b) { b.GetItems(1).Autofilter().SetArea(0, 0, 1, 1); },
         "[[0,0,false],[1,0,false],[2,0,true]]", "[[0,0,false],[1,0,false]]", "A1:C5", "A1:B2"},
        {"moved to another sheet",
         [](TXLSComponent5& b) {
             b.GetItems(0).Autofilter().Remove();
             b.GetItems(1).Autofilter().SetArea(0, 0, 1, 1);
             b.GetItems(1).Autofilter().AddColumn(0)->SetValues({QStringLiteral("1")}, false);
         },
         "[]", "[[0,0,true],[1,0,false]]", "", "A1:B2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TXLSComponent5 book;
        book.LoadFromFile(source);
        c.edit(book);
        const QString out = dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".xls"));
        book.SaveToFile(out);
        // Saved twice from the same workbook: the same file.
        EXPECT_EQ(book.SaveToBytes(), book.SaveToBytes());
        const QJsonObject got = RunCheck({QStringLiteral("records"), out});
        EXPECT_EQ(Json(got[QStringLiteral("faults")]), "[]");
        const QJsonObject sheets = Obj(got, "sheets");
        EXPECT_EQ(Json(Obj(sheets, "Data")[QStringLiteral("arrows")]), c.dataArrows);
        EXPECT_EQ(Json(Obj(sheets, "Other")[QStringLiteral("arrows")]), c.otherArrows);
        // The picture and the comment share the drawing with the arrows, so in each case they have
        // to survive while arrows are taken out or put in.
        EXPECT_EQ(Obj(sheets, "Data")[QStringLiteral("pictures")].toInt(), 1);
        EXPECT_EQ(Obj(sheets, "Data")[QStringLiteral("notes")].toInt(), 1);
        const QJsonObject lo = RunCheck({QStringLiteral("lo-objects"), out, dir.path()});
        EXPECT_EQ(Json(Obj(Obj(lo, "sheets"), "Data")[QStringLiteral("filter")]), c.dataFilter);
        EXPECT_EQ(Json(Obj(Obj(lo, "sheets"), "Other")[QStringLiteral("filter")]), c.otherFilter);
        EXPECT_EQ(Json(Obj(Obj(lo, "sheets"), "Data")[QStringLiteral("comments")]), "[\"F2\"]");
        EXPECT_EQ(lo[QStringLiteral("pictures")].toInt(), 1);
        // The arrows are no objects of their own in LibreOffice.
        EXPECT_EQ(lo[QStringLiteral("controls")].toInt(), 0);
        EXPECT_EQ(lo[QStringLiteral("shapes")].toInt(), 0);
    }
    // Unchanged, the drawing records are written back as read.
    TXLSComponent5 book;
    // A fresh workbook, saved without any edit. Its whole record listing is compared with the
    // source's, not just the arrows and counts picked out above.
    book.LoadFromFile(source);
    const QString again = dir.filePath(QStringLiteral("again.xls"));
    book.SaveToFile(again);
    EXPECT_EQ(Json(RunCheck({QStringLiteral("records"), again})), Json(original));
}

// A filter on a new .xls workbook gets its arrows and the drawing group they
// need; beside a new picture on the same sheet they share its drawing.
TEST(ExcelXlsRecords, FilterArrowsOfANewWorkbook) {
    QTemporaryDir dir;
    // An 8 by 8 red PNG.
    const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000000080000000808020000004b6d29dc0000001249444154789c63f8cfc0801561171d"
        "b4120028ff3fc16eecdf610000000049454e44ae426082");
    for (const bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "with a picture" : "alone");
        TXLSComponent5 book;
        book.SetVersion(xvExcel97);
        TXLSWorksheet& ws = book.GetItems(0);
        ws.SetName(QStringLiteral("Data"));
        // The third column gets v0, v2, v4, v6 and v8. With the first row as the filter's header,
        // the value v4 used below is in one row only, C3.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                ws.SetAsString(c, r, QStringLiteral("v%1").arg(r * c));
        ws.Autofilter().SetArea(0, 0, 2, 4);
        ws.Autofilter().AddColumn(2)->SetValues({QStringLiteral("v4")}, false);
        if (picture) {
            TXLSPicture pic;
            pic.Data = png;
            // Column 5, row 1 is F2, outside the filtered area A1:C5.
            pic.Col = 5;
            pic.Row = 1;
            ASSERT_TRUE(ws.InsertPicture(pic));
        }
        const QString out = dir.filePath(picture ? QStringLiteral("pic.xls") : QStringLiteral("alone.xls"));
        book.SaveToFile(out);
        const QJsonObject got = RunCheck({QStringLiteral("records"), out});
        EXPECT_EQ(Json(got[QStringLiteral("faults")]), "[]");
        const QJsonObject data = Obj(Obj(got, "sheets"), "Data");
        // The same arrows are expected with and without the picture: sharing the drawing must not
        // cost or change any of them.
        EXPECT_EQ(Json(data[QStringLiteral("arrows")]), "[[0,0,false],[1,0,false],[2,0,true]]");
        EXPECT_EQ(data[QStringLiteral("pictures")].toInt(), picture ? 1 : 0);
        const QJsonObject lo = RunCheck({QStringLiteral("lo-objects"), out, dir.path()});
        EXPECT_EQ(Json(Obj(Obj(lo, "sheets"), "Data")[QStringLiteral("filter")]), "A1:C5");
        EXPECT_EQ(lo[QStringLiteral("pictures")].toInt(), picture ? 1 : 0);
        EXPECT_EQ(lo[QStringLiteral("controls")].toInt(), 0);
    }
}

// Relative references in rule and validation formulas stand for each cell of
// the area as they do for its first cell. LibreOffice's .xls with a rule
// "A1>5" on B2:C5 and a validation "B2<C2" on E2:E4 shows them so through the
// interface and keeps them when saved again; the same items added to an .xls
// read in LibreOffice as they do from the .xlsx of the same workbook.
TEST(ExcelXlsRecords, RelativeReferencesInRulesAndValidations) {
    QTemporaryDir dir;
    const QString source = Make(QStringLiteral("make-xls-relative"), dir.path());
    ASSERT_TRUE(QFile::exists(source));
    // The rules' formulas and areas, without their formats.
    const auto formulas = [](QJsonObject items) {
        // Works on copies, as items comes by value and Obj returns a new object, so the result has
        // to be written back into items at the end.
        QJsonObject cf = Obj(items, "cf");
        for (auto area = cf.begin(); area != cf.end(); ++area) {
            QJsonArray rules = area.value().toArray();
            for (auto&& r : rules) {
                QJsonObject o = r.toObject();
                o.remove(QStringLiteral("font"));
                o.remove(QStringLiteral("bold"));
                r = o;
            }
            area.value() = rules;
        }
        items[QStringLiteral("cf")] = cf;
        return items;
    };
    const QJsonObject expected = formulas(SheetItems(Check(source, true), "Data"));
    {
        TXLSComponent5 book;
        book.LoadFromFile(source);
        TXLSWorksheet& ws = book.GetItems(0);
        ASSERT_EQ(ws.ConditionalFormats().Count(), 1);
        EXPECT_EQ(ws.ConditionalFormats().Items(0)->Ref(), QStringLiteral("B2:C5"));
        // The formula is given as it stands for B2, the first cell of the area. For C5, one column
        // and three rows further on, it means B4>5.
        EXPECT_EQ(ws.ConditionalFormats().Items(0)->Rules(0)->GetFormulas(0), QStringLiteral("A1>5"));
        ASSERT_EQ(ws.Validations().Count(), 1);
        EXPECT_EQ(ws.Validations().Items(0)->Ref(), QStringLiteral("E2:E4"));
        // Likewise given for E2: in E4 the same formula means B4<C4.
        EXPECT_EQ(ws.Validations().Items(0)->Formula1, QStringLiteral("B2<C2"));
        const QString again = dir.filePath(QStringLiteral("again.xls"));
        book.SaveToFile(again);
        EXPECT_EQ(Json(formulas(SheetItems(Check(again, true), "Data"))), Json(expected));
    }
    QJsonObject read[2];
    const TExcelVersion versions[] = {xvExcel2007, xvExcel97};
    for (int i = 0; i < 2; ++i) {
        TXLSComponent5 book;
        book.SetVersion(versions[i]);
        TXLSWorksheet& ws = book.GetItems(0);
        ws.SetName(QStringLiteral("Data"));
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 4; ++c)
                ws.SetAsFloat(c, r, r * 3 + c);
        TXLSConditionalFormat* cf = ws.ConditionalFormats().Add(1, 1, 2, 4);
        // The rule is made as a comparison so that it gets its format in the usual way. Its fields
        // are then set by hand, and the formula at position 0 overwrites the 5.
        TXc12CfRule* rule = cf->AddCellIs(xcfoGreaterThan, QStringLiteral("5"), QString(), TXLSCfFormat{true});
        rule->Type = 0;  // a formula rule
        rule->Operator = 255;
        rule->SetFormulas(0, QStringLiteral("A1>5"));
        // Relative and fixed references in one rule on D2:D5: for D3 the limits are A3 and
        // $A$1+B2, so only the parts without '$' may move.
        ws.ConditionalFormats()
            .Add(3, 1, 3, 4)
            ->AddCellIs(xcfoBetween, QStringLiteral("A2"), QStringLiteral("$A$1+B1"), TXLSCfFormat{false, true});
        ws.Validations().Add(4, 1, 4, 3)->SetRange(xvtCustom, xvoEqual, QStringLiteral("B2<C2"));
        // An area inside a function has to move as a whole: for F4 the limits are A3 and
        // SUM(A3:B4).
        ws.Validations()
            .Add(5, 1, 5, 3)
            ->SetRange(xvtWhole, xvoBetween, QStringLiteral("A1"), QStringLiteral("SUM(A1:B2)"));
        const QString path =
            dir.filePath(i ? QStringLiteral("relative-added.xls") : QStringLiteral("relative-added.xlsx"));
        book.SaveToFile(path);
        read[i] = formulas(SheetItems(Check(path, true), "Data"));
    }
    // Two validations and two formats have to be there before the two files are compared, since
    // equal but empty readings would prove nothing.
    EXPECT_EQ(read[1][QStringLiteral("validations")].toArray().size(), 2) << Json(read[1]);
    EXPECT_EQ(Obj(read[1], "cf").size(), 2) << Json(read[1]);
    EXPECT_EQ(Json(read[1]), Json(read[0]));
}
