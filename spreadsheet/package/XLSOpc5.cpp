#include "spreadsheet/package/XLSOpc5.h"

#include <QBuffer>
#include <QUrl>
#include <QVarLengthArray>
#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "common/src/base/UException.h"
#include "spreadsheet/package/xpgParseContentType.h"
#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/package/xpgParseOPC.h"

namespace OPCTypes {

const QString RelsNamespace = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString ContentTypesNamespace = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString CoreProperties =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties");
const QString ExtendedProperties =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties");

namespace {
const QString kTransitional = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString kStrict = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships/");
QString Normal(const QString& t) {
    if (t.startsWith(kStrict))
        return kTransitional + t.mid(kStrict.size());
    return t;
}
}  // namespace

// Made once per thread and segment: readers ask for the same few types part after part.
QString Office(const char* lastSegment) {
    thread_local std::map<std::string, QString, std::less<>> made;
    const std::string_view segment(lastSegment);
    auto it = made.find(segment);
    if (it == made.end()) {
        if (made.size() >= 256)
            made.clear();
        it = made.emplace(std::string(segment), kTransitional + QString::fromLatin1(lastSegment)).first;
    }
    return it->second;
}

bool SameType(const QString& a, const QString& b) { return a == b || Normal(a) == Normal(b); }

}  // namespace OPCTypes

namespace {

// Resolves path onto the folder in out (segments joined by '/', none empty,
// "." or ".."): empty and "." steps are dropped and ".." goes up one; false
// when it climbs out of the package.
bool OPCResolvePath(QString& out, QStringView path) {
    for (QStringView seg : path.tokenize(u'/')) {
        if (seg.isEmpty() || seg == u".")
            continue;
        if (seg == u"..") {
            if (out.isEmpty())
                return false;
            out.truncate(std::max<qsizetype>(out.lastIndexOf(u'/'), 0));
            continue;
        }
        if (!out.isEmpty())
            out += u'/';
        out += seg;
    }
    return true;
}

// The part name of item given its parent's in out: the target taken from the
// parent's folder (from the package root when it begins with '/'); empty for
// an external target or one that climbs out of the package.
void ResolveChild(QString& out, const TOPCItem& item) {
    const QString& target = item.GetTarget();
    if (item.IsExternal() || target.startsWith(u'/'))
        out.truncate(0);
    else
        out.truncate(std::max<qsizetype>(out.lastIndexOf(u'/'), 0));
    if (!item.IsExternal() && !OPCResolvePath(out, target))
        out.truncate(0);
}

}  // namespace

// ---------------------------------------------------------------- parts

TOPCItem::TOPCItem(TOPCContainer* owner, TOPCItem* parent) : Owner(owner), Parent(parent) {
    Index = parent ? parent->Count() : -1;
}

TOPCItem::~TOPCItem() = default;

TOPCItem* TOPCItem::GetItems(int i) const {
    if (i < 0 || i >= Count())
        throw Exception(QStringLiteral("Index out of range"));
    return FChildren[size_t(i)].second.get();
}

QString TOPCItem::GetId() const {
    if (!Parent || Index < 0 || Index >= Parent->Count())
        return QString();
    return Parent->FChildren[size_t(Index)].first;
}

void TOPCItem::SetTarget(const QString& target) {
    FTarget = target;
    if (TargetMode == 0) {
        Folder.clear();
        FileName = target;
        return;
    }
    // 1-based: the folder is the text before the last '/', the file name the rest.
    const int p = XmlCharLastPos(QLatin1Char('/'), target);
    Folder = p < 0 ? QString() : target.left(p - 1);
    FileName = p < 0 ? target : target.mid(p);
}

const QString& TOPCItem::GetTarget() const { return FTarget; }

// Resolved from the top down into one string: the items up to the root, or
// up to the first whose target begins at the package root.
QString TOPCItem::GetPartName() const {
    QVarLengthArray<const TOPCItem*, 16> chain;
    qsizetype length = 0;
    for (const TOPCItem* item = this; item->Parent; item = item->Parent) {
        chain.append(item);
        length += item->FTarget.size() + 1;
        if (item->FTarget.startsWith(u'/'))
            break;
    }
    QString out;
    if (chain.isEmpty())
        return out;
    out.reserve(length);
    for (qsizetype k = chain.size() - 1; k >= 0; --k)
        ResolveChild(out, *chain[k]);
    return out;
}

QString TOPCItem::GetFolder() const {
    QString name = GetPartName();
    const qsizetype p = name.lastIndexOf(u'/');
    if (p < 0)
        return QString();
    name.truncate(p);
    return name;
}

QString TOPCItem::GetRelsPartName() const {
    const QString name = GetPartName();
    const qsizetype p = name.lastIndexOf(u'/');
    const QStringView folder = p < 0 ? QStringView() : QStringView(name).left(p);
    const QStringView file = p < 0 ? QStringView(name) : QStringView(name).mid(p + 1);
    QString rels;
    rels.reserve(name.size() + 12);
    if (!folder.isEmpty()) {
        rels += folder;
        rels += u'/';
    }
    rels += u"_rels/";
    rels += file;
    rels += u".rels";
    return rels;
}

// The first free id from the count on: kept relationships hold the ids they were read with.
QString TOPCItem::NewId() const {
    for (int n = Count() + 1;; ++n) {
        QString id = QStringLiteral("rId%1").arg(n);
        if (!FindById(id))
            return id;
    }
}

TOPCItem* TOPCItem::FindById(const QString& id) const {
    for (const auto& c : FChildren)
        if (c.first.compare(id, Qt::CaseInsensitive) == 0)
            return c.second.get();
    return nullptr;
}

TOPCItem* TOPCItem::FindByTarget(const QString& target) const {
    for (const auto& c : FChildren)
        if (c.second->GetTarget() == target)
            return c.second.get();
    return nullptr;
}

bool TOPCItem::FindChildrenOfType(const QString& type, TOPCItemList& list, bool clear) const {
    if (clear)
        list.clear();
    for (const auto& c : FChildren)
        if (OPCTypes::SameType(c.second->RelType, type))
            list.push_back(c.second.get());
    return !list.empty();
}

TOPCItem* TOPCItem::FindSingleChildOfType(const QString& type) const {
    TOPCItemList list;
    FindChildrenOfType(type, list, true);
    if (list.size() > 1)
        throw Exception(QStringLiteral("OPC: only one item of type %1 excpected").arg(type));
    return list.empty() ? nullptr : list.front();
}

QString TOPCItem::GetChildTargetById(const QString& id) const {
    const TOPCItem* c = FindById(id);
    return c ? c->GetTarget() : QString();
}

TOPCItem* TOPCItem::AddChild(const QString& type, const QString& target) {
    if (TOPCItem* found = FindByTarget(target))
        return found;
    const QString id = NewId();
    auto item = std::make_unique<TOPCItem>(Owner, this);
    item->RelType = type;
    item->SetTarget(target);
    item->State = 2;
    FChildren.emplace_back(id, std::move(item));
    return FChildren.back().second.get();
}

TOPCItem* TOPCItem::AddExternalChild(const QString& type, const QString& target) {
    const QString id = NewId();
    auto item = std::make_unique<TOPCItem>(Owner, this);
    item->TargetMode = 0;
    item->RelType = type;
    item->SetTarget(target);
    item->State = 2;
    FChildren.emplace_back(id, std::move(item));
    return FChildren.back().second.get();
}

TOPCItem* TOPCItem::AddChildAs(const QString& id, const QString& type, const QString& target, bool external) {
    auto item = std::make_unique<TOPCItem>(Owner, this);
    if (external)
        item->TargetMode = 0;
    item->RelType = type;
    item->SetTarget(target);
    item->State = 2;
    FChildren.emplace_back(id.isEmpty() || FindById(id) ? NewId() : id, std::move(item));
    return FChildren.back().second.get();
}

void TOPCItem::MarkReadRecursive() {
    ReadMark = true;
    for (auto& c : FChildren)
        c.second->MarkReadRecursive();
}

void TOPCItem::ClearChildren() {
    Data.reset();
    FChildren.clear();
}

void TOPCItem::ReadRels(int depth, QStringList& path) {
    if (IsExternal())
        return;
    const QString name = GetRelsPartName();
    const QString entry = Owner->EntryName(name);
    if (entry.isEmpty())
        return;
    const QString partName = GetPartName();
    if (path.contains(partName)) {
        Owner->Warn(QStringLiteral("Relationship cycle at part \"%1\": its relationships are not followed again")
                        .arg(partName));
        return;
    }
    if (depth > Owner->MaxRelsDepth) {
        Owner->Warn(QStringLiteral("Relationships nested deeper than %1 parts at \"%2\": not followed")
                        .arg(Owner->MaxRelsDepth)
                        .arg(partName));
        return;
    }
    // Archive faults end the read; a malformed relationships part is a warning.
    auto stream = Owner->Archive()->OpenEntry(entry);
    QByteArray bytes = stream->readAll();
    stream.reset();
    xpgParseOPC::TXPGDocOPC doc;
    try {
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        doc.LoadFromStream(b);
    } catch (const Exception& e) {
        Owner->Warn(QStringLiteral("Relationships part \"%1\" can not be read: %2").arg(name, e.Message()));
        return;
    }
    path.append(partName);
    auto& list = doc.GetRelationships().Relationship;
    for (int i = 0; i < list.Count(); ++i)
        AddFromRelationship(*list.GetItems(i), depth, path);
    path.removeLast();
}

void TOPCItem::AddFromRelationship(const xpgParseOPC::TCT_Relationship& r, int depth, QStringList& path) {
    if (++Owner->PartCount > Owner->MaxParts)
        throw Exception(QStringLiteral("Package has more than %1 relationships").arg(Owner->MaxParts));
    auto item = std::make_unique<TOPCItem>(Owner, this);
    item->TargetMode = r.TargetMode == xpgParseOPC::sttmExternal ? 0 : 1;
    item->RelType = r.Type;
    item->SetTarget(r.Target);
    if (!item->IsExternal()) {
        if (r.Target.isEmpty() || item->GetPartName().isEmpty()) {
            Owner->Warn(QStringLiteral("Relationship \"%1\" of \"%2\" points outside the package (\"%3\"): dropped")
                            .arg(r.Id, GetPartName().isEmpty() ? QStringLiteral("/") : GetPartName(), r.Target));
            return;
        }
    }
    item->Index = Count();
    FChildren.emplace_back(r.Id, std::move(item));
    FChildren.back().second->ReadRels(depth + 1, path);
}

void TOPCItem::WriteRels() {
    if (FChildren.empty() || IsExternal())
        return;
    xpgParseOPC::TXPGDocOPC doc;
    if (!Owner->RelsNamespace.isEmpty())
        doc.Root.RootAttributes.Add(QStringLiteral("xmlns"), Owner->RelsNamespace);
    for (const auto& c : FChildren) {
        auto* r = doc.GetRelationships().Relationship.Add();
        r->Id = c.first;
        r->Type = c.second->RelType;
        if (c.second->TargetMode != 1)
            r->TargetMode = xpgParseOPC::sttmExternal;
        r->Target = c.second->GetTarget();
    }
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    doc.SaveToStream(b);
    Owner->Archive()->AddEntry(GetRelsPartName(), out);
    for (const auto& c : FChildren)
        c.second->WriteRels();
}

// ---------------------------------------------------------------- content types

void TOPC_ContentTypes::AddDefault(const QString& extension, const QString& contentType) {
    if (FindDefault(extension) < 0)
        FEntries.push_back({true, extension, contentType});
}

void TOPC_ContentTypes::AddOverride(const QString& partName, const QString& contentType) {
    const QString name = partName.startsWith(QLatin1Char('/')) ? partName : QLatin1Char('/') + partName;
    if (FindOverride(name) < 0)
        FEntries.push_back({false, name, contentType});
}

int TOPC_ContentTypes::FindDefault(const QString& extension) const {
    for (int i = 0; i < Count(); ++i)
        if (FEntries[size_t(i)].IsDefault && FEntries[size_t(i)].Key == extension)
            return i;
    return -1;
}

int TOPC_ContentTypes::FindOverride(const QString& partName) const {
    for (int i = 0; i < Count(); ++i)
        if (!FEntries[size_t(i)].IsDefault && FEntries[size_t(i)].Key == partName)
            return i;
    return -1;
}

QString TOPC_ContentTypes::ContentTypeOf(const QString& partNameIn) const {
    const QString partName = partNameIn.startsWith(QLatin1Char('/')) ? partNameIn : QLatin1Char('/') + partNameIn;
    int i = FindOverride(partName);
    if (i < 0) {
        // Part names compare without case in a package.
        for (int k = 0; k < Count(); ++k)
            if (!FEntries[size_t(k)].IsDefault && FEntries[size_t(k)].Key.compare(partName, Qt::CaseInsensitive) == 0)
                i = k;
    }
    if (i >= 0)
        return FEntries[size_t(i)].ContentType;
    const int dot = int(partName.lastIndexOf(QLatin1Char('.')));
    if (dot < 0 || dot < partName.lastIndexOf(QLatin1Char('/')))
        return QString();
    const QString ext = partName.mid(dot + 1);
    if (SourceDefaults.contains(ext.toLower()))
        return SourceDefaults.value(ext.toLower());
    for (const TEntry& e : FEntries)
        if (e.IsDefault && e.Key.compare(ext, Qt::CaseInsensitive) == 0)
            return e.ContentType;
    return QString();
}

void TOPC_ContentTypes::Reset() {
    SourceDefaults.clear();
    AddBuiltInDefaults();
}

void TOPC_ContentTypes::AddBuiltInDefaults() {
    FEntries.clear();
    AddDefault(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    AddDefault(QStringLiteral("xml"), QStringLiteral("application/xml"));
    if (XlsxDefaults) {
        AddDefault(QStringLiteral("vml"), QStringLiteral("application/vnd.openxmlformats-officedocument.vmlDrawing"));
        AddDefault(QStringLiteral("bin"),
                   QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings"));
        AddDefault(QStringLiteral("jpeg"), QStringLiteral("image/jpeg"));
        AddDefault(QStringLiteral("png"), QStringLiteral("image/png"));
    } else {
        AddDefault(QStringLiteral("jpeg"), QStringLiteral("image/jpeg"));
        AddDefault(QStringLiteral("png"), QStringLiteral("image/png"));
        AddDefault(QStringLiteral("bmp"), QStringLiteral("image/bmp"));
    }
    AddDefault(QStringLiteral("wmf"), QStringLiteral("image/x-wmf"));
    AddDefault(QStringLiteral("emf"), QStringLiteral("image/x-emf"));
}

// ---------------------------------------------------------------- container

TOPCContainer::TOPCContainer() : FRoot(std::make_unique<TOPCItem>(this, nullptr)) {
    FRoot->RelType = QStringLiteral("__ROOT__");
    FContentTypes.AddBuiltInDefaults();
}

TOPCContainer::~TOPCContainer() = default;

void TOPCContainer::Clear() {
    FRoot->ClearChildren();
    FContentTypes.Reset();
    Warnings.clear();
    PartCount = 0;
}

int TOPCContainer::EntryIndexOf(const QString& partName) const {
    if (!FArchive || partName.isEmpty())
        return -1;
    int i = FArchive->IndexOf(partName);
    if (i < 0 && partName.contains(QLatin1Char('%')))
        i = FArchive->IndexOf(QUrl::fromPercentEncoding(partName.toUtf8()));
    return i;
}

QString TOPCContainer::EntryName(const QString& partName) const {
    const int i = EntryIndexOf(partName);
    return i < 0 ? QString() : FArchive->EntryName(i);
}

std::unique_ptr<TXLSZipArchiveIntf> TOPCContainer::CreateArchive() const {
    if (UseSystemZip)
        return std::make_unique<TXLSZipArchiveIntfSystem>();
    auto zip = std::make_unique<TXLSZipArchiveIntfXLS>();
    zip->Archive().DisplayName = DisplayName;
    zip->Archive().Limits = ZipLimits;
    return zip;
}

void TOPCContainer::OpenRead(QIODevice& stream) {
    if (State != 0)
        throw Exception(QStringLiteral("OPC is allready open"));
    FArchive = CreateArchive();
    Clear();
    FArchive->OpenRead(stream);
    ReadContentTypes();
    QStringList path;
    FRoot->ReadRels(0, path);
    State = 1;
}

void TOPCContainer::OpenWrite(QIODevice& stream) {
    FArchive = CreateArchive();
    FArchive->OpenWrite(stream);
    State = 2;
}

void TOPCContainer::Close() {
    if (State == 2) {
        WriteContentTypes();
        FRoot->WriteRels();
        FArchive->Close();
    }
    State = 0;
}

std::unique_ptr<QIODevice> TOPCContainer::GetContentTypesStream() {
    const QString entry = EntryName(QStringLiteral("[Content_Types].xml"));
    if (entry.isEmpty())
        return nullptr;
    return FArchive->OpenEntry(entry);
}

void TOPCContainer::ReadContentTypes() {
    const std::unique_ptr<QIODevice> stream = GetContentTypesStream();
    if (!stream)
        throw Exception(QStringLiteral("Can not find file %1 in ZIP").arg(QStringLiteral("[Content_Types].xml")));
    xpgParseContentType::TXPGDocContentType doc;
    try {
        doc.LoadFromStream(*stream);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("[Content_Types].xml: %1").arg(e.Message()));
    }
    auto& types = doc.GetTypes();
    for (int i = 0; i < types.Default.Count(); ++i) {
        FContentTypes.AddDefault(types.Default.GetItems(i)->Extension, types.Default.GetItems(i)->ContentType);
        FContentTypes.SourceDefaults.insert(types.Default.GetItems(i)->Extension.toLower(),
                                            types.Default.GetItems(i)->ContentType);
    }
    for (int i = 0; i < types.Override.Count(); ++i)
        FContentTypes.AddOverride(types.Override.GetItems(i)->PartName, types.Override.GetItems(i)->ContentType);
}

void TOPCContainer::WriteContentTypes() {
    xpgParseContentType::TXPGDocContentType doc;
    doc.Root.RootAttributes.Add(QStringLiteral("xmlns"), OPCTypes::ContentTypesNamespace);
    for (int i = 0; i < FContentTypes.Count(); ++i) {
        const auto& e = FContentTypes.GetItems(i);
        if (e.IsDefault) {
            auto* d = doc.GetTypes().Default.Add();
            d->Extension = e.Key;
            d->ContentType = e.ContentType;
        } else {
            auto* o = doc.GetTypes().Override.Add();
            o->PartName = e.Key;
            o->ContentType = e.ContentType;
        }
    }
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    doc.SaveToStream(b);
    FArchive->AddEntry(QString(), QStringLiteral("[Content_Types].xml"), out);
}

TOPCItem* TOPCContainer::AddPart(TOPCItem* parent, const QString& type, const QString& target,
                                 const QString& contentType) {
    TOPCItem* item = parent->AddChild(type, target);
    item->State = 2;
    if (!contentType.isEmpty() && !item->GetPartName().isEmpty())
        FContentTypes.AddOverride(item->GetPartName(), contentType);
    return item;
}

TOPCItem* TOPCContainer::AddExternal(TOPCItem* parent, const QString& type, const QString& target) {
    TOPCItem* item = parent->AddExternalChild(type, target);
    item->State = 2;
    return item;
}

TOPCItem* TOPCContainer::OpenChildById(TOPCItem* parent, const QString& type, const QString& id) {
    if (!parent)
        return nullptr;
    TOPCItem* item = parent->FindById(id);
    if (!item)
        return nullptr;
    if (!OPCTypes::SameType(item->RelType, type))
        throw Exception(QStringLiteral("OPC Item is not of excpected type \"%1\"").arg(type));
    item->State = 1;
    return item;
}

TOPCItem* TOPCContainer::OpenChildOfType(TOPCItem* parent, const QString& type) {
    if (!parent)
        return nullptr;
    TOPCItem* item = parent->FindSingleChildOfType(type);
    if (item)
        item->State = 1;
    return item;
}

std::unique_ptr<QIODevice> TOPCContainer::GetPartStream(TOPCItem* part) {
    const QString name = part->GetPartName();
    const QString entry = EntryName(name);
    if (entry.isEmpty())
        throw Exception(QStringLiteral("Can not find file %1 in ZIP").arg(name));
    auto s = FArchive->OpenEntry(entry);
    if (MarkReads)
        part->MarkRead();
    return s;
}

QByteArray TOPCContainer::GetPartBytes(TOPCItem* part) { return GetPartStream(part)->readAll(); }

void TOPCContainer::CloseItem(TOPCItem* part) {
    if (!part || (part->State != 1 && part->State != 2))
        throw Exception(QStringLiteral("Close on not open OPC Item."));
    part->State = 0;
}

void TOPCContainer::WriteItem(TOPCItem* part, const QByteArray& data) {
    if (!part || part->State != 2 || part->IsExternal() || part->GetPartName().isEmpty())
        throw Exception(QStringLiteral("OPC Item is not opened for writing."));
    FArchive->AddEntry(part->GetPartName(), data);
}

QIODevice* TOPCContainer::CreateItemStream(TOPCItem* part) {
    if (!part || part->State != 2 || part->IsExternal() || part->GetPartName().isEmpty())
        throw Exception(QStringLiteral("OPC Item is not opened for writing."));
    QString folder, name;
    TXLSZipArchiveIntf::SplitEntryName(part->GetPartName(), folder, name);
    return FArchive->CreateEntry(folder, name);
}

void TOPCContainer::CloseItemStream(TOPCItem* part, QIODevice* stream) {
    Q_UNUSED(part);
    FArchive->CloseEntry(stream);
}

void TOPCContainer::WriteDocPropsApp(const QByteArray& data) {
    TOPCItem* item = FRoot->AddChild(OPCTypes::ExtendedProperties, QStringLiteral("docProps/app.xml"));
    FArchive->AddEntry(QStringLiteral("docProps"), QStringLiteral("app.xml"), data);
    FContentTypes.AddOverride(QStringLiteral("/docProps/app.xml"),
                              QStringLiteral("application/vnd.openxmlformats-officedocument.extended-properties+xml"));
    item->State = 2;
}

void TOPCContainer::WriteCoreProps(const QByteArray& data) {
    TOPCItem* item = FRoot->AddChild(OPCTypes::CoreProperties, QStringLiteral("docProps/core.xml"));
    FArchive->AddEntry(QStringLiteral("docProps"), QStringLiteral("core.xml"), data);
    FContentTypes.AddOverride(QStringLiteral("/docProps/core.xml"),
                              QStringLiteral("application/vnd.openxmlformats-package.core-properties+xml"));
    item->State = 2;
}

namespace {
void CollectPreOrder(TOPCItem* item, TOPCItemList& list) {
    if (!item->ReadMark && !item->FileName.isEmpty())
        list.push_back(item);
    for (int i = 0; i < item->Count(); ++i)
        CollectPreOrder(item->GetItems(i), list);
}
}  // namespace

void TOPCContainer::CollectUnreadParts(TOPCItemList& list) {
    TOPCItemList found;
    CollectPreOrder(FRoot.get(), found);
    for (TOPCItem* p : found) {
        if (!p->IsExternal())
            LoadPartData(p);
        list.push_back(p);
    }
}

bool TOPCContainer::LoadPartData(TOPCItem* part) {
    const QString name = part->GetPartName();
    const QString entry = EntryName(name);
    if (entry.isEmpty())
        return false;
    try {
        auto s = FArchive->OpenEntry(entry);
        part->Data = std::make_unique<QByteArray>(s->readAll());
    } catch (const Exception& e) {
        part->Data.reset();
        Warn(QStringLiteral("Part \"%1\" can not be read: %2").arg(name, e.Message()));
        return false;
    }
    part->ContentType = FContentTypes.ContentTypeOf(name);
    return true;
}
