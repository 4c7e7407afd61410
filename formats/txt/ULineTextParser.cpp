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

namespace {

// Skipped before and after values: 1 to 8 and 10 to 32 (not the tab, not 0).
inline bool IsSkip(char16_t c) { return c != 0 && c != u'\t' && c <= 32; }
// Characters an unquoted value may hold: from 32 up, tab, LF, CR and 0.
inline bool IsFieldChar(char16_t c) { return c >= 32 || c == u'\t' || c == u'\n' || c == u'\r' || c == 0; }

}  // namespace

void TQuoteScan::Feed(QStringView text) {
    if (FQuote == 0)
        return;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (FState == State::QuoteSeen) {
            if (c == FQuote) {
                FState = State::Quoted;  // a doubled quote
                continue;
            }
            FState = State::Start;  // the value closed; c follows it
        }
        switch (FState) {
        case State::Start:
            if (c == FQuote)
                FState = State::Quoted;
            else if (c != FDelimiter && !IsSkip(c))
                FState = State::Unquoted;
            break;
        case State::Unquoted:
            if (c == FDelimiter || !IsFieldChar(c))
                FState = State::Start;
            break;
        case State::Quoted:
            if (c == FQuote)
                FState = State::QuoteSeen;
            break;
        case State::QuoteSeen:
            break;
        }
    }
}

void TLineTextParser::Split(const QString& text, QChar delimiterChar, QChar quoteChar, QStringList& values) {
    // The strings already in values are overwritten in place, so that a caller
    // splitting record after record into one list reuses their buffers.
    qsizetype count = 0;
    auto next = [&values, &count]() -> QString& {
        if (count == values.size())
            values.append(QString());
        return values[count++];
    };
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = p + text.size();
    const char16_t delimiter = delimiterChar.unicode();
    const char16_t quote = quoteChar.unicode();
    auto ended = [&] { return p >= end; };
    auto skip = [&] {
        while (p < end && IsSkip(*p))
            ++p;
    };
    skip();
    while (!ended()) {
        QString& value = next();
        if (quote != 0 && *p == quote) {
            value.truncate(0);
            ++p;
            while (!ended()) {
                if (*p == quote) {
                    if (p + 1 < end && p[1] == quote) {
                        value += QChar(quote);
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                const char16_t* run = p;
                while (!ended() && *p != quote)
                    ++p;
                value.append(reinterpret_cast<const QChar*>(run), p - run);
            }
        } else {
            const char16_t* run = p;
            while (p < end && *p != delimiter && IsFieldChar(*p))
                ++p;
            value.resize(p - run);
            std::copy(run, p, reinterpret_cast<char16_t*>(value.data()));
        }
        skip();
        if (!ended() && *p == delimiter) {
            if (p + 1 >= end)
                next().truncate(0);
            ++p;
            skip();
        }
    }
    values.resize(count);
}

void TLineTextParser::Parse() { Split(FText, FDelimiter, FQuoteChar, FItems); }
