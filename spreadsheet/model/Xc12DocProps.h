#pragma once
// The document's core properties (docProps/core.xml) as read, written back
// with its creation and modification times stamped.
#include "spreadsheet/package/xpgPSimpleDOM.h"

#include <QByteArray>
#include <QDateTime>

class TXc12DocProps {
public:
    TXc12DocProps();
    // The DOM of the core-properties part.
    TXpgSimpleDOM& CoreProperties() { return FCore; }
    // The part's bytes as read; unreadable or empty bytes leave the default part.
    void Load(const QByteArray& bytes);
    QByteArray Save() const { return FCore.SaveToBytes(); }
    void Clear();

    // dcterms:created, invalid when the part has none or it does not parse.
    QDateTime GetCreated() const;
    // Each sets the node's text in UTC with the "Z" suffix; nothing happens when the node is missing.
    void SetCreated(const QDateTime& value);
    void SetModified(const QDateTime& value);

    // The times stamped before a write.
    bool TimeStamps = true;

private:
    TXpgDOMNode* Node(const char* local) const;
    TXpgSimpleDOM FCore;
};
