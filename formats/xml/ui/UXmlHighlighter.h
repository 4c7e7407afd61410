#pragma once
#include <QSyntaxHighlighter>

// Colours the tags, attribute names, attribute values and comments of XML text.
class TXmlHighlighter : public QSyntaxHighlighter {
public:
    explicit TXmlHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
};
