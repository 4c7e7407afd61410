/*
 * Declares the object tree for relationships markup and the document that owns it. The document
 * holds a root and a reader bound to that root; the root holds either a Relationships list or a
 * single Relationship met as the document element. Callers load from a stream, work on the list
 * through GetRelationships, and save the tree again.
 */
#pragma once
#include <QIODevice>

#include "spreadsheet/package/xpgPBase.h"
#include "spreadsheet/package/xpgPWriteXML.h"

// The relationships parts of a package (_rels/<name>.rels).
namespace xpgParseOPC {

// The extern gives the constant external linkage; a const at namespace scope would otherwise be
// private to its source file.
extern const QString RelsNamespace;

// sttmUnset lies apart from both real modes, so a missing attribute can be told from an explicit
// Internal.
enum TST_TargetMode : uint8_t { sttmExternal = 0, sttmInternal = 1, sttmUnset = 255 };

class TCT_Relationship : public TXPGBase {
    QUORLANE_CLASS(TCT_Relationship)
public:
    explicit TCT_Relationship(TXPGDocBase* owner) : TXPGBase(owner, 0, 4) {}
    int CountAssigned() override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void WriteAttributes(TXpgWriteXML& writer) override;
    void Clear() override;
    bool TargetModeSet() const { return TargetMode != sttmUnset; }

    uint8_t TargetMode = sttmUnset;
    QString Target;
    QString Type;
    QString Id;
    QString Content;
};

using TCT_RelationshipXpgList = TXPGBaseObjectList<TCT_Relationship>;

class TCT_Relationships : public TXPGBase {
    QUORLANE_CLASS(TCT_Relationships)
public:
    explicit TCT_Relationships(TXPGDocBase* owner) : TXPGBase(owner, 1, 0), Relationship(owner) {}
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;
    TCT_RelationshipXpgList Relationship;
};

class T__ROOT__ : public TXPGBase {
    QUORLANE_CLASS(T__ROOT__)
public:
    explicit T__ROOT__(TXPGDocBase* owner) : TXPGBase(owner, 2, 0), Relationships(owner), Relationship(owner) {}
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void Write(TXpgWriteXML& writer);
    void Clear() override;
    TXPGRootAttributes RootAttributes;
    TCT_Relationships Relationships;
    TCT_Relationship Relationship;
};

class TXPGDocOPC : public TXPGDocBase {
    QUORLANE_CLASS(TXPGDocOPC)
public:
    // Root must stay declared before Reader: members are built in that order, and the reader is
    // given a reference to the root.
    TXPGDocOPC() : Root(this), Reader(Errors, Root) {}
    void LoadFromStream(QIODevice& stream) { Reader.LoadFromStream(stream); }
    void SaveToStream(QIODevice& stream);
    TCT_Relationships& GetRelationships() { return Root.Relationships; }
    T__ROOT__ Root;
    TXPGReader Reader;
};

}  // namespace xpgParseOPC
