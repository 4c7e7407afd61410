#pragma once
#include <QHash>

#include "framework/dates/UDateFormatParser.h"

// SQLite keeps dates as text: every detected value is rebuilt from the named
// groups of its mask's detection pattern as "yyyy-mm-dd hh:mi:ss.f", each
// field zero-padded, so that SQLite's own date functions read it.
class TSqliteDateFormatParser : public TDateFormatParser {
    QUORLANE_CLASS(TSqliteDateFormatParser)
public:
    void InitDBFormats() override;
    void RewriteValue() override;
    void NormalizeValue() override;
    QString ToDBFormat(const QString& format) override { return format; }

    // Clears pieces, then adds each group of the pattern in order: a "(" with
    // no "(" after it up to the last ")" before the next "(" (the matches of
    // "\([^\(]*\)"). Piece k is capture group k of the pattern.
    static void SplitPatternGroups(const QString& pattern, QStringList& pieces);

private:
    void RewriteByMask(const QString& text);
    // The tag (TagByFragment) of each group of the mask's pattern (FormatPatterns), in order.
    const QStringList& GroupTags(const QString& mask);

    QHash<QString, QStringList> FGroupTags;  // by mask
};
