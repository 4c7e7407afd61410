#include "spreadsheet/package/Xc12FileData5.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "common/src/base/UException.h"
#include "spreadsheet/package/XLSPackageZip5.h"
#include "spreadsheet/package/xpgPUtils.h"

const QString TXc12FileData::CorePropertiesTemplate = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
    "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
    "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2000-01-01T12:00:00Z</dcterms:created>"
    "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2000-01-01T12:00:00Z</dcterms:modified>"
    "</cp:coreProperties>");

namespace {
const QString kDcTerms = QStringLiteral("http://purl.org/dc/terms/");
}  // namespace

TXLSSavedFileData* TXLSSavedFileDataList::Add(const QString& type, const QString& target, const QString& contentType,
                                              std::unique_ptr<QByteArray> data) {
    auto d = std::make_unique<TXLSSavedFileData>();
    d->RelType = type;
    d->Target = target;
    d->ContentType = contentType;
    d->Data = std::move(data);
    FItems.push_back(std::move(d));
    return FItems.back().get();
}

TXLSSavedFileData* TXLSSavedFileDataList::FindByType(const QString& type) const {
    for (const auto& d : FItems)
        if (OPCTypes::SameType(d->RelType, type))
            return d.get();
    return nullptr;
}

TXLSPivotCacheDefinition* TXLSPivotCacheDefinitions::FindByCacheId(int64_t id) const {
    for (int i = 0; i < Count(); ++i)
        if (int64_t(GetItems(i)->CacheId) == id)
            return GetItems(i);
    return nullptr;
}

TXc12FileData::TXc12FileData() { SetDefaults(); }

void TXc12FileData::SetDefaults() {
    SetAppNamespaces();
    static const TXpgFixedDOM core(CorePropertiesTemplate);
    XpgCopyDOM(core.Dom, CoreProperties);
}

void TXc12FileData::Clear() {
    AppProperties.Root.Clear();
    AppPropertiesRead.clear();
    CoreProperties.Clear();
    RootParts.Clear();
    WorkbookParts.Clear();
    UnreachedParts.Clear();
    FreeSheetEntries();
    SheetEntries.clear();
    Warnings.clear();
    ThemeKept = false;
    Container.Clear();
    SetDefaults();
}

void TXc12FileData::ReadPackage(QIODevice& stream) {
    Container.OpenRead(stream);
    ReadCoreProps();
    ReadAppProps();
}

// The source's extended properties (company, manager and the rest) go back as
// read; a save sets the application and the sheet names.
void TXc12FileData::ReadAppProps() {
    QByteArray bytes;
    try {
        std::unique_ptr<QIODevice> s = Container.OpenExtendedProperties();
        if (!s)
            return;
        bytes = s->readAll();
    } catch (const Exception& e) {
        Warnings.append(QStringLiteral("docProps/app.xml can not be read: %1").arg(e.Message()));
        return;
    }
    if (LoadAppProps(bytes))
        AppPropertiesRead = bytes;
}

// The properties of a read docProps/app.xml, declared in the namespaces the
// written elements are in; false, with a warning and the properties empty,
// when the part does not parse.
bool TXc12FileData::LoadAppProps(const QByteArray& bytes) {
    AppProperties.Root.Clear();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    bool read = true;
    try {
        AppProperties.LoadFromStream(buffer);
    } catch (const Exception& e) {
        Warnings.append(QStringLiteral("docProps/app.xml can not be read: %1").arg(e.Message()));
        AppProperties.Root.Clear();
        read = false;
    }
    SetAppNamespaces();
    return read;
}

void TXc12FileData::SetAppNamespaces() {
    AppProperties.Root.RootAttributes.Set(QStringLiteral("xmlns"), xpgParseDocPropsApp::PropertiesNamespace);
    AppProperties.Root.RootAttributes.Set(QStringLiteral("xmlns:vt"), xpgParseDocPropsApp::VTypesNamespace);
}

void TXc12FileData::ReadCoreProps() {
    std::unique_ptr<QIODevice> s;
    try {
        s = Container.OpenCoreProperties();
    } catch (const Exception& e) {
        Warnings.append(QStringLiteral("docProps/core.xml can not be read: %1").arg(e.Message()));
        return;
    }
    if (!s)
        return;
    QByteArray bytes = s->readAll();
    s.reset();
    TXpgSimpleDOM dom;
    try {
        dom.LoadFromBytes(bytes);
    } catch (const Exception& e) {
        Warnings.append(QStringLiteral("docProps/core.xml can not be read: %1").arg(e.Message()));
        return;
    }
    if (!dom.IsEmpty())
        XpgCopyDOM(dom, CoreProperties);
}

void TXc12FileData::FreeSheetEntries() {
    for (auto& e : SheetEntries)
        e.second.reset();
}

void TXc12FileData::AddSheetId(const QString& relationshipId) { SheetEntries.emplace_back(relationshipId, nullptr); }

TXLSSavedFileDataSheet* TXc12FileData::GetSheetEntry(const QString& relationshipId) {
    for (auto& e : SheetEntries)
        if (e.first == relationshipId) {
            if (!e.second)
                e.second = std::make_unique<TXLSSavedFileDataSheet>();
            return e.second.get();
        }
    throw Exception(QStringLiteral("Unknown OPC sheet id \"%1\"").arg(relationshipId));
}

namespace {

void CopyList(const TXLSSavedFileDataList& from, TXLSSavedFileDataList& to) {
    to.Clear();
    for (int i = 0; i < from.Count(); ++i) {
        const TXLSSavedFileData* d = from.GetItems(i);
        to.Add(d->RelType, d->Target, d->ContentType, d->Data ? std::make_unique<QByteArray>(*d->Data) : nullptr);
    }
}

}  // namespace

void TXc12FileData::AssignRetained(const TXc12FileData& from) {
    CopyList(from.RootParts, RootParts);
    CopyList(from.WorkbookParts, WorkbookParts);
    CopyList(from.UnreachedParts, UnreachedParts);
    FreeSheetEntries();
    SheetEntries.clear();
    for (const auto& [id, holder] : from.SheetEntries) {
        AddSheetId(id);
        if (!holder)
            continue;
        auto copy = std::make_unique<TXLSSavedFileDataSheet>();
        CopyList(holder->Parts, copy->Parts);
        CopyList(holder->Tables, copy->Tables);
        SheetEntries.back().second = std::move(copy);
    }
    XpgCopyDOM(from.CoreProperties, CoreProperties);
    if (!from.AppPropertiesRead.isEmpty() && LoadAppProps(from.AppPropertiesRead))
        AppPropertiesRead = from.AppPropertiesRead;
}

namespace {

bool IsSheetType(const QString& type) {
    for (const char* kind : {"worksheet", "chartsheet", "dialogsheet", "xlMacrosheet", "xlIntlMacrosheet"})
        if (OPCTypes::SameType(type, OPCTypes::Office(kind)))
            return true;
    return false;
}

}  // namespace

void TXc12FileData::CollectSavedParts() {
    TOPCItemList list;
    const int containerWarnings = Container.Warnings.size();
    Container.CollectUnreadParts(list);
    Warnings.append(Container.Warnings.mid(containerWarnings));
    const QString worksheet = OPCTypes::Office("worksheet");
    const QString workbook = OPCTypes::Office("officeDocument");
    const QString table = OPCTypes::Office("table");
    auto isEntry = [this](const QString& id) {
        return std::any_of(SheetEntries.begin(), SheetEntries.end(), [&](const auto& e) { return e.first == id; });
    };
    for (TOPCItem* part : list) {
        if (part->IsExternal())
            continue;
        if (part->FileName == QLatin1String("calcChain.xml") || part->FileName == QLatin1String("app.xml") ||
            part->FileName.startsWith(QLatin1String("printerSettings")))
            continue;
        if (!part->Data) {
            Warnings.append(
                QStringLiteral("Part \"%1\" has no content and is not written back").arg(part->GetPartName()));
            continue;
        }
        const TOPCItem* parent = part->Parent;
        // A sheet the workbook does not list (or one no reader takes) is not
        // written back: the workbook written lists its own sheets only.
        if (IsSheetType(part->RelType) && !isEntry(part->GetId())) {
            Warnings.append(QStringLiteral("Unknown OPC sheet id \"%1\": the sheet \"%2\" is not listed by the "
                                           "workbook or not read and is dropped")
                                .arg(part->GetId(), part->GetPartName()));
            continue;
        }
        if (parent && OPCTypes::SameType(parent->RelType, worksheet)) {
            TXLSSavedFileDataSheet* sheet = nullptr;
            try {
                sheet = GetSheetEntry(parent->GetId());
            } catch (const Exception& e) {
                Warnings.append(QStringLiteral("%1: the part \"%2\" belongs to a sheet the workbook does not list "
                                               "and is dropped")
                                    .arg(e.Message(), part->GetPartName()));
                continue;
            }
            (OPCTypes::SameType(part->RelType, table) ? sheet->Tables : sheet->Parts)
                .Add(part->RelType, part->GetTarget(), part->ContentType, std::move(part->Data));
        } else if (parent && OPCTypes::SameType(parent->RelType, workbook)) {
            WorkbookParts.Add(part->RelType, part->GetTarget(), part->ContentType, std::move(part->Data));
        } else {
            // Under the package root, or below a part of another kind: kept at its own part name.
            const QString target =
                parent && parent->Parent ? QLatin1Char('/') + part->GetPartName() : part->GetTarget();
            RootParts.Add(part->RelType, target, part->ContentType, std::move(part->Data));
        }
    }
    CollectUnreachedParts();
}

namespace {

// The part a relationships part belongs to ("xl/_rels/workbook.xml.rels" gives
// "xl/workbook.xml", "_rels/.rels" the empty package root); a null string for
// any other name.
QString RelsSourceOf(const QString& entry) {
    static const QRegularExpression rels(QStringLiteral("^(.*/)?_rels/([^/]*)\\.rels$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = rels.match(entry);
    return m.hasMatch() ? m.captured(1) + m.captured(2) : QString();
}

}  // namespace

void TXc12FileData::CollectUnreachedParts() {
    TXLSZipArchiveIntf* zip = Container.Archive();
    if (!zip)
        return;
    const int count = zip->GetCount();
    std::vector<bool> reached(size_t(count), false);
    auto reach = [&](const QString& partName) {
        const int i = Container.EntryIndexOf(partName);
        if (i >= 0 && i < count)
            reached[size_t(i)] = true;
    };
    reach(QStringLiteral("[Content_Types].xml"));
    std::vector<const TOPCItem*> walk{Container.Root()};
    while (!walk.empty()) {
        const TOPCItem* item = walk.back();
        walk.pop_back();
        reach(item->GetPartName());
        reach(item->GetRelsPartName());
        for (const auto& child : item->Children())
            if (!child.second->IsExternal())
                walk.push_back(child.second.get());
    }
    for (int i = 0; i < count; ++i) {
        if (reached[size_t(i)])
            continue;
        const QString name = zip->EntryName(i);
        // A folder entry holds nothing.
        if (name.isEmpty() || name.endsWith(QLatin1Char('/')))
            continue;
        if (zip->IndexOf(name) != i) {
            Warnings.append(
                QStringLiteral("The entry \"%1\" is in the archive twice: the second is not written back").arg(name));
            continue;
        }
        // The writer makes no calculation chain; the application rebuilds it.
        if (name.compare(QLatin1String("xl/calcChain.xml"), Qt::CaseInsensitive) == 0)
            continue;
        if (RelsSourceOf(name).isNull() && TXLSKeptParts::MadeByWriter(name)) {
            Warnings.append(QStringLiteral("The part \"%1\" is named by no relationship and has the name of a part "
                                           "the writer makes: it is not written back")
                                .arg(name));
            continue;
        }
        std::unique_ptr<QByteArray> data;
        try {
            data = std::make_unique<QByteArray>(zip->ReadEntry(name));
        } catch (const Exception& e) {
            Warnings.append(
                QStringLiteral("Part \"%1\" can not be read and is not written back: %2").arg(name, e.Message()));
            continue;
        }
        UnreachedParts.Add(QString(), name, Container.ContentTypes().ContentTypeOf(name), std::move(data));
    }
}

void TXc12FileData::WritePackage(QIODevice& stream) {
    Container.Clear();
    Container.OpenWrite(stream);
    WriteCoreProps();
}

void TXc12FileData::WriteCoreProps() { Container.WriteCoreProps(CoreProperties.SaveToBytes()); }

void TXc12FileData::WriteList(TXLSSavedFileDataList& list, TOPCItem* parent) {
    for (int i = 0; i < list.Count(); ++i) {
        TXLSSavedFileData* d = list.GetItems(i);
        if (!d->Data)
            continue;
        TOPCItem* item = Container.AddPart(parent, d->RelType, d->Target, d->ContentType);
        if (item->GetPartName().isEmpty()) {
            Warnings.append(QStringLiteral("Kept part with target \"%1\" can not be placed: dropped").arg(d->Target));
            continue;
        }
        if (Container.Archive()->IndexOf(item->GetPartName()) >= 0) {
            Container.CloseItem(item);
            continue;
        }
        Container.WriteItem(item, *d->Data);
        Container.CloseItem(item);
    }
}

void TXc12FileData::WriteSavedParts(int sheetIndex, TOPCItem* sheetPart) {
    if (sheetIndex < 0 || sheetIndex >= int(SheetEntries.size()))
        return;
    TXLSSavedFileDataSheet* sheet = SheetEntries[size_t(sheetIndex)].second.get();
    if (!sheet)
        return;
    WriteList(sheet->Parts, sheetPart);
    WriteList(sheet->Tables, sheetPart);
}

void TXc12FileData::WriteDefaultTheme() { Container.AddTheme(Xc12DefaultThemeXml(), 1); }

void TXc12FileData::WriteRetainedParts() {
    WriteList(RootParts, Container.Root());
    if (Container.Workbook)
        WriteList(WorkbookParts, Container.Workbook);
}

void TXc12FileData::WriteUnreachedParts(bool macros) {
    TXLSZipArchiveIntf* zip = Container.Archive();
    QSet<QString> written;  // names in lower case
    // Parts first, so that a relationships part follows the part it belongs to.
    for (const bool rels : {false, true})
        for (int i = 0; i < UnreachedParts.Count(); ++i) {
            const TXLSSavedFileData& d = *UnreachedParts.GetItems(i);
            const QString source = RelsSourceOf(d.Target);
            if (!d.Data || source.isNull() == rels)
                continue;
            if (rels && !written.contains(source.toLower())) {
                Warnings.append(QStringLiteral("The relationships part \"%1\" belongs to no part written back and is "
                                               "dropped")
                                    .arg(d.Target));
                continue;
            }
            if (!macros && d.ContentType.contains(QLatin1String("vbaProject"), Qt::CaseInsensitive)) {
                Warnings.append(QStringLiteral("The macro part \"%1\" is not written into a workbook without macros")
                                    .arg(d.Target));
                continue;
            }
            if (zip->IndexOf(d.Target) >= 0) {
                Warnings.append(QStringLiteral("The part \"%1\" named by no relationship clashes with a written part "
                                               "and is dropped")
                                    .arg(d.Target));
                continue;
            }
            zip->AddEntry(d.Target, *d.Data);
            written.insert(d.Target.toLower());
            if (!rels && !d.ContentType.isEmpty())
                Container.ContentTypes().AddOverride(d.Target, d.ContentType);
        }
}

void TXc12FileData::FinishWrite(bool macros) {
    if (!ThemeKept && !WorkbookParts.FindByType(OPCTypes::Office("theme")) && Container.Workbook &&
        Container.Archive()->IndexOf(QStringLiteral("xl/theme/theme1.xml")) < 0)
        WriteDefaultTheme();
    WriteRetainedParts();
    WriteUnreachedParts(macros);
    Container.Close();
}

void TXc12FileData::StampCoreTimes(const QDateTime& nowUtc) {
    TXpgDOMNode* root = CoreProperties.Root()->GetCount() > 0 ? CoreProperties.Root()->GetItems(0) : nullptr;
    if (!root)
        return;
    // The prefix bound to the DCMI terms namespace on the document element.
    QString prefix;
    for (int i = 0; i < root->Attributes.Count(); ++i) {
        const TXpgDOMAttribute* a = root->Attributes.GetItems(i);
        if (a->Value == kDcTerms && a->Name.startsWith(QLatin1String("xmlns:")))
            prefix = a->Name.mid(6);
    }
    if (prefix.isEmpty())
        return;
    const QString stamp = nowUtc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    auto node = [&](const char* local) { return root->FindPath(prefix + QLatin1Char(':') + QLatin1String(local)); };
    if (TXpgDOMNode* m = node("modified"))
        m->Text = stamp;
    TXpgDOMNode* c = node("created");
    if (c) {
        double v = 0;
        if (!TryXmlStrToDateTime(c->Text, v) || v <= XmlEncodeDateTime(2000, 12, 31, 23, 59, 59))
            c->Text = stamp;
    }
}
