#include "formats/txt/UUtf8Fields.h"

#include <cstring>

#include "framework/core/UTextEncoding.h"

namespace {
// As the text parser: skipped before and after values are 1 to 8 and 10 to 32;
// an unquoted value holds bytes from 32 up (every byte of a longer character),
// tab, LF, CR and 0.
inline bool IsSkip(unsigned char c) { return c != 0 && c != '\t' && c <= 32; }
inline bool IsFieldChar(unsigned char c) { return c >= 32 || c == '\t' || c == '\n' || c == '\r' || c == 0; }
}  // namespace

bool TUtf8Fields::Split(const char* data, qsizetype size, char delimiter, char quote) {
    FBytes.assign(data, data + size);
    FSpans.clear();
    FUnquotedBytes.clear();
    const bool closed = SplitLine(FBytes.data(), size, 0, delimiter, quote, FSpans, FUnquotedBytes);
    View(FBytes.data(), FUnquotedBytes.data(), FSpans.data(), qsizetype(FSpans.size()));
    return closed;
}

bool TUtf8Fields::SplitLine(const char* data, qsizetype size, qsizetype base, char delimiterChar, char quoteChar,
                            std::vector<TUtf8Span>& spans, std::vector<char>& unquoted) {
    const auto delimiter = static_cast<unsigned char>(delimiterChar);
    const auto quote = static_cast<unsigned char>(quoteChar);
    const auto* const s = reinterpret_cast<const unsigned char*>(data);
    qsizetype p = 0;
    auto skip = [&] {
        while (p < size && IsSkip(s[p]))
            ++p;
    };
    skip();
    while (p < size) {
        TUtf8Span value;
        if (quote != 0 && s[p] == quote) {
            ++p;
            qsizetype run = p;
            bool copied = false;  // the value is in unquoted
            for (;;) {
                const void* found = std::memchr(data + p, quote, size_t(size - p));
                if (!found)
                    return false;  // the quote does not close on this line
                const qsizetype q = static_cast<const char*>(found) - data;
                const bool doubled = q + 1 < size && s[q + 1] == quote;
                const qsizetype end = doubled ? q + 1 : q;  // a doubled quote stands for one
                if (!doubled && !copied) {
                    value = {base + run, q - run};
                } else {
                    if (!copied) {
                        value.Begin = -1 - qsizetype(unquoted.size());
                        copied = true;
                    }
                    unquoted.insert(unquoted.end(), data + run, data + end);
                    value.Size += end - run;
                }
                p = doubled ? q + 2 : q + 1;
                run = p;
                if (!doubled)
                    break;
            }
        } else {
            const qsizetype run = p;
            while (p < size && s[p] != delimiter && IsFieldChar(s[p]))
                ++p;
            value = {base + run, p - run};
        }
        spans.push_back(value);
        skip();
        if (p < size && s[p] == delimiter) {
            if (p + 1 >= size)
                spans.push_back({});
            ++p;
            skip();
        }
    }
    return true;
}

void TUtf8Fields::Decode(QStringList& values) const {
    values.resize(Count());
    for (qsizetype i = 0; i < Count(); ++i) {
        const QByteArrayView v = Value(i);
        TextEncoding::DecodeUtf8(v.data(), v.size(), values[i]);
    }
}
