#pragma once
#include <QIODevice>
#include <QString>
#include <memory>
#include <vector>

#include "spreadsheet/package/xpgPXML.h"

class TXpgDOMAttribute {
public:
    TXpgDOMAttribute(QString name, QString value) : Name(std::move(name)), Value(std::move(value)) {}
    QString Name;
    QString Value;
};

// The attributes of a node, in document order; repeated names are kept.
class TXpgDOMAttributes {
public:
    TXpgDOMAttribute* Add(const QString& name, const QString& value);
    TXpgDOMAttribute* AddInt(const QString& name, int value);
    void Assign(const TXpgDOMAttributes& other);
    void Clear() { FItems.clear(); }
    void Reserve(int n) { FItems.reserve(size_t(n)); }
    int Count() const { return int(FItems.size()); }
    TXpgDOMAttribute* GetItems(int i) const { return FItems.at(size_t(i)).get(); }
    TXpgDOMAttribute* Find(const QString& name) const;
    QString GetValue(const QString& name) const;
    int GetIntValue(const QString& name, int def) const;
    void SetIntValue(const QString& name, int64_t value);
    void SetValue(const QString& name, const QString& value);
private:
    std::vector<std::unique_ptr<TXpgDOMAttribute>> FItems;
};

// A named node with attributes, text and children.
class TXpgDOMNode : public TObject {
    QUORLANE_CLASS(TXpgDOMNode)
public:
    explicit TXpgDOMNode(TXpgDOMNode* parent = nullptr) : Parent(parent) {}
    virtual std::unique_ptr<TXpgDOMNode> CreateNode(TXpgDOMNode* parent) const {
        return std::make_unique<TXpgDOMNode>(parent);
    }
    TXpgDOMNode* AddChild(const QString& name);
    TXpgDOMNode* Add(std::unique_ptr<TXpgDOMNode> node);
    TXpgDOMAttribute* AddAttribute(const QString& name, const QString& value) { return Attributes.Add(name, value); }
    int GetCount() const { return int(FChildren.size()); }
    TXpgDOMNode* GetItems(int i) const { return FChildren.at(size_t(i)).get(); }
    std::unique_ptr<TXpgDOMNode> Extract(int i);
    void Clear() { FChildren.clear(); }
    std::unique_ptr<TXpgDOMNode> Clone() const;
    // The node at a '/'-separated path of names as written, or nullptr.
    TXpgDOMNode* FindPath(const QString& path, bool raiseIfMissing = false) const;

    TXpgDOMNode* Parent = nullptr;
    QString Name;
    QString Text;
    TXpgDOMAttributes Attributes;

private:
    std::vector<std::unique_ptr<TXpgDOMNode>> FChildren;
};

// A small XML document held as a tree of nodes, under a root node named
// "__ROOT__" whose children are the document's top-level elements.
class TXpgSimpleDOM : public TXpgReadXML {
    QUORLANE_CLASS(TXpgSimpleDOM)
public:
    TXpgSimpleDOM() = default;
    void Clear() override;
    int64_t LoadFromStream(QIODevice& stream) override;
    int64_t LoadFromStreamLenient(QIODevice& stream) override;
    void LoadFromString(const QString& text);
    void LoadFromBytes(const QByteArray& bytes);
    bool IsEmpty() const { return Root()->GetCount() == 0; }
    void SaveToStream(QIODevice& stream) const;
    QByteArray SaveToBytes() const;
    // The root node, made by CreateRootNode when first asked for (a
    // constructor makes no virtual call).
    TXpgDOMNode* Root() const;

    // Limit on the number of nodes of one document.
    int MaxNodes = 1000000;
    // Element text is kept with its leading and trailing blanks.
    bool KeepBlanks = false;
    // Attribute values lose their tabs and line breaks (those written as
    // character references too); off, they are kept as the XML reader gives them.
    bool NormalizeAttributes = true;

protected:
    void BeginElement() override;
    void EndElement() override;
    // The root node; a subclass makes one of its own node class, whose
    // CreateNode then makes the nodes below it.
    virtual std::unique_ptr<TXpgDOMNode> CreateRootNode() const { return std::make_unique<TXpgDOMNode>(); }

private:
    template <class TParse>
    int64_t Load(TParse parse);
    mutable std::unique_ptr<TXpgDOMNode> FRoot;
    std::vector<TXpgDOMNode*> FStack;
    int FNodes = 0;
};

// Makes target's tree a copy of source's (the reader settings stay target's).
void XpgCopyDOM(const TXpgSimpleDOM& source, TXpgSimpleDOM& target);

// A fixed document parsed once, when it is made: held static where the same
// template is copied into document after document.
struct TXpgFixedDOM {
    explicit TXpgFixedDOM(const QString& text) { Dom.LoadFromString(text); }
    TXpgSimpleDOM Dom;
};
