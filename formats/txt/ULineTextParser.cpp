/*
 * Turns delimiter and quote settings from text into characters and back, and reads record text by
 * the DelimitedRules in two ways. TQuoteScan carries a state from one piece of text to the next
 * and keeps no values; TLineTextParser splits a whole record through a sink that writes into the
 * caller's list.
 */
#include "formats/txt/ULineTextParser.h"

#include <algorithm>

QChar DelimiterTextToChar(const QString& text) {
    if (text == QLatin1String("TAB"))
        return QChar(u'\t');
    if (text == QLatin1String("WHITESPACE"))
        return QChar(u' ');
    return text.isEmpty() ? QChar(0) : text.at(0);
}

QString DelimiterCharToText(QChar c) {
    if (c == u'\t')
        return QStringLiteral("TAB");
    if (c == u' ')
        return QStringLiteral("WHITESPACE");
    return QString(c);
}

QChar QuoteTextToChar(const QString& text) { return text.isEmpty() ? QChar(0) : text.at(0); }

void TQuoteScan::Feed(QStringView text) {
    // Without a quote character no value can be quoted, so the state stays Start and InQuotes
    // gives false.
    if (FQuote == 0)
        return;
    const auto* p = reinterpret_cast<const char16_t*>(text.data());
    DelimitedRules::TNoValues none;
    // The end state starts the next piece: a,"b leaves Quoted, and c" after it leaves QuoteSeen,
    // so InQuotes turns false.
    FState = DelimitedRules::Scan(p, p + text.size(), FDelimiter, FQuote, FState, none);
}

namespace {

// Overwrites the strings already in values in place, so that a caller
// splitting record after record into one list reuses their buffers.
class TValueSink {
public:
    explicit TValueSink(QStringList& values) : FValues(values) {}
    Q_ALWAYS_INLINE void Value(const char16_t* begin, const char16_t* end) {
        QString& value = Next();
        value.resize(end - begin);
        std::copy(begin, end, reinterpret_cast<char16_t*>(value.data()));
    }
    Q_ALWAYS_INLINE void BeginPieces() {
        // Points into the list, so it holds only until Next grows the list; Split sends nothing
        // but pieces before EndPieces.
        FPieces = &Next();
        FPieces->truncate(0);
    }
    Q_ALWAYS_INLINE void Piece(const char16_t* begin, const char16_t* end) {
        FPieces->append(reinterpret_cast<const QChar*>(begin), end - begin);
    }
    void EndPieces() {}
    // A quoted value that does not close runs to the end.
    static bool Unclosed() { return true; }
    // Drops strings left from a longer record: three values after a record of five leave three.
    void Done() { FValues.resize(FCount); }

private:
    Q_ALWAYS_INLINE QString& Next() {
        if (FCount == FValues.size())
            FValues.append(QString());
        return FValues[FCount++];
    }

    QStringList& FValues;
    qsizetype FCount = 0;
    QString* FPieces = nullptr;
};

}  // namespace

void TLineTextParser::Split(const QString& text, QChar delimiter, QChar quoteChar, QStringList& values) {
    const auto* p = reinterpret_cast<const char16_t*>(text.constData());
    TValueSink sink(values);
    DelimitedRules::Split(p, p + text.size(), delimiter.unicode(), quoteChar.unicode(), sink);
    sink.Done();
}

void TLineTextParser::Parse() { Split(FText, FDelimiter, FQuoteChar, FItems); }
