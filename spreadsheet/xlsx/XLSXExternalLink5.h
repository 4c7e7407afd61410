#pragma once
// The external link part (externalLink*.xml): external book, DDE link or OLE
// link, read into the workbook model's external links and written from them.
#include "spreadsheet/model/Xc12DataXLinks.h"
#include "spreadsheet/package/xpgPSimpleDOM.h"

#include <QIODevice>

#include <functional>

// A link keeps the document it was read from, for what the model does not hold.
class TXPGDocXLink : public TXc12KeptContent {
public:
    TXPGDocXLink() { FDom.KeepBlanks = true; }
    // Parses the part; malformed XML raises the reader's exception.
    void LoadFromBytes(const QByteArray& bytes) { FDom.LoadFromBytes(bytes); }
    void SaveToStream(QIODevice& stream) const { FDom.SaveToStream(stream); }
    QByteArray SaveToBytes() const { return FDom.SaveToBytes(); }
    // Copies the part into the link. target gives a relationship's target by
    // its id; warn hears of values that can not be read, which are skipped.
    void CopyTo(TXc12ExternalLink& link, const std::function<QString(const QString&)>& target,
                const std::function<void(const QString&)>& warn) const;
    // Fills the part from the link: an external book, a DDE link or an OLE
    // link. pathRelId names the link part's relationship to the link's path.
    // Elements and attributes of the part the link was read from that the
    // model does not hold are written back after the ones it holds.
    void CopyFrom(const TXc12ExternalLink& link, const QString& pathRelId);
    // The root element, nullptr when the document is empty.
    const TXpgDOMNode* Root() const;

private:
    TXpgSimpleDOM FDom;
};

// A link part that could not be read: written back as read, with the
// external relationships it had (id, type, target).
class TXLSXKeptRawXLink : public TXc12KeptContent {
public:
    struct TRel {
        QString Id, Type, Target;
        bool External = true;
    };
    QByteArray Data;
    std::vector<TRel> Rels;
};
