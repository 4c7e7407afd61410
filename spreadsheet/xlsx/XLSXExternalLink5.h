#pragma once
// The external link part (externalLink*.xml): external book, DDE link or OLE
// link, read into the workbook model's external links.
#include "spreadsheet/model/Xc12DataXLinks.h"
#include "spreadsheet/package/xpgPSimpleDOM.h"

#include <QIODevice>

#include <functional>

class TXPGDocXLink {
public:
    // Parses the part; malformed XML raises the reader's exception.
    void LoadFromBytes(const QByteArray& bytes) { FDom.LoadFromBytes(bytes); }
    void SaveToStream(QIODevice& stream) const { FDom.SaveToStream(stream); }
    // Copies the part into the link. target gives a relationship's target by
    // its id; warn hears of values that can not be read, which are skipped.
    void CopyTo(TXc12ExternalLink& link, const std::function<QString(const QString&)>& target,
                const std::function<void(const QString&)>& warn) const;

private:
    TXpgSimpleDOM FDom;
};
