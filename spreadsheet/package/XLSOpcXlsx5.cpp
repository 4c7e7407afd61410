/*
 * Builds and reads the parts of a spreadsheet package (workbook, sheets, drawings, charts, tables,
 * pivot caches) on top of the generic part tree of TOPCContainer. The Add methods choose a part
 * name and relationship type, hang the part under its parent and see to its content type; the Open
 * methods follow a relationship id or type and hand back a stream. Both sides share Workbook,
 * CurrentSheet and CurrentDrawing, so a parent must be added or opened before the children that
 * are looked up or placed through it. NextTarget numbers the parts whose callers supply no number.
 */
#include "spreadsheet/package/XLSOpcXlsx5.h"

#include "common/src/base/UException.h"

#include <QStringList>

namespace {

QString T(const char* s) { return OPCTypes::Office(s); }
// Takes the tail of an Office content type: CT("theme+xml") gives
// "application/vnd.openxmlformats-officedocument.theme+xml". Types with another prefix, such as
// those of chart styles, are written out in full.
QString CT(const char* s) {
    return QStringLiteral("application/vnd.openxmlformats-officedocument.") + QString::fromLatin1(s);
}
QString Num(const char* pattern, int n) { return QString::fromLatin1(pattern).arg(n); }
// The two chart style relationships lie outside the officeDocument types that T() can name, so
// their full type is kept here for both writing and reading.
const QString kChartColorStyle =
    QStringLiteral("http://schemas.microsoft.com/office/2011/relationships/chartColorStyle");
const QString kChartStyle = QStringLiteral("http://schemas.microsoft.com/office/2011/relationships/chartStyle");

// A part under parent with the relationship id asked for, where it is free.
TOPCItem* AddPartAs(TOPCContainer& c, TOPCItem* parent, const QString& id, const QString& type, const QString& target,
                    const QString& contentType) {
    if (id.isEmpty())
        return c.AddPart(parent, type, target, contentType);
    // A taken id is replaced by a new one, so a caller that stores the id elsewhere must ask the
    // returned item for it rather than reuse the id it passed in.
    TOPCItem* item = parent->AddChildAs(id, type, target, false);
    // An empty contentType means no Override: the part then depends on the Default of its
    // extension, as with .vml and .bin parts. An item without a part name has nothing to key an
    // Override on.
    if (!contentType.isEmpty() && !item->GetPartName().isEmpty())
        c.ContentTypes().AddOverride(item->GetPartName(), contentType);
    return item;
}

}  // namespace

TOPC_XLSX::TOPC_XLSX() {
    ContentTypes().XlsxDefaults = true;
    ContentTypes().AddBuiltInDefaults();
    MarkReads = true;
    RelsNamespace = OPCTypes::RelsNamespace;
}

void TOPC_XLSX::OpenRead(QIODevice& stream) {
    // Checked before the pointers are reset, so a second open that is refused leaves the package
    // in use with its Workbook and current items.
    if (State != 0)
        throw Exception(QStringLiteral("OPC is allready open"));
    Workbook = CurrentSheet = CurrentDrawing = CurrentTable = nullptr;
    TOPCContainer::OpenRead(stream);
    // The relationships of the root must lead to exactly one officeDocument part. None or several
    // is an error, because the other lookups start from a single Workbook.
    TOPCItemList list;
    Root()->FindChildrenOfType(T("officeDocument"), list, true);
    if (list.empty())
        throw Exception(QStringLiteral("Can not find workbook in OPC"));
    if (list.size() > 1)
        throw Exception(QStringLiteral("More than one workbook in OPC"));
    Workbook = list.front();
    // Calculation chains are marked as read although their data is not loaded here, so they do not
    // stand as parts that nobody has dealt with.
    TOPCItemList chains;
    Workbook->FindChildrenOfType(T("calcChain"), chains, true);
    for (TOPCItem* c : chains)
        c->MarkRead();
}

void TOPC_XLSX::OpenWrite(QIODevice& stream) {
    TOPCContainer::OpenWrite(stream);
    // NextTarget increments before it formats, so 0 makes the first printer settings and pivot
    // table candidates of a new package number 1.
    FPrinterSettings = 0;
    FPivotTables = 0;
}

void TOPC_XLSX::Close() {
    TOPCContainer::Close();
    // With Workbook null, CheckWorkbook refuses further parts and AddWorkbook can run again for
    // the next package.
    Workbook = nullptr;
}

void TOPC_XLSX::Clear() {
    TOPCContainer::Clear();
    // These pointers do not own their items, which belong to the part tree, so they are dropped
    // together with its contents.
    Workbook = CurrentSheet = CurrentDrawing = CurrentTable = nullptr;
}

// Guards the Add methods that use Workbook as the parent: AddWorkbook or a successful open has to
// come first.
void TOPC_XLSX::CheckWorkbook() const {
    if (!Workbook)
        throw Exception(QStringLiteral("OPC Workbook is not open."));
}

// The match ignores case, so "JPG" and "jpeg" both give image/jpeg. An unknown extension gives an
// empty string, which AddImage takes as a sign to register no Default.
QString TOPC_XLSX::ImageContentType(const QString& extension) {
    const QString e = extension.toLower();
    if (e == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (e == QLatin1String("jpeg") || e == QLatin1String("jpg") || e == QLatin1String("jpe"))
        return QStringLiteral("image/jpeg");
    if (e == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (e == QLatin1String("bmp"))
        return QStringLiteral("image/bmp");
    if (e == QLatin1String("tif") || e == QLatin1String("tiff"))
        return QStringLiteral("image/tiff");
    if (e == QLatin1String("emf"))
        return QStringLiteral("image/x-emf");
    if (e == QLatin1String("wmf"))
        return QStringLiteral("image/x-wmf");
    if (e == QLatin1String("pict") || e == QLatin1String("pct"))
        return QStringLiteral("image/pict");
    if (e == QLatin1String("svg"))
        return QStringLiteral("image/svg+xml");
    if (e == QLatin1String("ico"))
        return QStringLiteral("image/x-icon");
    return QString();
}

// Finds the next unused numbered target for a child of parent. The target stays relative, as the
// relationship needs it, while the test for use needs the full part name, so the loop resolves one
// into the other. With folder xl/drawings, pattern "../charts/chart%1.xml" and counter 0, it tries
// xl/charts/chart1.xml; if that is taken, counter becomes 2 and chart2.xml is tried. The counter
// keeps the number that was returned.
QString TOPC_XLSX::NextTarget(int& counter, const TOPCItem* parent, const char* pattern, bool asked) const {
    QStringList folder = parent->GetFolder().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (;;) {
        const QString target = Num(pattern, ++counter);
        QStringList name = folder;
        for (const QString& step : target.split(QLatin1Char('/'))) {
            if (step == QLatin1String("..")) {
                // A ".." at the top of the package is dropped instead of removing from an empty
                // list.
                if (!name.isEmpty())
                    name.removeLast();
            } else {
                name << step;
            }
        }
        const QString partName = name.join(QLatin1Char('/'));
        // A name is free when the archive, if there is one, has no such entry and the NameTaken
        // callback, if set, does not claim it. With asked false the callback is left out and the
        // archive alone decides.
        if ((!Archive() || Archive()->IndexOf(partName) < 0) && !(asked && NameTaken && NameTaken(partName)))
            return target;
    }
}

TOPCItem* TOPC_XLSX::AddWorkbook() {
    // A package holds one workbook, so a second call throws instead of replacing the parent of the
    // sheets already added.
    if (Workbook)
        throw Exception(QStringLiteral("OPC workbook is open"));
    Workbook =
        AddPart(Root(), T("officeDocument"), QStringLiteral("xl/workbook.xml"), CT("spreadsheetml.sheet.main+xml"));
    return Workbook;
}

TOPCItem* TOPC_XLSX::AddStyles() {
    CheckWorkbook();
    return AddPart(Workbook, T("styles"), QStringLiteral("styles.xml"), CT("spreadsheetml.styles+xml"));
}

TOPCItem* TOPC_XLSX::AddSharedStrings() {
    CheckWorkbook();
    return AddPart(Workbook, T("sharedStrings"), QStringLiteral("sharedStrings.xml"),
                   CT("spreadsheetml.sharedStrings+xml"));
}

TOPCItem* TOPC_XLSX::AddConnections(const QString& id) {
    CheckWorkbook();
    return AddPartAs(*this, Workbook, id, T("connections"), QStringLiteral("connections.xml"),
                     CT("spreadsheetml.connections+xml"));
}

TOPCItem* TOPC_XLSX::AddWorksheet(int n) {
    CheckWorkbook();
    // The new sheet becomes CurrentSheet, the parent that AddPivotTable uses, so add a sheet's
    // pivot tables before adding the next sheet. The caller chooses n and must keep it unique
    // among worksheets, since NextTarget is not consulted.
    CurrentSheet =
        AddPart(Workbook, T("worksheet"), Num("worksheets/sheet%1.xml", n), CT("spreadsheetml.worksheet+xml"));
    return CurrentSheet;
}

TOPCItem* TOPC_XLSX::AddChartsheet(int n) {
    CheckWorkbook();
    CurrentSheet =
        AddPart(Workbook, T("chartsheet"), Num("chartsheets/sheet%1.xml", n), CT("spreadsheetml.Chartsheet+xml"));
    return CurrentSheet;
}

TOPCItem* TOPC_XLSX::AddDialogsheet(int n) {
    CheckWorkbook();
    CurrentSheet =
        AddPart(Workbook, T("dialogsheet"), Num("dialogsheets/sheet%1.xml", n), CT("spreadsheetml.dialogsheet+xml"));
    return CurrentSheet;
}

TOPCItem* TOPC_XLSX::AddTheme(const QByteArray& data, int n) {
    CheckWorkbook();
    TOPCItem* item = AddPart(Workbook, T("theme"), Num("theme/theme%1.xml", n), CT("theme+xml"));
    // The theme arrives as finished bytes and is written at once, unlike the styles or sheets,
    // whose content the caller supplies after the part is added.
    WriteItem(item, data);
    return item;
}

TOPCItem* TOPC_XLSX::AddExternalLink(int n, const QString& id) {
    CheckWorkbook();
    return AddPartAs(*this, Workbook, id, T("externalLink"), Num("externalLinks/externalLink%1.xml", n),
                     CT("spreadsheetml.externalLink+xml"));
}

TOPCItem* TOPC_XLSX::AddExternalLinkPath(TOPCItem* part, const QString& path, const QString& id, const QString& type) {
    // An empty type means the usual externalLinkPath; a caller can pass another type to keep the
    // one a link had. Either way the target is external, so no part name or content type is
    // registered.
    const QString relType = type.isEmpty() ? T("externalLinkPath") : type;
    if (id.isEmpty())
        return AddExternal(part, relType, path);
    return part->AddChildAs(id, relType, path, true);
}

TOPCItem* TOPC_XLSX::AddPivotCacheDefinition(TOPCItem* part, int n, const QString& id) {
    // A null part means that the cache definition hangs directly on the workbook, which must then
    // be open.
    if (!part) {
        CheckWorkbook();
        part = Workbook;
    }
    return AddPartAs(*this, part, id, T("pivotCacheDefinition"), Num("pivotCache/pivotCacheDefinition%1.xml", n),
                     CT("spreadsheetml.pivotCacheDefinition+xml"));
}

TOPCItem* TOPC_XLSX::AddPivotCacheRecords(TOPCItem* part, int n, const QString& id) {
    // The target has no folder, so the records land beside their definition: under xl/pivotCache
    // with n = 1 the part is xl/pivotCache/pivotCacheRecords1.xml. The part passed in should
    // therefore be the definition, not the workbook.
    return AddPartAs(*this, part, id, T("pivotCacheRecords"), Num("pivotCacheRecords%1.xml", n),
                     CT("spreadsheetml.pivotCacheRecords+xml"));
}

TOPCItem* TOPC_XLSX::AddComments(TOPCItem* part, int n, const QString& id) {
    // The target climbs one folder from the sheet: for a sheet in xl/worksheets and n = 1 the part
    // is xl/comments1.xml.
    return AddPartAs(*this, part, id, T("comments"), Num("../comments%1.xml", n), CT("spreadsheetml.comments+xml"));
}

TOPCItem* TOPC_XLSX::AddVmlDrawing(TOPCItem* part, int n, const QString& id) {
    return AddPartAs(*this, part, id, T("vmlDrawing"), Num("../drawings/vmlDrawing%1.vml", n), QString());
}

TOPCItem* TOPC_XLSX::AddDrawing(TOPCItem* part, int n, const QString& id) {
    // Charts and images added from here on go under this drawing, until another one is added or
    // CloseDrawing is called.
    CurrentDrawing = AddPartAs(*this, part, id, T("drawing"), Num("../drawings/drawing%1.xml", n), CT("drawing+xml"));
    return CurrentDrawing;
}

TOPCItem* TOPC_XLSX::AddChart(const QString& id) {
    if (!CurrentDrawing)
        throw Exception(QStringLiteral("OPC drawing is not open."));
    // FCharts now holds the number of this chart, which AddChartColorStyle and AddChartStyle read
    // to name their parts.
    return AddPartAs(*this, CurrentDrawing, id, T("chart"),
                     NextTarget(FCharts, CurrentDrawing, "../charts/chart%1.xml"), CT("drawingml.chart+xml"));
}

TOPCItem* TOPC_XLSX::AddChartColorStyle(TOPCItem* part, const QString& id) {
    // Uses FCharts without advancing it, so call this after the AddChart it belongs to and before
    // the next one. After chart3.xml the part is colors3.xml, in the folder of the part passed in.
    return AddPartAs(*this, part, id, kChartColorStyle, Num("colors%1.xml", FCharts),
                     QStringLiteral("application/vnd.ms-office.chartcolorstyle+xml"));
}

TOPCItem* TOPC_XLSX::AddChartStyle(TOPCItem* part, const QString& id) {
    // Follows the same order as the colour style: the number is that of the chart added last.
    return AddPartAs(*this, part, id, kChartStyle, Num("style%1.xml", FCharts),
                     QStringLiteral("application/vnd.ms-office.chartstyle+xml"));
}

TOPCItem* TOPC_XLSX::AddImage(int n, const QString& extension) {
    if (!CurrentDrawing)
        throw Exception(QStringLiteral("OPC drawing is not open."));
    const QString ct = ImageContentType(extension);
    // The image part itself is added without a content type, so the Default of its extension has
    // to supply it. For n = 2 and "png" the target is ../media/image2.png.
    if (!ct.isEmpty())
        ContentTypes().AddDefault(extension, ct);
    return AddPart(CurrentDrawing, T("image"), QStringLiteral("../media/image%1.%2").arg(n).arg(extension), QString());
}

TOPCItem* TOPC_XLSX::AddHyperlink(TOPCItem* part, const QString& url) { return AddExternal(part, T("hyperlink"), url); }

TOPCItem* TOPC_XLSX::AddTable(TOPCItem* part, const QString& id) {
    return AddPartAs(*this, part, id, T("table"), NextTarget(FTables, part, "../tables/table%1.xml"),
                     CT("spreadsheetml.table+xml"));
}

TOPCItem* TOPC_XLSX::AddQueryTable(TOPCItem* part, const QString& id) {
    return AddPartAs(*this, part, id, T("queryTable"),
                     NextTarget(FQueryTables, part, "../queryTables/queryTable%1.xml"),
                     CT("spreadsheetml.queryTable+xml"));
}

TOPCItem* TOPC_XLSX::AddPivotTable(const QString& id) {
    if (!CurrentSheet)
        throw Exception(QStringLiteral("OPC sheet is not open."));
    // Passes false for asked, so the number depends on the counter and the archive, not on
    // NameTaken.
    TOPCItem* item = CurrentSheet->AddChildAs(
        id, T("pivotTable"), NextTarget(FPivotTables, CurrentSheet, "../pivotTables/pivotTable%1.xml", false), false);
    ContentTypes().AddOverride(item->GetPartName(), CT("spreadsheetml.pivotTable+xml"));
    return item;
}

QString TOPC_XLSX::AddPrinterSettings(TOPCItem* part, const QByteArray& data, const QString& id) {
    TOPCItem* item =
        AddPartAs(*this, part, id, T("printerSettings"),
                  NextTarget(FPrinterSettings, part, "../printerSettings/printerSettings%1.bin"), QString());
    // The settings are written and the part is closed before returning, so the caller is left with
    // just the id to store in the sheet. That id can differ from the requested one when it was
    // taken.
    WriteItem(item, data);
    CloseItem(item);
    return item->GetId();
}

// ---------------------------------------------------------------- reading

std::unique_ptr<QIODevice> TOPC_XLSX::StreamAndClose(TOPCItem* part) {
    // A null part gives a null stream, which lets the callers that treat a part as optional pass
    // on a failed lookup unchecked.
    if (!part)
        return nullptr;
    // The stream is taken before the item is closed, and the caller owns it and reads from it
    // afterwards.
    auto s = GetPartStream(part);
    CloseItem(part);
    return s;
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenWorkbook() {
    Workbook = OpenChildOfType(Root(), T("officeDocument"));
    if (!Workbook)
        return nullptr;
    return StreamAndClose(Workbook);
}

// Styles, shared strings, connections and both property parts are optional: a lookup that finds
// nothing yields nullptr, not an exception.
std::unique_ptr<QIODevice> TOPC_XLSX::OpenStyles() { return StreamAndClose(OpenChildOfType(Workbook, T("styles"))); }
std::unique_ptr<QIODevice> TOPC_XLSX::OpenSharedStrings() {
    return StreamAndClose(OpenChildOfType(Workbook, T("sharedStrings")));
}
std::unique_ptr<QIODevice> TOPC_XLSX::OpenConnections() {
    return StreamAndClose(OpenChildOfType(Workbook, T("connections")));
}
std::unique_ptr<QIODevice> TOPC_XLSX::OpenCoreProperties() {
    return StreamAndClose(OpenChildOfType(Root(), OPCTypes::CoreProperties));
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenExtendedProperties() {
    return StreamAndClose(OpenChildOfType(Root(), OPCTypes::ExtendedProperties));
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenWorksheet(const QString& id) {
    TOPCItem* item = OpenChildById(Workbook, T("worksheet"), id);
    if (!item)
        throw Exception(QStringLiteral("Can not find worksheet in OPC"));
    // The sheet is left open and current because its drawings, tables and pivot tables are looked
    // up through it; CloseSheet ends this.
    CurrentSheet = item;
    return GetPartStream(item);
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenChartsheet(const QString& id) {
    TOPCItem* item = OpenChildById(Workbook, T("chartsheet"), id);
    if (!item)
        throw Exception(QStringLiteral("Can not find worksheet in OPC"));
    // Chart sheets share CurrentSheet with worksheets, so OpenDrawing works the same for both.
    CurrentSheet = item;
    return GetPartStream(item);
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenSheetComments(const QString& id) {
    // Starts from the workbook relationship id of the sheet and leaves CurrentSheet unchanged, so
    // comments can be fetched whichever sheet is current. A missing sheet or comments part gives
    // nullptr.
    TOPCItem* sheet = OpenChildById(Workbook, T("worksheet"), id);
    if (!sheet)
        return nullptr;
    CloseItem(sheet);
    return StreamAndClose(OpenChildOfType(sheet, T("comments")));
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenDrawing(const QString& id) {
    TOPCItem* item = OpenChildById(CurrentSheet, T("drawing"), id);
    if (!item)
        throw Exception(QStringLiteral("Can not find Drawing in OPC"));
    // OpenImage and FindChart resolve their ids against this drawing, as relationship ids have
    // meaning only within the part that holds them.
    CurrentDrawing = item;
    return GetPartStream(item);
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenTable(const QString& id) {
    TOPCItem* item = OpenChildById(CurrentSheet, T("table"), id);
    if (!item)
        throw Exception(QStringLiteral("Can not find Table in OPC"));
    CurrentTable = item;
    return GetPartStream(item);
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenQueryTable() {
    // Works on CurrentTable, so it belongs between OpenTable and CloseTable.
    return StreamAndClose(OpenChildOfType(CurrentTable, T("queryTable")));
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenPivotTable(const QString& id) {
    TOPCItem* item = OpenChildById(CurrentSheet, T("pivotTable"), id);
    if (!item)
        throw Exception(QStringLiteral("Can not find pivotTable %1 in OPC").arg(id));
    auto s = StreamAndClose(item);
    // The mark covers the parts below the pivot table too, such as a cache definition it refers
    // to, not just the part whose stream is returned.
    item->MarkReadRecursive();
    return s;
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenPrinterSettings(const QString& id) {
    // Printer settings are optional: an unknown id gives nullptr, where a missing drawing or pivot
    // table throws.
    return StreamAndClose(OpenChildById(CurrentSheet, T("printerSettings"), id));
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenVmlDrawing(const QString& id) {
    TOPCItem* item = OpenChildById(CurrentSheet, T("vmlDrawing"), id);
    if (!item)
        throw Exception(QStringLiteral("Can not find VmlDrawing %1 in OPC").arg(id));
    return StreamAndClose(item);
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenImage(const QString& id, QString& target) {
    // Cleared first, so target does not keep an earlier image's value when the lookup throws. On
    // success it holds the target of the relationship, from which the caller can tell the file
    // name and extension.
    target.clear();
    TOPCItem* item = OpenChildById(CurrentDrawing, T("image"), id);
    if (!item)
        throw Exception(QStringLiteral("Can not find Image in OPC"));
    target = item->GetTarget();
    return StreamAndClose(item);
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenExternalLink(const QString& id) {
    TOPCItem* item = OpenChildById(Workbook, T("externalLink"), id);
    if (!item)
        throw Exception(QStringLiteral("Can not find ExternalLink in OPC"));
    return StreamAndClose(item);
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenPivotCacheDefinition(const QString& id) {
    TOPCItem* item = OpenChildById(Workbook, T("pivotCacheDefinition"), id);
    if (!item)
        throw Exception(QStringLiteral("Can not find pivotCacheDefintion %1 in OPC").arg(id));
    return StreamAndClose(item);
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenPivotCacheRecords(const QString& definitionId, const QString& recordsId) {
    TOPCItem* def = OpenChildById(Workbook, T("pivotCacheDefinition"), definitionId);
    if (!def)
        throw Exception(QStringLiteral("Can not find pivotCacheDefintion %1 in OPC").arg(definitionId));
    // The two ids belong to different parts: definitionId is looked up in the workbook's
    // relationships, recordsId in those of the definition found by it.
    TOPCItem* rec = OpenChildById(def, T("pivotCacheRecords"), recordsId);
    if (!rec)
        throw Exception(QStringLiteral("Can not find pivotCacheRecords %1 in OPC").arg(recordsId));
    return StreamAndClose(rec);
}

// Returns the chart item rather than a stream, so it can serve as the parent for
// OpenChartColorStyle and OpenChartStyle. OpenChart uses the same lookup and then closes the item.
TOPCItem* TOPC_XLSX::FindChart(const QString& id) {
    TOPCItem* item = OpenChildById(CurrentDrawing, T("chart"), id);
    if (!item)
        throw Exception(QStringLiteral("Can not find Chart in OPC"));
    return item;
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenChart(const QString& id) { return StreamAndClose(FindChart(id)); }

std::unique_ptr<QIODevice> TOPC_XLSX::OpenChartColorStyle(TOPCItem* part, const QString& id) {
    TOPCItem* item = OpenChildById(part, kChartColorStyle, id);
    if (!item)
        throw Exception(QStringLiteral("Can not find chart colour style %1 in OPC").arg(id));
    return StreamAndClose(item);
}

std::unique_ptr<QIODevice> TOPC_XLSX::OpenChartStyle(TOPCItem* part, const QString& id) {
    TOPCItem* item = OpenChildById(part, kChartStyle, id);
    if (!item)
        throw Exception(QStringLiteral("Can not find chart style %1 in OPC").arg(id));
    return StreamAndClose(item);
}

void TOPC_XLSX::CloseSheet() {
    CloseItem(CurrentSheet);
    // From here AddPivotTable throws until another sheet is added or opened.
    CurrentSheet = nullptr;
}

void TOPC_XLSX::CloseDrawing() {
    CloseItem(CurrentDrawing);
    // From here AddChart and AddImage throw until another drawing is added or opened.
    CurrentDrawing = nullptr;
}

void TOPC_XLSX::CloseTable() {
    CloseItem(CurrentTable);
    CurrentTable = nullptr;
}

bool TOPC_XLSX::IsChartsheet(const QString& id) const {
    // Looks at the relationship without opening the part, so a caller can choose between
    // OpenChartsheet and OpenWorksheet. An unknown id or a missing workbook counts as not a chart
    // sheet.
    const TOPCItem* item = Workbook ? Workbook->FindById(id) : nullptr;
    return item && OPCTypes::SameType(item->RelType, T("chartsheet"));
}

QString TOPC_XLSX::GetSheetRelTarget(const QString& sheetId, const QString& relId) const {
    const TOPCItem* sheet = Workbook ? Workbook->FindById(sheetId) : nullptr;
    if (!sheet)
        throw Exception(QStringLiteral("Can not find worksheet in OPC"));
    // Reads the target from the relationship alone, so it also serves external targets such as
    // hyperlinks, and the sheet need not be the current one.
    return sheet->GetChildTargetById(relId);
}

// Collects the ids to pass to OpenImage, in the order the relationships were added. The list is
// appended to and not cleared, and the result tests the whole list, so pass an empty one to learn
// about this drawing alone.
bool TOPC_XLSX::GetDrawingImageIds(QStringList& list) const {
    if (CurrentDrawing)
        for (int i = 0; i < CurrentDrawing->Count(); ++i)
            if (OPCTypes::SameType(CurrentDrawing->GetItems(i)->RelType, T("image")))
                list.append(CurrentDrawing->GetIdOf(i));
    return !list.isEmpty();
}

// Collects the ids to pass to OpenPivotTable while the sheet is current. As with the image ids,
// entries already in the list stay and count towards the result.
bool TOPC_XLSX::GetSheetPivotTableIds(QStringList& list) const {
    if (CurrentSheet)
        for (int i = 0; i < CurrentSheet->Count(); ++i)
            if (OPCTypes::SameType(CurrentSheet->GetItems(i)->RelType, T("pivotTable")))
                list.append(CurrentSheet->GetIdOf(i));
    return !list.isEmpty();
}
