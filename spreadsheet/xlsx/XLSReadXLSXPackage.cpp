// Package side of the XLSX reader: the zip and its relationships, and every
// part parsed through the element classes, streamed where the part is large.
#include "spreadsheet/xlsx/XLSReadXLSXPackageImpl.h"

#include <QBuffer>

// Relationship types whose parts the writer makes from the model.
bool XLSXReadPackage::WrittenFromModel(const QString& type) {
    // Matching is by suffix and case-sensitive, so a type passes whatever base URI stands before
    // its last segment: one ending in "/relationships/worksheet" matches "/worksheet". The leading
    // slash makes the whole last segment count. Types left out of this table, such as those of
    // connections and pivot caches, are kept by ReadWorkbook first and dropped later once the
    // model has them.
    static const char* const made[] = {"/worksheet",        "/chartsheet",      "/dialogsheet",         "/xlMacrosheet",
                                       "/xlIntlMacrosheet", "/styles",          "/sharedStrings",       "/calcChain",
                                       "/officeDocument",   "/core-properties", "/extended-properties", "/hyperlink"};
    for (const char* m : made)
        if (type.endsWith(QLatin1String(m)))
            return true;
    return false;
}

TXLSXPackageReader::TXLSXPackageReader(TXc12FileData* fileData) : FImpl(std::make_unique<TImpl>(fileData)) {
    // The implementation gets the addresses of the public callbacks, not their values, so a caller
    // may set or replace them after construction. The addresses hold because the reader can not be
    // copied.
    FImpl->OnWarning = &OnWarning;
    FImpl->OnParserWarning = &OnParserWarning;
    FImpl->OnProgress = &OnProgress;
}

TXLSXPackageReader::~TXLSXPackageReader() = default;

void TXLSXPackageReader::Open(const QByteArray& bytes, const QString& displayName) {
    // QBuffer works on the array it is pointed to and makes no copy, so the bytes are stored in
    // the implementation first. They have to outlive this call, since parts are read from the
    // stream later.
    FImpl->Bytes = bytes;
    auto buffer = std::make_unique<QBuffer>(&FImpl->Bytes);
    buffer->open(QIODevice::ReadOnly);
    Open(std::move(buffer), displayName);
}

void TXLSXPackageReader::Open(std::unique_ptr<QIODevice> device, const QString& displayName) {
    FImpl->DisplayName = displayName;
    FImpl->Stream = std::move(device);
    FImpl->Data.Container.DisplayName = displayName;
    // The file data gathers warnings in a list. The count taken before the read marks where the
    // new ones begin, so that earlier ones are not reported again; CollectSavedParts does the
    // same.
    const qsizetype before = FImpl->Data.Warnings.size();
    try {
        FImpl->Data.ReadPackage(*FImpl->Stream);
    } catch (const Exception& e) {
        throw Exception(
            QStringLiteral("Can not open \"%1\" as an Excel 2007 workbook: %2").arg(displayName, e.Message()));
    }
    FImpl->WarnFromContainer(0);
    FImpl->WarnFromFileData(before);
    FImpl->CountProgressTotal();
}

void TXLSXPackageReader::ForEachImage(
    const std::function<void(const QString&, const QString&, const QByteArray&)>& visit) const {
    // Goes over the parts kept so far, so it belongs after ReadWorkbook and the sheet reads, which
    // fill that store. Images are told by their content type, not by file extension, and
    // "Image/PNG" counts as well as "image/png".
    FImpl->Kept->ForEach([&](TXLSKeptPart& part) {
        if (part.ContentType.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
            visit(part.PartName, part.ContentType, part.Data);
    });
}

void TXLSXPackageReader::AddSheetId(const QString& relId) { FImpl->Data.AddSheetId(relId); }

void TXLSXPackageReader::CollectSavedParts() {
    const qsizetype before = FImpl->Data.Warnings.size();
    FImpl->Data.CollectSavedParts();
    FImpl->WarnFromFileData(before);
}

void TXLSXPackageReader::Close() {
    if (FImpl->Data.Container.State != 0)
        FImpl->Data.Container.Close();
}

bool TXLSXPackageReader::ReadSharedStrings(const std::function<void(const TXLSXReadString&)>& onString) {
    const QString part = FImpl->PartName(QStringLiteral("sharedStrings"));
    // A null stream means that the package has no shared strings, which is no error: the caller
    // gets false and onString is not called.
    std::unique_ptr<QIODevice> s = FImpl->Open([&] { return FImpl->Data.Container.OpenSharedStrings(); }, part);
    if (!s)
        return false;
    TXPGDocXLSX doc;
    // Load takes over the stream and leaves s null, so the reference and the size are taken
    // beforehand. The device itself does not move, which lets the callback below ask it for the
    // progress while Load runs; the reference must not be used after that.
    const QIODevice& device = *s;
    const qint64 partBytes = s->size();
    FImpl->Load(std::move(s), doc, part, [&] {
        // Strings are handed on as the parser finishes them, in the order of the part. That order
        // matters, since cells name a shared string by its index.
        doc.GetSst()->OnReadItem = [&](TCT_Rst& item) {
            onString(XLSXReadPackage::StringOf(item));
            FImpl->Progress(device);
        };
    });
    FImpl->PartDone(partBytes);
    if (doc.Root()->Read != TSmlPart::Sst)
        throw Exception(
            QStringLiteral("The part \"%1\" of \"%2\" holds no shared strings").arg(part, FImpl->DisplayName));
    return true;
}

namespace {

TXLSXReadWorkbook::TName NameOf(const TCT_DefinedName& n) {
    TXLSXReadWorkbook::TName r;
    r.Name = n.Name;
    r.Content = n.Content;
    // The presence of the attribute decides, not its value, because 0 is a valid sheet index:
    // localSheetId="0" gives 0, a name of the first sheet, while a missing attribute gives -1, a
    // name of the whole workbook.
    r.LocalSheetId = n.Has(TCT_DefinedName::aLocalSheetId) ? int(n.LocalSheetId) : -1;
    r.Hidden = n.Hidden;
    r.Comment = n.Comment;
    r.CustomMenu = n.CustomMenu;
    r.Description = n.Description;
    r.Help = n.Help;
    r.StatusBar = n.StatusBar;
    r.ShortcutKey = n.ShortcutKey;
    r.Function = n.Function;
    r.VbProcedure = n.VbProcedure;
    r.Xlm = n.Xlm;
    r.PublishToServer = n.PublishToServer;
    r.WorkbookParameter = n.WorkbookParameter;
    // The id is unsigned in the file and signed in the record. Without the limit 4294967295 would
    // turn into -1; with it the record gets 2147483647.
    r.FunctionGroupId = int(std::min<uint32_t>(n.FunctionGroupId, 0x7FFFFFFF));
    return r;
}

// The sheets the workbook lists, each with the kind of part its relationship names.
void ReadSheetList(const TCT_Workbook& wb, const TOPCItem* wbPart, std::vector<TXLSXReadSheet>& sheets) {
    if (!Present(wb.Sheets))
        return;
    for (int i = 0; i < wb.Sheets->Sheet->Count(); ++i) {
        const TCT_Sheet* sh = wb.Sheets->Sheet->GetItems(i);
        TXLSXReadSheet r;
        r.Name = sh->Name;
        r.SheetId = int(sh->SheetId);
        r.State = sh->State;
        r.RelId = sh->R_id;
        const TOPCItem* target = wbPart ? wbPart->FindById(sh->R_id) : nullptr;
        // Kind starts as skWorksheet, and a sheet whose relationship is not found keeps that
        // value. A relationship of some other type, such as a macro sheet's, gives skOther. The
        // sheet is listed in either case, so positions in the list stay those of the workbook.
        if (target && OPCTypes::SameType(target->RelType, OPCTypes::Office("chartsheet")))
            r.Kind = TXLSXReadSheet::skChartsheet;
        else if (target && OPCTypes::SameType(target->RelType, OPCTypes::Office("dialogsheet")))
            r.Kind = TXLSXReadSheet::skDialogsheet;
        else if (target && !OPCTypes::SameType(target->RelType, OPCTypes::Office("worksheet")))
            r.Kind = TXLSXReadSheet::skOther;
        sheets.push_back(r);
    }
}

// The workbook element as read, less what the model holds, kept for writing back.
void KeepWorkbookElement(const TXPGDocXLSX& doc, TXLSXKeptWorkbook& kept) {
    kept.Doc->Root()->Attributes = doc.Root()->Attributes;
    TCT_Workbook* kw = kept.Doc->GetWorkbook();
    // Everything is copied first and the modelled lists are emptied afterwards, so an element not
    // named below is kept by default. The clears touch the copy alone: the source document stays
    // whole, and ReadWorkbook still takes the pivot caches and external references from it.
    kw->Assign(*doc.GetWorkbook());
    kw->Sheets->Clear();
    kw->DefinedNames->Clear();
    kw->BookViews->Clear();
    // The lists the model holds; its single records are written over the kept ones.
    kw->FunctionGroups->FunctionGroup->Clear();
    kw->CustomWorkbookViews->CustomWorkbookView->Clear();
    kw->PivotCaches->PivotCache->Clear();
    kw->SmartTagTypes->SmartTagType->Clear();
    kw->FileRecoveryPr->Clear();
    kw->WebPublishObjects->WebPublishObject->Clear();
    kw->ExternalReferences->ExternalReference->Clear();
    // Alternate contents among what the model holds stay in their places.
    kw->CopyAlternates(*doc.GetWorkbook());
}

}  // namespace

// Parses the workbook part, fills the plain records from it, then keeps the element and the
// related parts for writing back. The last steps depend on their order: the relationships are kept
// first, the three readers then note in modelled which of them the model has taken over, and those
// are erased from the kept list.
void TXLSXPackageReader::ReadWorkbook(TXLSXReadWorkbook& workbook) {
    TOPCItem* wbPart = FImpl->Data.Container.Workbook;
    const QString part = wbPart ? wbPart->GetPartName() : QStringLiteral("workbook");
    std::unique_ptr<QIODevice> s = FImpl->Open([&] { return FImpl->Data.Container.OpenWorkbook(); }, part);
    if (!s)
        throw Exception(QStringLiteral("The workbook part of \"%1\" is missing").arg(FImpl->DisplayName));
    TXPGDocXLSX doc;
    FImpl->Load(std::move(s), doc, part, [&] {
        // Defined names are collected during the parse, as the reader reaches them, so Names is
        // already filled when the root is checked below.
        doc.GetWorkbook()->DefinedNames->OnReadName = [&](TCT_DefinedName& n) { workbook.Names.push_back(NameOf(n)); };
    });
    const TCT_Workbook* wb = doc.GetWorkbook();
    if (doc.Root()->Read != TSmlPart::Workbook || !wb)
        throw Exception(QStringLiteral("The part \"%1\" of \"%2\" holds no workbook").arg(part, FImpl->DisplayName));
    if (Present(wb->WorkbookPr))
        workbook.Date1904 = wb->WorkbookPr->Date1904;
    // The element belongs to the local document, so the receiver has to copy what it needs;
    // references into it end with this method. Sheets and ActiveTab are not filled yet at this
    // point.
    if (workbook.OnRecords)
        workbook.OnRecords(*wb);
    // Just the first view counts. Without views ActiveTab keeps its default.
    if (Present(wb->BookViews) && wb->BookViews->WorkbookView->Count() > 0)
        workbook.ActiveTab = int(wb->BookViews->WorkbookView->GetItems(0)->ActiveTab);
    ReadSheetList(*wb, wbPart, workbook.Sheets);

    TOPC_XLSX& c = FImpl->Data.Container;
    std::shared_ptr<TXLSXKeptWorkbook> kept = FImpl->KeptWorkbook;
    // One store of parts is shared by the workbook and the sheets, as ReadSheetRoot puts the same
    // pointer into its result.
    kept->Parts = FImpl->Kept;
    KeepWorkbookElement(doc, *kept);
    auto others = [](const QString& type) { return !XLSXReadPackage::WrittenFromModel(type); };
    // The kept parts keep their relationship ids (the kept elements and the
    // peers name them) and their own relationships; what they leave goes to
    // the file data's retained parts after the sheets.
    const qsizetype warned = c.Warnings.size();
    try {
        kept->RootRels = FImpl->Kept->Keep(c, *c.Root(), others);
        if (wbPart)
            kept->WorkbookRels = FImpl->Kept->Keep(c, *wbPart, others);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not keep the parts of \"%1\": %2").arg(FImpl->DisplayName, e.Message()));
    }
    FImpl->WarnFromContainer(warned);
    // The parts the model holds leave the kept relationships; one that can
    // not be read stays among them and is written back as read.
    QSet<QString> modelled;
    ReadConnections(workbook, *kept, modelled);
    ReadPivotCaches(*wb, workbook, modelled);
    ReadExternalLinks(*wb, part, workbook, modelled);
    std::erase_if(kept->WorkbookRels, [&](const TXLSKeptRel& r) { return modelled.contains(r.Id); });
    workbook.Kept = std::move(kept);
    workbook.CoreProperties = FImpl->Data.CoreProperties.SaveToBytes();
}

void TXLSXPackageReader::ReadExternalLinks(const TCT_Workbook& wb, const QString& part, TXLSXReadWorkbook& workbook,
                                           QSet<QString>& modelled) {
    TOPC_XLSX& c = FImpl->Data.Container;
    if (!Present(wb.ExternalReferences) || !c.Workbook)
        return;
    for (int i = 0; i < wb.ExternalReferences->ExternalReference->Count(); ++i) {
        const QString id = wb.ExternalReferences->ExternalReference->GetItems(i)->R_id;
        TXLSXReadWorkbook::TExternalLink link;
        link.RelId = id;
        // Noted before the read, unlike connections and pivot caches, because the link gets its
        // entry in ExternalLinks even when reading fails. With three references and an unreadable
        // second one there are still three entries, the second with empty Data, and a formula's
        // [3] still means the third.
        modelled.insert(id);
        // A link that can not be read keeps its place: formulas name links by position.
        try {
            std::unique_ptr<QIODevice> s = c.OpenExternalLink(id);
            link.Data = s->readAll();
        } catch (const Exception& e) {
            FImpl->Warn(QStringLiteral("%1: external link %2 can not be read: %3").arg(part, id, e.Message()));
        }
        // The targets come from the package's relationships and not from the link's XML, so they
        // are filled in even when the data could not be read.
        if (const TOPCItem* item = c.Workbook->FindById(id))
            for (int k = 0; k < item->Count(); ++k)
                link.Targets.push_back({item->GetIdOf(k), item->GetItems(k)->RelType, item->GetItems(k)->GetTarget(),
                                        item->GetItems(k)->IsExternal()});
        workbook.ExternalLinks.push_back(std::move(link));
    }
}

void TXLSXPackageReader::ReadConnections(TXLSXReadWorkbook& workbook, TXLSXKeptWorkbook& kept,
                                         QSet<QString>& modelled) {
    TOPCItem* wbPart = FImpl->Data.Container.Workbook;
    for (int i = 0; wbPart && i < wbPart->Count(); ++i) {
        TOPCItem* item = wbPart->GetItems(i);
        // The first internal connections relationship is the one that counts: the return at the
        // end of the loop body stops the search whether its part could be read or not.
        if (item->IsExternal() || !OPCTypes::SameType(item->RelType, OPCTypes::Office("connections")))
            continue;
        const QString name = item->GetPartName();
        try {
            std::unique_ptr<QIODevice> s = FImpl->Data.Container.OpenConnections();
            const QByteArray bytes = s ? s->readAll() : QByteArray();
            // The parse is a test. The model gets the raw bytes, and the results are set after the
            // test has passed, so on failure Connections stays empty and the relationship remains
            // among the kept ones.
            TXpgSimpleDOM probe;
            probe.LoadFromBytes(bytes);
            if (probe.IsEmpty())
                throw Exception(QStringLiteral("no document element"));
            workbook.Connections = bytes;
            kept.ConnectionsRelId = wbPart->GetIdOf(i);
            modelled.insert(kept.ConnectionsRelId);
        } catch (const Exception& e) {
            FImpl->Warn(QStringLiteral("The connections part \"%1\" of \"%2\" can not be read and is kept as it is: %3")
                            .arg(name, FImpl->DisplayName, e.Message()));
        }
        return;
    }
}

void TXLSXPackageReader::ReadPivotCaches(const TCT_Workbook& wb, TXLSXReadWorkbook& workbook, QSet<QString>& modelled) {
    TOPC_XLSX& c = FImpl->Data.Container;
    if (!Present(wb.PivotCaches) || !c.Workbook)
        return;
    auto caches = std::make_shared<TXLSPivotCacheDefinitions>();
    for (int i = 0; i < wb.PivotCaches->PivotCache->Count(); ++i) {
        const TCT_PivotCache& e = *wb.PivotCaches->PivotCache->GetItems(i);
        const TOPCItem* item = c.Workbook->FindById(e.R_id);
        // Of several entries with the same cache id the first one read successfully wins. An entry
        // skipped here is not noted in modelled.
        if (!item || caches->FindByCacheId(e.CacheId))
            continue;
        const QString name = item->GetPartName();
        try {
            const QByteArray bytes = c.OpenPivotCacheDefinition(e.R_id)->readAll();
            TXpgSimpleDOM probe;
            probe.LoadFromBytes(bytes);
            QString recordsId;
            // The DOM's root stands for the document, and its first child is the document element,
            // whose attributes are wanted.
            const TXpgDOMNode* root = probe.IsEmpty() ? nullptr : probe.Root()->GetItems(0);
            if (!root)
                throw Exception(QStringLiteral("no document element"));
            // The prefix of the relationships namespace is free to choose, so the attribute is
            // found by its ending: r:id="rId1" gives rId1. A definition without such an attribute
            // has no records part, and its records stay empty.
            for (int k = 0; k < root->Attributes.Count(); ++k)
                if (root->Attributes.GetItems(k)->Name.endsWith(QLatin1String(":id")))
                    recordsId = root->Attributes.GetItems(k)->Value;
            QByteArray records;
            QString recordsName;
            if (!recordsId.isEmpty()) {
                records = c.OpenPivotCacheRecords(e.R_id, recordsId)->readAll();
                recordsName = item->FindById(recordsId)->GetPartName();
            }
            // Added after the records have been read and the definition has parsed once, so a
            // failure in either leaves no half-filled cache behind.
            TXLSPivotCacheDefinition* d = caches->Add();
            d->CacheId = e.CacheId;
            // Shared items keep their line breaks and tabs.
            d->Xml.NormalizeAttributes = false;
            // NormalizeAttributes has to be set before this load, as it governs how the attribute
            // values are parsed.
            d->Xml.LoadFromBytes(bytes);
            d->PartName = name;
            d->Records.Stream = records;
            d->RecordsPartName = recordsName;
            modelled.insert(e.R_id);
        } catch (const Exception& x) {
            FImpl->Warn(QStringLiteral("The pivot cache \"%1\" of \"%2\" can not be read and is kept as it is: %3")
                            .arg(name, FImpl->DisplayName, x.Message()));
        }
    }
    // The pointer stays null when the workbook has no pivot cache element; when it has one but no
    // cache could be read, the list is there and empty.
    workbook.PivotCaches = std::move(caches);
}

std::shared_ptr<TXc12KeptContent> TXLSXPackageReader::ReadSheetRoot(const QString& relId) {
    TOPC_XLSX& c = FImpl->Data.Container;
    TOPCItem* item = c.Workbook ? c.Workbook->FindById(relId) : nullptr;
    const bool chart = c.IsChartsheet(relId);
    // Worksheets are refused here as well: a relationship that is neither a chart sheet nor a
    // dialog sheet raises the same error as a missing one.
    if (!item || (!chart && !OPCTypes::SameType(item->RelType, OPCTypes::Office("dialogsheet"))))
        throw Exception(QStringLiteral("The sheet \"%1\" named by the workbook of \"%2\" is missing")
                            .arg(relId, FImpl->DisplayName));
    const QString part = item->GetPartName();
    const QString entry = c.EntryName(part);
    if (entry.isEmpty())
        throw Exception(QStringLiteral("The part \"%1\" of \"%2\" is missing").arg(part, FImpl->DisplayName));
    auto kept = std::make_shared<TXLSXKeptSheet>();
    kept->Parts = FImpl->Kept;
    const qsizetype warned = c.Warnings.size();
    // Read through the container, which marks the part read: the sheet is
    // written from the model and is not among the parts the file data retains.
    if (chart) {
        // The container holds the chart sheet open until CloseSheet, and KeepSheetParts needs it
        // open. The outer handler therefore closes it on failure too, then passes the exception on
        // unchanged, so the next sheet does not meet one still open.
        std::unique_ptr<QIODevice> stream = c.OpenChartsheet(relId);
        try {
            FImpl->Load(std::move(stream), *kept->Doc, part, [] {});
            try {
                XLSXReadPackage::KeepSheetParts(*FImpl->Kept, c);
            } catch (const Exception& e) {
                throw Exception(QStringLiteral("Can not keep the parts of \"%1\" of \"%2\": %3")
                                    .arg(part, FImpl->DisplayName, e.Message()));
            }
        } catch (...) {
            c.CloseSheet();
            throw;
        }
        c.CloseSheet();
    } else {
        FImpl->Load(c.GetPartStream(item), *kept->Doc, part, [] {});
    }
    const TSmlPart want = chart ? TSmlPart::Chartsheet : TSmlPart::Dialogsheet;
    // The relationship's type and the part's content can disagree, so the root element actually
    // read is compared with the kind expected.
    if (kept->Doc->Root()->Read != want)
        throw Exception(
            QStringLiteral("The part \"%1\" of \"%2\" holds no %3")
                .arg(part, FImpl->DisplayName, chart ? QStringLiteral("chart sheet") : QStringLiteral("dialog sheet")));
    try {
        kept->Rels =
            FImpl->Kept->Keep(c, *item, [](const QString& type) { return !XLSXReadPackage::WrittenFromModel(type); });
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not keep the parts of \"%1\" of \"%2\": %3")
                            .arg(part, FImpl->DisplayName, e.Message()));
    }
    FImpl->WarnFromContainer(warned);
    return kept;
}
