#pragma once
#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "spreadsheet/package/XLSPackageZip5.h"

class TOPCContainer;
class TOPCItem;

namespace xpgParseOPC {
class TCT_Relationship;
}

// Relationship types and namespaces of the packages.
namespace OPCTypes {
extern const QString RelsNamespace;
extern const QString ContentTypesNamespace;
extern const QString CoreProperties;      // package relationship type of docProps/core.xml
extern const QString ExtendedProperties;  // officeDocument relationship type of docProps/app.xml
// The officeDocument relationship type named by its last segment ("worksheet", "styles", ...).
QString Office(const char* lastSegment);
// True when two relationship types name the same type (transitional and strict forms match).
bool SameType(const QString& a, const QString& b);
}  // namespace OPCTypes

using TOPCItemList = std::vector<TOPCItem*>;

// One part of the package tree, or one external target.
class TOPCItem : public TObject {
    QUORLANE_CLASS(TOPCItem)
public:
    TOPCItem(TOPCContainer* owner, TOPCItem* parent);
    ~TOPCItem() override;

    // The child parts by relationship id, in the order they were added.
    using TChildren = std::vector<std::pair<QString, std::unique_ptr<TOPCItem>>>;
    const TChildren& Children() const { return FChildren; }
    int Count() const { return int(FChildren.size()); }
    TOPCItem* GetItems(int i) const;
    QString GetId() const;
    QString GetIdOf(int i) const { return FChildren.at(size_t(i)).first; }
    void SetTarget(const QString& target);
    const QString& GetTarget() const;
    QString GetPartName() const;
    QString GetFolder() const;
    QString GetRelsPartName() const;
    QString NewId() const;
    TOPCItem* FindById(const QString& id) const;
    TOPCItem* FindByTarget(const QString& target) const;
    bool FindChildrenOfType(const QString& type, TOPCItemList& list, bool clear) const;
    TOPCItem* FindSingleChildOfType(const QString& type) const;
    QString GetChildTargetById(const QString& id) const;
    TOPCItem* AddChild(const QString& type, const QString& target);
    TOPCItem* AddExternalChild(const QString& type, const QString& target);
    // Adds a relationship under the given id, or under a new one when that is empty or taken.
    TOPCItem* AddChildAs(const QString& id, const QString& type, const QString& target, bool external);
    void MarkRead() { ReadMark = true; }
    void MarkReadRecursive();
    void ResetState() { State = 0; }
    void ClearChildren();
    void ReadRels(int depth, QStringList& path);
    void WriteRels();
    bool IsExternal() const { return TargetMode == 0; }

    TOPCContainer* Owner;
    TOPCItem* Parent;
    int Index = -1;
    uint8_t State = 0;  // 0 closed, 1 reading, 2 writing
    QString Folder;
    QString FileName;
    QString RelType;
    uint8_t TargetMode = 1;  // 1 Internal, 0 External
    bool ReadMark = false;
    std::unique_ptr<QByteArray> Data;
    QString ContentType;

private:
    void AddFromRelationship(const xpgParseOPC::TCT_Relationship& r, int depth, QStringList& path);
    TChildren FChildren;
    QString FTarget;
};

// Registry of content types: Defaults by extension and Overrides by part name.
class TOPC_ContentTypes {
public:
    struct TEntry {
        bool IsDefault;
        QString Key;  // extension without the dot, or part name beginning with '/'
        QString ContentType;
    };
    void AddDefault(const QString& extension, const QString& contentType);
    void AddOverride(const QString& partName, const QString& contentType);
    int FindDefault(const QString& extension) const;
    int FindOverride(const QString& partName) const;
    // The content type of a part name: its Override, else the Default of its extension.
    QString ContentTypeOf(const QString& partName) const;
    void Reset();
    void AddBuiltInDefaults();
    int Count() const { return int(FEntries.size()); }
    const TEntry& GetItems(int i) const { return FEntries.at(size_t(i)); }
    bool XlsxDefaults = false;
    // Defaults as the package last read declared them (extension in lower case),
    // so a kept part keeps its content type where a built-in Default differs.
    QHash<QString, QString> SourceDefaults;
private:
    std::vector<TEntry> FEntries;
};
// One content type of the registry; IsDefault tells a Default (by extension)
// from an Override (by part name).
using TOPC_ContentType = TOPC_ContentTypes::TEntry;
using TOPC_ContentTypeDefault = TOPC_ContentType;
using TOPC_ContentTypeOverride = TOPC_ContentType;

// An Open Packaging Conventions package: a tree of parts linked by
// relationships, the content-type registry and the archive beneath.
class TOPCContainer : public TObject {
    QUORLANE_CLASS(TOPCContainer)
public:
    TOPCContainer();
    ~TOPCContainer() override;

    virtual void OpenRead(QIODevice& stream);
    virtual void OpenWrite(QIODevice& stream);
    virtual void Close();
    void Clear();

    TOPCItem* Root() const { return FRoot.get(); }
    TOPC_ContentTypes& ContentTypes() { return FContentTypes; }
    // The archive of the package, through the archive interface; nullptr
    // before the first open.
    TXLSZipArchiveIntf* Archive() const { return FArchive.get(); }
    std::unique_ptr<QIODevice> GetContentTypesStream();
    TOPCItem* AddPart(TOPCItem* parent, const QString& type, const QString& target, const QString& contentType);
    TOPCItem* AddExternal(TOPCItem* parent, const QString& type, const QString& target);
    TOPCItem* OpenChildById(TOPCItem* parent, const QString& type, const QString& id);
    TOPCItem* OpenChildOfType(TOPCItem* parent, const QString& type);
    std::unique_ptr<QIODevice> GetPartStream(TOPCItem* part);
    QByteArray GetPartBytes(TOPCItem* part);
    void CloseItem(TOPCItem* part);
    void WriteItem(TOPCItem* part, const QByteArray& data);
    QIODevice* CreateItemStream(TOPCItem* part);
    void CloseItemStream(TOPCItem* part, QIODevice* stream);
    void WriteDocPropsApp(const QByteArray& data);
    void WriteCoreProps(const QByteArray& data);
    void CollectUnreadParts(TOPCItemList& list);
    bool LoadPartData(TOPCItem* part);
    // Archive entry of a part name: as written, else percent-decoded; -1 when absent.
    int EntryIndexOf(const QString& partName) const;
    // The name of that entry as the archive holds it; empty when absent.
    QString EntryName(const QString& partName) const;
    void Warn(const QString& text) { Warnings.append(text); }

    uint8_t State = 0;  // 0 closed, 1 reading, 2 writing
    bool MarkReads = false;
    QString RelsNamespace;
    QStringList Warnings;  // odd structure met while reading
    int MaxRelsDepth = 32;
    int MaxParts = 100000;
    int PartCount = 0;
    TXLSZipLimits ZipLimits;
    QString DisplayName;  // file name for messages
    // Opens the archive through TXLSZipArchiveIntfSystem instead of the
    // library's own; off unless a caller turns it on.
    bool UseSystemZip = false;

protected:
    void ReadContentTypes();
    void WriteContentTypes();
    // The archive of each open: the library's own, with ZipLimits and
    // DisplayName, or the system one when UseSystemZip is on.
    virtual std::unique_ptr<TXLSZipArchiveIntf> CreateArchive() const;
    std::unique_ptr<TXLSZipArchiveIntf> FArchive;

private:
    std::unique_ptr<TOPCItem> FRoot;
    TOPC_ContentTypes FContentTypes;
};
