/*
 * Declares the object tree for the content-types part and the document class that owns it. The
 * document holds a root, the root holds the types object, and that holds one list of defaults and
 * one of overrides. Callers load or save through the document and reach the lists with GetTypes.
 */
#pragma once
#include <QIODevice>

#include "spreadsheet/package/xpgPBase.h"
#include "spreadsheet/package/xpgPWriteXML.h"

// The content-types part of a package ("[Content_Types].xml").
namespace xpgParseContentType {

extern const QString ContentTypesNamespace;

class TCT_Default : public TXPGBase {
    QUORLANE_CLASS(TCT_Default)
public:
    explicit TCT_Default(TXPGDocBase* owner) : TXPGBase(owner, 0, 2) {}
    // Each negated isEmpty adds 0 or 1, so Extension "xml" with an empty ContentType counts 1
    // attribute, and both empty count 0.
    int CountAssigned() override { return SetCounts(!Extension.isEmpty() + !ContentType.isEmpty(), 0, 0); }
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void WriteAttributes(TXpgWriteXML& writer) override;
    void Clear() override {
        TXPGBase::Clear();
        Extension.clear();
        ContentType.clear();
    }
    QString Extension;
    QString ContentType;
};

class TCT_Override : public TXPGBase {
    QUORLANE_CLASS(TCT_Override)
public:
    explicit TCT_Override(TXPGDocBase* owner) : TXPGBase(owner, 0, 2) {}
    int CountAssigned() override { return SetCounts(!ContentType.isEmpty() + !PartName.isEmpty(), 0, 0); }
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void WriteAttributes(TXpgWriteXML& writer) override;
    void Clear() override {
        TXPGBase::Clear();
        ContentType.clear();
        PartName.clear();
    }
    QString ContentType;
    QString PartName;
};

using TCT_DefaultXpgList = TXPGBaseObjectList<TCT_Default>;
using TCT_OverrideXpgList = TXPGBaseObjectList<TCT_Override>;

class TCT_Types : public TXPGBase {
    QUORLANE_CLASS(TCT_Types)
public:
    explicit TCT_Types(TXPGDocBase* owner) : TXPGBase(owner, 2, 0), Default(owner), Override(owner) {}
    // Only the two lists are counted, so a types object with no entries counts 0 and the root
    // writes no Types tag for it.
    int CountAssigned() override { return SetCounts(0, Default.CountAssigned() + Override.CountAssigned(), 0); }
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override {
        TXPGBase::Clear();
        Default.Clear();
        Override.Clear();
    }
    TCT_DefaultXpgList Default;
    TCT_OverrideXpgList Override;
};

// Besides Types, a lone Default or Override is accepted as the top element, and each has its own
// member here.
class T__ROOT__ : public TXPGBase {
    QUORLANE_CLASS(T__ROOT__)
public:
    explicit T__ROOT__(TXPGDocBase* owner) : TXPGBase(owner, 3, 0), Types(owner), Default(owner), Override(owner) {}
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void Write(TXpgWriteXML& writer);
    void Clear() override;
    TXPGRootAttributes RootAttributes;
    TCT_Types Types;
    TCT_Default Default;
    TCT_Override Override;
};

class TXPGDocContentType : public TXPGDocBase {
    QUORLANE_CLASS(TXPGDocContentType)
public:
    TXPGDocContentType() : Root(this), Reader(Errors, Root) {}
    void LoadFromStream(QIODevice& stream) { Reader.LoadFromStream(stream); }
    void SaveToStream(QIODevice& stream);
    TCT_Types& GetTypes() { return Root.Types; }
    // Reader is constructed from Root, and members are built in declaration order, so Root must
    // stay above Reader.
    T__ROOT__ Root;
    TXPGReader Reader;
};

}  // namespace xpgParseContentType
