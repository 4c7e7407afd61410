#include "framework/text/UUtf8Fields.h"

#include <cstring>

#include "framework/core/UTextEncoding.h"

namespace {
// As the text parser: skipped before and after values are 1 to 8 and 10 to 32;
// an unquoted value holds bytes from 32 up (every byte of a longer character),
// tab, LF, CR and 0.
inline bool IsSkip(unsigned char c) { return c != 0 && c != '\t' && c <= 32; }
inline bool IsFieldChar(unsigned char c) { return c >= 32 || c == '\t' || c == '\n' || c == '\r' || c == 0; }
}  // namespace

bool TUtf8Fields::Split(const char* data, qsizetype size, char delimiterChar, char quoteChar) {
    FBytes.resize(size_t(size));
    if (size > 0)
        std::memcpy(FBytes.data(), data, size_t(size));
    FSpans.clear();
    const auto delimiter = static_cast<unsigned char>(delimiterChar);
    const auto quote = static_cast<unsigned char>(quoteChar);
    // Offsets, since the tail of FBytes may grow while the line is read.
    qsizetype p = 0;
    auto at = [this](qsizetype i) { return static_cast<unsigned char>(FBytes[size_t(i)]); };
    auto skip = [&] {
        while (p < size && IsSkip(at(p)))
            ++p;
    };
    skip();
    while (p < size) {
        TSpan value;
        if (quote != 0 && at(p) == quote) {
            ++p;
            qsizetype run = p;
            bool copied = false;  // the value is in the tail of FBytes
            for (;;) {
                const void* found = std::memchr(FBytes.data() + p, quote, size_t(size - p));
                if (!found)
                    return false;  // the quote does not close on this line
                const qsizetype q = static_cast<const char*>(found) - FBytes.data();
                const bool doubled = q + 1 < size && at(q + 1) == quote;
                const qsizetype end = doubled ? q + 1 : q;  // a doubled quote stands for one
                if (!doubled && !copied) {
                    value = {run, q - run};
                } else {
                    if (!copied) {
                        value.Begin = qsizetype(FBytes.size());
                        copied = true;
                    }
                    const size_t tail = FBytes.size();
                    FBytes.resize(tail + size_t(end - run));
                    std::memcpy(FBytes.data() + tail, FBytes.data() + run, size_t(end - run));
                    value.Size = qsizetype(FBytes.size()) - value.Begin;
                }
                p = doubled ? q + 2 : q + 1;
                run = p;
                if (!doubled)
                    break;
            }
        } else {
            const qsizetype run = p;
            while (p < size && at(p) != delimiter && IsFieldChar(at(p)))
                ++p;
            value = {run, p - run};
        }
        FSpans.push_back(value);
        skip();
        if (p < size && at(p) == delimiter) {
            if (p + 1 >= size)
                FSpans.push_back({});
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
