/*
 * Drives the saving of a workbook: Write sets up the run's shared state, opens the package, and
 * calls one step per group of parts in a fixed order. Steps hand results on through members, such
 * as the relationship ids of external links and pivot caches and the names in FNewParts. Small
 * parts are built in memory and stored whole, while shared strings are pulled one at a time
 * through a callback that advances FStreamIndex. The rich text helpers at the end are static and
 * keep no state, so other writers can call them too.
 */
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"

#include "spreadsheet/xlsx/XLSWriteSheetNames5.h"
#include "spreadsheet/xlsx/XLSXExternalLink5.h"
#include "spreadsheet/xlsx/XLSXKept5.h"

#include "common/src/base/UException.h"

#include <QBuffer>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace {

const QString MainNamespace = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
// Needed on a root element whose content uses r: attributes, since the prefix would otherwise be
// undeclared and the XML invalid.
const QString RelationshipsNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

}  // namespace

TXLSWriteXLSX::TXLSWriteXLSX(TXc12Manager& manager, TXc12FileData* fileData)
    : FManager(manager), FPackage(fileData), FWriteDoc(std::make_unique<TXPGDocXLSX>()) {
    // The worksheet element belongs to the document reused for all sheets, so hooking it once here
    // is enough. The lambdas capture this, so they hold only while the writer stays at its
    // address.
    TCT_Worksheet* ws = FWriteDoc->GetWorksheet();
    ws->MergeCells->OnWriteMergeCell = [this](TCT_MergeCell* item, bool& more) { WriteMergedCell(item, more); };
    ws->Hyperlinks->OnWriteHyperlink = [this](TCT_Hyperlink* item, bool& more) { WriteHyperlink(item, more); };
}

TXLSWriteXLSX::~TXLSWriteXLSX() = default;

// Parts that others refer to are written before the parts that name them: the
// workbook part's content comes last.
void TXLSWriteXLSX::Write(QIODevice& stream) {
    QStringList names;
    TXc12DataWorksheets& sheets = FManager.Worksheets();
    for (int i = 0; i < sheets.Count(); ++i)
        names << sheets.GetItems(i)->Name;
    SheetNames = XlsxWriterSheetNames(names);
    FSheetRelIds.clear();
    // Starting from a fresh object keeps names taken by an earlier Write from affecting this one.
    // The pointers set below must be in place before a step asks for a part name.
    FNewParts = TXLSXNewPartNames();
    if (auto* keptBook = dynamic_cast<TXLSXKeptWorkbook*>(FManager.Workbook().Kept.get()))
        FNewParts.Kept = keptBook->Parts.get();
    TOPC_XLSX& container = FPackage.Container();
    FNewParts.Package = &container;
    FNewParts.Written = &FPackage.Written();
    FNewParts.Unreached = FPackage.UnreachedNames();
    // The counted parts made pass over the names of kept parts still to be written.
    container.NameTaken = [this](const QString& name) { return FNewParts.IsTaken(name); };
    // A destructor does the unhooking so that an exception in a later step also removes the
    // callback, which captures this and would otherwise stay in the container.
    struct Unhook {
        TOPC_XLSX& c;
        ~Unhook() { c.NameTaken = nullptr; }
    } unhook{container};
    // The drawings read with the workbook show the images of its image list.
    TXc12GraphicImages& images = FManager.GraphicManager().Images();
    // Without kept parts the condition ends the loop at once. The data has to be replaced before
    // the kept parts are written further down, or the package would get the bytes the parts held
    // before.
    for (int i = 0; FNewParts.Kept && i < images.Count(); ++i)
        if (TXLSKeptPart* part = FNewParts.Kept->Find(images.GetItems(i)->Name))
            part->Data = images.GetItems(i)->Data;

    FProgressTotal = FManager.SST().Count();
    // LastRow is an index, so one is added to get a row count: a last row of 9 adds 10 steps, and
    // -1 adds none.
    for (int i = 0; i < sheets.Count(); ++i)
        FProgressTotal += std::max(0, sheets.GetItems(i)->Cells().LastRow() + 1);
    FProgressDone = 0;
    FManager.BeginProgress(xptWriteFile, FProgressTotal);
    TXc12DocProps& props = FManager.DocProps();
    FPackage.SetCoreProperties(props.Save());
    FPackage.Open(stream, FManager.Now(), FManager.StampTimes && props.TimeStamps);
    // This sets the container's Workbook item, which the next step uses as the owner of the kept
    // workbook relationships.
    AddWorkbookPart();
    WriteKeptWorkbookParts();
    WriteWorkbookModelParts();
    WriteDocPropsApp();
    SetCommentFonts();
    WriteStyles();
    for (int i = 0; i < sheets.Count(); ++i)
        if (!WriteChartsheet(*sheets.GetItems(i)))
            WriteWorksheet(*sheets.GetItems(i));
    WriteSharedStrings();
    WriteWorkbook();
    const QStringList dropped = FPackage.Finish(MacroEnabled);
    if (OnWarning)
        for (const QString& w : dropped)
            OnWarning(w);
    FManager.EndProgress();
}

// One more row or shared string written; the manager hears of it every 1024.
void TXLSWriteXLSX::StepProgress() {
    // The mask is zero at 1024, 2048 and so on. The reported figure is capped at the total, so
    // steps beyond the estimate never show as more than complete.
    if ((++FProgressDone & 1023) == 0)
        FManager.Progress(std::min(FProgressDone, FProgressTotal));
}

void TXLSWriteXLSX::AddWorkbookPart() {
    TOPC_XLSX& c = FPackage.Container();
    if (!MacroEnabled) {
        c.AddWorkbook();
        return;
    }
    if (c.Workbook)
        throw Exception(QStringLiteral("OPC workbook is open"));
    // Built by hand because the content type differs from that of the plain workbook. The result
    // must go into c.Workbook, where the later steps look for it.
    c.Workbook = c.AddPart(c.Root(), OPCTypes::Office("officeDocument"), QStringLiteral("xl/workbook.xml"),
                           QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.main+xml"));
}

// Written before the parts the writer makes, so the kept relationships keep their ids.
void TXLSWriteXLSX::WriteKeptWorkbookParts() {
    // The cast gives null when the workbook carries no kept parts of this kind, and then there is
    // nothing to write back.
    auto* kept = dynamic_cast<TXLSXKeptWorkbook*>(FManager.Workbook().Kept.get());
    if (!kept)
        return;
    TOPC_XLSX& c = FPackage.Container();
    FPackage.WriteKept(c.Root(), kept->RootRels);
    // Macros only go into a macro-enabled workbook.
    FPackage.WriteKept(c.Workbook, kept->WorkbookRels,
                       [this](const QString& type) { return MacroEnabled || !XLSXKeptTypes::IsMacro(type); });
    if (kept->HasTheme())
        FPackage.SetThemeKept();
}

// Written before the sheets: their kept pivot tables name the cache
// definitions by part name.
void TXLSWriteXLSX::WriteWorkbookModelParts() {
    TXc12DataWorkbook& wb = FManager.Workbook();
    std::vector<std::pair<uint32_t, QString>> caches;
    for (int i = 0; i < wb.PivotCaches.Count(); ++i)
        caches.emplace_back(wb.PivotCaches.GetItems(i)->CacheId, wb.PivotCaches.GetItems(i)->RelId);
    // Each cache is passed with the relationship id it holds, and the ids returned are stored by
    // cache id, since they may differ from those passed in.
    FPivotCacheRelIds = FPackage.WritePivotCaches(wb.PivotCacheDefinitions.get(), caches, FNewParts.Kept);
    WriteExternalLinks();
    WriteConnections();
}

// The connections part goes back as it was read.
void TXLSWriteXLSX::WriteConnections() {
    TXc12DataWorkbook& wb = FManager.Workbook();
    auto* kept = dynamic_cast<TXLSXKeptWorkbook*>(wb.Kept.get());
    if (!wb.Connections.IsEmpty())
        FPackage.WriteConnections(wb.Connections.SaveToBytes(), kept ? kept->ConnectionsRelId : QString());
}

void TXLSWriteXLSX::WriteExternalLinks() {
    // Entry i of the list belongs to link i + 1, so the list is emptied first and filled in the
    // links' order.
    FXLinkRelIds.clear();
    for (int i = 0; i < FManager.XLinks().Count(); ++i)
        FXLinkRelIds << WriteExternalLink(i + 1);
}

// External link n (from 1): an external book, a DDE link or an OLE link,
// with its relationship to the linked file; a part that could not be read
// goes back as it was.
QString TXLSWriteXLSX::WriteExternalLink(int n) {
    const TXc12ExternalLink& link = *FManager.XLinks().GetItems(n - 1);
    TOPC_XLSX& c = FPackage.Container();
    TOPCItem* part = c.AddExternalLink(n, link.RelId);
    QByteArray data;
    // A link whose part was missing is written empty, in its place.
    const auto* raw = dynamic_cast<const TXLSXKeptRawXLink*>(link.Kept.get());
    // The raw bytes still name their relationships by id, so the external ones are recreated under
    // the ids they had.
    if (raw && !raw->Data.isEmpty()) {
        for (const TXLSXKeptRawXLink::TRel& r : raw->Rels)
            if (r.External)
                c.AddExternalLinkPath(part, r.Target, r.Id, r.Type)->ResetState();
        data = raw->Data;
    } else {
        // Stays empty for a DDE link or a link without a path, and the document is then filled
        // without a relationship id.
        QString pathId;
        if (!link.Path.isEmpty() && (link.IsBook() || link.IsOle())) {
            // A target is a URI: the one read while it still names the path, else the path encoded.
            const bool same =
                !link.PathTarget.isEmpty() && QUrl::fromPercentEncoding(link.PathTarget.toUtf8()) == link.Path;
            // A target read as "my%20book.xlsx" decodes to the path "my book.xlsx" and is reused
            // unchanged. If the path has become "new book.xlsx", the comparison fails and
            // "new%20book.xlsx" is written. The listed characters stay unencoded so that
            // separators and drive colons survive.
            const QString target = same ? link.PathTarget
                                        : QString::fromLatin1(QUrl::toPercentEncoding(
                                              link.Path, QByteArrayLiteral("/\\:.-_~!$&'()*+,;=@")));
            TOPCItem* path = c.AddExternalLinkPath(part, target, link.PathRelId, link.PathRelType);
            path->ResetState();
            pathId = path->GetId();
        }
        TXPGDocXLink doc;
        doc.CopyFrom(link, pathId);
        data = doc.SaveToBytes();
    }
    c.WriteItem(part, data);
    c.CloseItem(part);
    return part->GetId();
}

void TXLSWriteXLSX::DeclareKeptNamespaces(const TXPGDocXLSX& kept) {
    TXPGRootAttributes& a = FWriteDoc->Root()->Attributes;
    // The assignment discards what the previous part left on the shared root and brings in the
    // prefixes that kept content may use. The two namespaces are set afterwards so that the
    // writer's own values win.
    a = kept.Root()->Attributes;
    a.Set(QStringLiteral("xmlns"), MainNamespace);
    a.Set(QStringLiteral("xmlns:r"), RelationshipsNamespace);
}

void TXLSWriteXLSX::WriteDocPropsApp() { FPackage.WriteDocPropsApp(SheetNames); }

void TXLSWriteXLSX::DeclareNamespaces(bool withRelationships) {
    TXPGRootAttributes& a = FWriteDoc->Root()->Attributes;
    // The root is shared by successive parts, so declarations from the previous one must go first.
    a.Clear();
    a.Add(QStringLiteral("xmlns"), MainNamespace);
    if (withRelationships)
        a.Add(QStringLiteral("xmlns:r"), RelationshipsNamespace);
}

// A small part: saved into memory, then stored whole.
void TXLSWriteXLSX::StoreRoot(TOPCItem* part, TSmlPart kind) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    FWriteDoc->SaveToStream(buffer, kind);
    buffer.close();
    TOPC_XLSX& c = FPackage.Container();
    c.WriteItem(part, data);
    c.CloseItem(part);
}

void TXLSWriteXLSX::WriteSharedStrings() {
    TXc12DataSST& sst = FManager.SST();
    // An empty table produces no shared strings part at all.
    if (sst.Count() <= 0)
        return;
    TOPC_XLSX& c = FPackage.Container();
    TOPCItem* part = c.AddSharedStrings();
    DeclareNamespaces(false);
    TCT_Sst* root = FWriteDoc->GetSst();
    root->Count = uint32_t(sst.Count());
    FStreamTotal = sst.Count();
    FStreamIndex = 0;
    // Saving calls this repeatedly until more comes back false, so the total and index must be set
    // before the stream is written.
    root->OnWriteItem = [this](TCT_Rst& item, bool& more) { WriteSharedString(item, more); };
    QIODevice* stream = c.CreateItemStream(part);
    FWriteDoc->SaveToStream(*stream, TSmlPart::Sst);
    c.CloseItemStream(part, stream);
    c.CloseItem(part);
    // The root outlives this part, so its content and callback are removed to leave nothing behind
    // for a later use of the document.
    root->Clear();
    root->OnWriteItem = nullptr;
}

// Every entry keeps its position, released ones as empty items, so the
// indexes the cells hold stay right.
void TXLSWriteXLSX::WriteSharedString(TCT_Rst& item, bool& more) {
    // With two entries, the first two calls fill an item and the third only reports the end.
    more = FStreamIndex < FStreamTotal;
    if (!more)
        return;
    // The index moves on before the entry is examined, so a released entry still uses up its
    // position.
    const int i = FStreamIndex++;
    StepProgress();
    const TXLSString* entry = FManager.SST().GetItems(i);
    if (!entry) {
        // The flag makes the empty text element go out even though it has no content.
        item.T->AssignedFlags |= TXPGBase::Present;
        return;
    }
    const QString text = TXc12DataSST::EntryText(entry);
    WriteRichText(text, TXc12DataSST::GetFormatRuns(entry), TXc12DataSST::GetFormatRunCount(entry), item);
}

namespace {

void SetText(TCT_Xstring& t, const QString& s) {
    t.Content = s;
    // XML readers may drop outer white space unless told to keep it: " a" gets the attribute, "a
    // b" does not. The empty test comes first because front and back need at least one character.
    if (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()))
        t.SetXml_space(QStringLiteral("preserve"));
}

}  // namespace

void TXLSWriteXLSX::WriteRichText(const QString& text, const TXc12FontRun* runs, int count, TCT_Rst& element) {
    if (count <= 0 || !runs) {
        SetText(*element.T, text);
        element.T->AssignedFlags |= TXPGBase::Present;
        return;
    }
    SplitRuns(text, MakeFontRuns(runs, count), element);
}

std::vector<TXc12FontRun> TXLSWriteXLSX::MakeFontRuns(const TXc12FontRun* runs, int count) {
    std::vector<TXc12FontRun> all;
    // Runs at 3 and 7 become 0, 3 and 7, so the text before the first run is not lost. In "Hello
    // world" SplitRuns then yields "Hel", "lo w" and "orld".
    if (count > 0 && runs[0].Index > 0)
        all.push_back({0, nullptr});
    all.insert(all.end(), runs, runs + std::max(count, 0));
    return all;
}

void TXLSWriteXLSX::SplitRuns(const QString& text, const std::vector<TXc12FontRun>& runs, TCT_Rst& element) {
    for (size_t i = 0; i < runs.size(); ++i) {
        // Runs are expected in ascending order. A position beyond the text is pulled back to its
        // end, giving an empty piece that is still added as a run.
        const int from = std::clamp(int(runs[i].Index), 0, int(text.size()));
        const int to =
            i + 1 < runs.size() ? std::clamp(int(runs[i + 1].Index), from, int(text.size())) : int(text.size());
        AddRun(text.mid(from, to - from), runs[i].Font, element);
    }
}

void TXLSWriteXLSX::AddRun(const QString& text, const TXc12Font* font, TCT_Rst& element) {
    TCT_RElt* r = element.R->Add();
    // Without a font the run's properties stay untouched, so the piece carries no formatting of
    // its own.
    if (font)
        WriteRunFont(*font, *r->RPr);
    SetText(*r->T, text);
}
