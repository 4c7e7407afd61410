/*
 * Splits a record line into values that stay UTF-8 bytes and decodes them on request.
 * DelimitedRules::Split finds the values and reports them to a sink, which notes each as an offset
 * and a size, into the line or into a buffer of unquoted copies. Split first copies the line, then
 * points the view that Value and Decode read at the results.
 */
#include "formats/txt/UUtf8Fields.h"

#include "formats/txt/UDelimitedRules.h"
#include "framework/core/UTextEncoding.h"

namespace {

// Keeps a value as its place in the line; one with doubled quotes is copied
// to unquoted.
class TSpanSink {
public:
    TSpanSink(const unsigned char* data, qsizetype base, std::vector<TUtf8Span>& spans, std::vector<char>& unquoted)
        : FData(data), FBase(base), FSpans(spans), FUnquoted(unquoted) {}
    Q_ALWAYS_INLINE void Value(const unsigned char* begin, const unsigned char* end) {
        FSpans.push_back({FBase + (begin - FData), end - begin});
    }
    void BeginPieces() { FCopied = qsizetype(FUnquoted.size()); }
    void Piece(const unsigned char* begin, const unsigned char* end) {
        FUnquoted.insert(FUnquoted.end(), reinterpret_cast<const char*>(begin), reinterpret_cast<const char*>(end));
    }
    // The negative Begin marks a copy; the shift by one tells offset 0 from the line's start. A
    // copy at 5 gets -6, and -1 - (-6) gives 5 again.
    void EndPieces() { FSpans.push_back({-1 - FCopied, qsizetype(FUnquoted.size()) - FCopied}); }
    // The line's record goes on on the next line: the caller takes the general way.
    static bool Unclosed() { return false; }

private:
    const unsigned char* FData;
    qsizetype FBase;
    std::vector<TUtf8Span>& FSpans;
    std::vector<char>& FUnquoted;
    qsizetype FCopied = 0;
};

}  // namespace

bool TUtf8Fields::Split(const char* data, qsizetype size, char delimiter, char quote) {
    FBytes.assign(data, data + size);
    FSpans.clear();
    FUnquotedBytes.clear();
    const bool closed = SplitLine(FBytes.data(), size, 0, delimiter, quote, FSpans, FUnquotedBytes);
    // Set only after splitting, because FUnquotedBytes and FSpans may move while they grow. An
    // unclosed line is shown too, with the spans found so far.
    View(FBytes.data(), FUnquotedBytes.data(), FSpans.data(), qsizetype(FSpans.size()));
    return closed;
}

bool TUtf8Fields::SplitLine(const char* data, qsizetype size, qsizetype base, char delimiterChar, char quoteChar,
                            std::vector<TUtf8Span>& spans, std::vector<char>& unquoted) {
    const auto* const s = reinterpret_cast<const unsigned char*>(data);
    TSpanSink sink(s, base, spans, unquoted);
    return DelimitedRules::Split(s, s + size, static_cast<unsigned char>(delimiterChar),
                                 static_cast<unsigned char>(quoteChar), sink);
}

void TUtf8Fields::Decode(QStringList& values) const {
    values.resize(Count());
    for (qsizetype i = 0; i < Count(); ++i) {
        const QByteArrayView v = Value(i);
        TextEncoding::DecodeUtf8(v.data(), v.size(), values[i]);
    }
}
