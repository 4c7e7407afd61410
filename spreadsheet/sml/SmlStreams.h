#pragma once
// Containers that pass their items one at a time through one reused element:
// a read event after each item, a write event pulled until it answers no more.
#include <QString>
#include <functional>
#include <memory>

#include "spreadsheet/sml/SmlElements.h"
#include "spreadsheet/package/xpgPWriteXML.h"

template <class T>
class TXPGStream : public TXPGSmlBase {
public:
    // Called after each item read, with the reused item.
    using TReadEvent = std::function<void(T& item)>;
    // Fills the cleared item and sets more to true, or leaves more false when
    // no item is left. Called once with no item to ask whether any exists.
    using TWriteEvent = std::function<void(T* item, bool& more)>;

    // The two events are members of the derived element, under its own names.
    TXPGStream(TXPGDocBase* owner, const char* itemName, TReadEvent* onRead, TWriteEvent* onWrite)
        : TXPGSmlBase(owner), Item(std::make_unique<T>(owner)), FItemName(itemName), FOnRead(onRead),
          FOnWrite(onWrite) {
        ElementCount = 1;
    }

    int CountAssigned() override {
        int c = 0;
        if (*FOnWrite) {
            bool more = false;
            (*FOnWrite)(nullptr, more);
            c = more ? 1 : 0;
        }
        return Counted(CountAttributes(), c, 0);
    }
    TXPGBase* HandleElement(TXPGReader& reader) override {
        if (IsSmlElement(reader) && reader.NameIs(FItemName)) {
            Item->Clear();
            if constexpr (requires(T & t) { t.Content; })
                Item->Content = reader.GetText();
            return Item.get();
        }
        return UnknownElement(reader);
    }
    void HandleAttributes(TXpgXMLAttributeList& attributes) override {
        for (int i = 0; i < attributes.GetCount(); ++i)
            if (!HandleAttribute(attributes, i))
                KeepAttribute(attributes, i);
    }
    void AfterElement() override {
        if (Item->AssignedFlags != 0 && *FOnRead)
            (*FOnRead)(*Item);
        Item->AssignedFlags = 0;
    }
    void WriteAttributes(TXpgWriteXML& writer) override { WriteKeptAttributes(writer); }
    void WriteElements(TXpgWriteXML& writer) override {
        if (!*FOnWrite)
            return;
        const QString name = QString::fromLatin1(FItemName);
        for (;;) {
            Item->Clear();
            bool more = false;
            (*FOnWrite)(Item.get(), more);
            if (!more)
                break;
            Item->CountAssigned();
            if (Item->AssignedFlags & TXPGBase::AttributesAssigned)
                Item->WriteAttributes(writer);
            const QString text = Item->OwnText();
            if (!text.isEmpty())
                writer.Text = text;
            if (Item->AssignedFlags & TXPGBase::ElementsAssigned) {
                writer.BeginTag(name);
                Item->WriteElements(writer);
                writer.EndTag();
            } else {
                writer.SimpleTag(name);
            }
        }
        Item->Clear();
    }
    void Clear() override {
        TXPGSmlBase::Clear();
        Item->Clear();
    }
    void AssignStream(const TXPGStream& source) {
        AssignBase(source);
        Item->Assign(*source.Item);
    }

    std::unique_ptr<T> Item;

protected:
    virtual int CountAttributes() { return 0; }
    virtual bool HandleAttribute(TXpgXMLAttributeList& attributes, int i) {
        Q_UNUSED(attributes);
        Q_UNUSED(i);
        return false;
    }

private:
    const char* FItemName;
    TReadEvent* FOnRead;
    TWriteEvent* FOnWrite;
};

// mergeCells: the merged ranges of a worksheet.
class TCT_MergeCells : public TXPGStream<TCT_MergeCell> {
    QUORLANE_CLASS(TCT_MergeCells)
public:
    explicit TCT_MergeCells(TXPGDocBase* owner) : TXPGStream(owner, "mergeCell", &OnReadMergeCell, &OnWriteMergeCell) {
        AttributeCount = 1;
    }
    TReadEvent OnReadMergeCell;
    TWriteEvent OnWriteMergeCell;
    void WriteAttributes(TXpgWriteXML& writer) override;
    void Clear() override;
    void Assign(const TCT_MergeCells& source);
    uint32_t Count = 0;

protected:
    int CountAttributes() override;
    bool HandleAttribute(TXpgXMLAttributeList& attributes, int i) override;
};

// hyperlinks of a worksheet.
class TCT_Hyperlinks : public TXPGStream<TCT_Hyperlink> {
    QUORLANE_CLASS(TCT_Hyperlinks)
public:
    explicit TCT_Hyperlinks(TXPGDocBase* owner) : TXPGStream(owner, "hyperlink", &OnReadHyperlink, &OnWriteHyperlink) {}
    TReadEvent OnReadHyperlink;
    TWriteEvent OnWriteHyperlink;
    void Assign(const TCT_Hyperlinks& source) { AssignStream(source); }
};

// definedNames of a workbook.
class TCT_DefinedNames : public TXPGStream<TCT_DefinedName> {
    QUORLANE_CLASS(TCT_DefinedNames)
public:
    explicit TCT_DefinedNames(TXPGDocBase* owner) : TXPGStream(owner, "definedName", &OnReadName, &OnWriteName) {}
    TReadEvent OnReadName;
    TWriteEvent OnWriteName;
    void Assign(const TCT_DefinedNames& source) { AssignStream(source); }
};

// commentList of a comments part.
class TCT_CommentList : public TXPGStream<TCT_Comment> {
    QUORLANE_CLASS(TCT_CommentList)
public:
    explicit TCT_CommentList(TXPGDocBase* owner) : TXPGStream(owner, "comment", &OnReadComment, &OnWriteComment) {}
    TReadEvent OnReadComment;
    TWriteEvent OnWriteComment;
    void Assign(const TCT_CommentList& source) { AssignStream(source); }
};

// cols: the column records of a worksheet; the document's column events, when
// set, take precedence over the element's own.
class TCT_Cols : public TXPGStream<TCT_Col> {
    QUORLANE_CLASS(TCT_Cols)
public:
    explicit TCT_Cols(TXPGDocBase* owner);
    void Assign(const TCT_Cols& source) { AssignStream(source); }

private:
    // Stand in for the document's events when the owner is no XLSX document.
    TReadEvent FOwnRead;
    TWriteEvent FOwnWrite;
};
using TCT_ColsXpgList = TXPGSmlList<TCT_Cols>;

// authors of a comments part: plain texts.
class TCT_Authors : public TXPGSmlBase {
    QUORLANE_CLASS(TCT_Authors)
public:
    explicit TCT_Authors(TXPGDocBase* owner) : TXPGSmlBase(owner) { ElementCount = 1; }
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void HandleAttributes(TXpgXMLAttributeList& attributes) override;
    void WriteAttributes(TXpgWriteXML& writer) override { WriteKeptAttributes(writer); }
    void WriteElements(TXpgWriteXML& writer) override;
    void Clear() override;
    void Assign(const TCT_Authors& source);

    std::function<void(const QString& author)> OnRead;
    // Sets the author and more to true, or leaves more false when none is left;
    // called once with no author to ask whether any exists.
    std::function<void(QString* author, bool& more)> OnWrite;
};
