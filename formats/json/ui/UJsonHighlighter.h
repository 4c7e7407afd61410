#pragma once
#include <QSyntaxHighlighter>

// Colours the member names, strings, numbers and literals of JSON text.
class TJsonHighlighter : public QSyntaxHighlighter {
public:
    explicit TJsonHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
};
