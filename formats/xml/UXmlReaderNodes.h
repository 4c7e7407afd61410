#pragma once
// Helpers of the XML reader's walks over the document, shared by the
// whole-document and the streamed reading.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "common/src/xml/UXmlNode.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "framework/core/UStringUtil.h"

namespace xmlreader {

constexpr int SampleRecords = 10;
constexpr int ManyChildren = 500;
constexpr int FaultsListed = 10;

inline QString Name(const TXmlNode* n) { return Utf8ToWideString(n->GetName()); }

// The text between the first "<" and the next ">"; the text itself without both.
inline QString StripBrackets(const QString& segment) {
    const qsizetype open = segment.indexOf(QLatin1Char('<'));
    const qsizetype close = open < 0 ? -1 : segment.indexOf(QLatin1Char('>'), open + 1);
    if (open < 0 || close < 0)
        return segment;
    return segment.mid(open + 1, close - open - 1);
}

// The segments of a data item path, cut at "|" (the path trimmed first).
inline QStringList DataItemSegments(const QString& dataItem) {
    QStringList segments;
    SplitText(dataItem, QStringLiteral("|"), segments);
    return segments;
}

inline bool IsContainer(const TXmlNode* n) { return n->IsContainer(); }

inline bool IsTextPiece(const TXmlNode* n) { return n->GetKind() == nkCharData || n->GetKind() == nkCData; }

inline std::vector<TXmlNode*> ChildContainers(const TXmlNode* node) {
    std::vector<TXmlNode*> out;
    for (int i = node->GetTagNodeCount(); i < node->GetNodeCount(); ++i)
        if (TXmlNode* n = node->GetNodes(i); IsContainer(n))
            out.push_back(n);
    return out;
}

// A child that has no child containers: its own value is one column.
inline bool IsValueNode(const TXmlNode* node) { return node->GetContainerCount() == 0; }

// The child elements of a node whose name matches (without case), in order:
// attributes, comments and text never stand for an element.
inline std::vector<TXmlNode*> ElementsNamed(const TXmlNode* node, const std::string& name) {
    TxdNodeList named(false);
    node->ChildrenByName(name, &named);
    std::vector<TXmlNode*> out;
    for (TXmlNode* n : named.Items())
        if (n->GetKind() == nkElement)
            out.push_back(n);
    return out;
}

// The child elements of the nodes whose name matches, in order.
inline std::vector<TXmlNode*> ElementsNamed(const std::vector<TXmlNode*>& parents, const std::string& name) {
    std::vector<TXmlNode*> out;
    for (const TXmlNode* p : parents)
        for (TXmlNode* n : ElementsNamed(p, name))
            out.push_back(n);
    return out;
}

inline QString Prefixed(const QString& prefix) { return prefix.isEmpty() ? QString() : prefix + QLatin1Char('/'); }

}  // namespace xmlreader
