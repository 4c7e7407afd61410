// The entry points of the JSON value library's parser (qlJSONParserCore.h)
// and the flat scan of one object of scalars.
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

#include "common/src/base/UByteScan.h"
#include "common/src/base/UTextValue.h"
#include "common/src/json/qlJSON.h"
#include "common/src/json/qlJSONParserCore.h"
#include "common/src/json/qlUtils.h"

using namespace qlJSONInternal;

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseString(const QString& text, TqlJSONDuplicates duplicates,
                                                        TqlJSONRest rest, TqlJSONSource source) {
    TqlJSONParserState<false> parser(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), duplicates);
    parser.SetWholeFile(source == TqlJSONSource::File);
    std::unique_ptr<TqlJSONValue> value = parser.ParseValue();
    if (rest == TqlJSONRest::Checked)
        parser.CheckRest();
    return value;
}

namespace {
// The bytes after a UTF-8 byte-order mark; false when they are not parsed
// from UTF-8 (text in another encoding, or bytes that are not UTF-8).
bool Utf8Body(const QByteArray& bytes, const unsigned char*& b, qsizetype& n, bool utf8Known = false) {
    b = reinterpret_cast<const unsigned char*>(bytes.constData());
    n = bytes.size();
    const TqlJSONTextEncoding e = DetectJSONEncoding(bytes);
    if (e.Encoding != TqlJSONEncoding::Utf8)
        return false;
    b += e.MarkSize;
    n -= e.MarkSize;
    return utf8Known || FirstInvalidUtf8(QByteArrayView(b, n)) < 0;
}
}  // namespace

bool TqlJSONValue::CheckWholeBytes(const QByteArray& bytes, qsizetype& rootCount, qsizetype& rootFirst, bool utf8Known,
                                   TqlJSONSource source) {
    const unsigned char* b;
    qsizetype n;
    if (!Utf8Body(bytes, b, n, utf8Known))
        return false;
    TqlJSONParserState<true, false> parser(b, n, TqlJSONDuplicates::KeepLast);
    parser.SetWholeFile(source == TqlJSONSource::File);
    parser.ParseValue();
    parser.CheckRest();
    rootCount = parser.RootCount;
    rootFirst = parser.RootFirst + (b - reinterpret_cast<const unsigned char*>(bytes.constData()));
    return true;
}

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseWholeBytes(const QByteArray& bytes, TqlJSONDuplicates duplicates,
                                                            TqlJSONSource source) {
    const unsigned char* b;
    qsizetype n;
    if (!Utf8Body(bytes, b, n))
        return ParseWholeText(BytesToText(bytes), duplicates, source);
    TqlJSONParserState<true> parser(b, n, duplicates);
    parser.SetWholeFile(source == TqlJSONSource::File);
    std::unique_ptr<TqlJSONValue> value = parser.ParseValue();
    parser.CheckRest();
    return value;
}

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseCheckedBytes(QByteArray&& bytes, TqlJSONDuplicates duplicates,
                                                              TqlJSONSource source) {
    const QByteArray own = std::move(bytes);
    const unsigned char* b;
    qsizetype n;
    Utf8Body(own, b, n, true);
    TqlJSONParserState<true> parser(b, n, duplicates);
    parser.SetWholeFile(source == TqlJSONSource::File);
    // Bytes shared with another owner are left whole.
    if (own.isDetached())
        parser.DiscardAsRead();
    std::unique_ptr<TqlJSONValue> value = parser.ParseValue();
    parser.CheckRest();
    return value;
}

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseWholeUtf8(QByteArrayView bytes, TqlJSONDuplicates duplicates) {
    TqlJSONParserState<true> parser(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), duplicates);
    std::unique_ptr<TqlJSONValue> value = parser.ParseValue();
    parser.CheckRest();
    return value;
}

std::unique_ptr<TqlJSONValue> TqlJSONValue::ParseFile(const QString& fileName,
                                                      const std::function<bool(const QByteArray&)>& inspect) {
    QByteArray bytes = LoadBytesFromFile(fileName);
    const bool utf8Known = inspect && inspect(bytes);
    qsizetype count = -1, first = 0;
    // No second scan for bytes that are not UTF-8 (a UTF-16 file is told apart by its mark).
    if (CheckWholeBytes(bytes, count, first, utf8Known, TqlJSONSource::File)) {
        // The bytes go while the tree is built: a long value is not held twice.
        return ParseCheckedBytes(std::move(bytes), TqlJSONDuplicates::KeepLast, TqlJSONSource::File);
    }
    // The bytes go as soon as the tree is built.
    return ParseWholeBytes(bytes, TqlJSONDuplicates::KeepLast, TqlJSONSource::File);
}

// ---- TqlJSONFlatObject: the same grammar as TqlJSONParserState, narrowed to one level
// of scalar members. Whatever it does not take is left to the parser, so that
// every error keeps the parser's message.

namespace {
// The closing quote of the string whose opening quote is before p; null when
// the string does not end as the parser reads it.
const unsigned char* ScanFlatString(const unsigned char* p, const unsigned char* end, bool& escaped) {
    escaped = false;
    for (;;) {
        p = ByteScan::FindAnyOf(p, end, '"', '\\', '\0', '\0');
        if (p >= end || *p == 0)
            return nullptr;
        if (*p == '"')
            return p;
        escaped = true;
        if (end - p < 2)
            return nullptr;
        switch (p[1]) {
        case '"':
        case '\'':
        case '/':
        case '\\':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': p += 2; break;
        case 'u':
            if (end - p < 6)
                return nullptr;
            for (int k = 2; k < 6; ++k)
                if (HexDigit(p[k]) < 0)
                    return nullptr;
            p += 6;
            break;
        default: return nullptr;
        }
    }
}

// The size of the true, false or null at p; 0 when none starts there.
qsizetype LiteralSize(const unsigned char* p, const unsigned char* end) {
    if (end - p >= 4 && std::memcmp(p, "true", 4) == 0)
        return 4;
    if (end - p >= 4 && std::memcmp(p, "null", 4) == 0)
        return 4;
    if (end - p >= 5 && std::memcmp(p, "false", 5) == 0)
        return 5;
    return 0;
}
}  // namespace

bool TqlJSONFlatObject::Scan(QByteArrayView bytes) {
    const qsizetype end = ScanPrefix(bytes);
    if (end < 0)
        return false;
    qsizetype i = end;
    while (i < bytes.size() && IsBlank(static_cast<unsigned char>(bytes[i])))
        ++i;
    return i == bytes.size();
}

qsizetype TqlJSONFlatObject::ScanPrefix(QByteArrayView bytes) {
    FMembers.clear();
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin;
    const auto* const end = p + bytes.size();
    FLineFeeds = 0;
    FLastLineFeed = -1;
    auto skipBlanks = [&] {
        while (p < end && IsBlank(*p)) {
            if (*p == '\n') {
                ++FLineFeeds;
                FLastLineFeed = p - begin;
            }
            ++p;
        }
    };
    skipBlanks();
    if (p == end || *p != '{')
        return -1;
    ++p;
    skipBlanks();
    if (p < end && *p == '}') {
        ++p;
    } else {
        for (;;) {
            if (p == end || *p != '"')
                return -1;
            // Filled in place: a member built aside and copied in costs a stall of the store.
            TMember& m = FMembers.emplace_back();
            const unsigned char* q = ScanFlatString(p + 1, end, m.NameEscaped);
            if (!q)
                return -1;
            m.Name = QByteArrayView(p + 1, q);
            p = q + 1;
            skipBlanks();
            if (p == end || *p != ':')
                return -1;
            ++p;
            skipBlanks();
            if (p == end)
                return -1;
            const unsigned char c = *p;
            if (c == '"') {
                q = ScanFlatString(p + 1, end, m.ValueEscaped);
                if (!q)
                    return -1;
                m.Value = QByteArrayView(p + 1, q);
                m.Kind = TqlJSONKind::String;
                p = q + 1;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                q = p + 1;
                while (q < end && IsNumberChar(*q))
                    ++q;
                m.Value = QByteArrayView(p, q);
                m.Kind = TqlJSONKind::Number;
                p = q;
            } else {
                const qsizetype size = LiteralSize(p, end);
                if (size == 0)
                    return -1;
                m.Value = QByteArrayView(p, size);
                m.Kind = c == 'n' ? TqlJSONKind::Null : TqlJSONKind::Boolean;
                p += size;
            }
            skipBlanks();
            if (p == end)
                return -1;
            if (*p == '}') {
                ++p;
                break;
            }
            if (*p != ',')
                return -1;
            ++p;
            skipBlanks();
        }
    }
    return p - begin;
}

QString TqlJSONFlatObject::Text(QByteArrayView raw, bool escaped) {
    if (!escaped)
        return FromUtf8Value(raw);
    // Escapes only shorten the text, and UTF-8 never takes fewer bytes than UTF-16 units.
    QString result(raw.size(), Qt::Uninitialized);
    char16_t* const first = reinterpret_cast<char16_t*>(result.data());
    char16_t* out = first;
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    const auto* const end = p + raw.size();
    while (p < end) {
        const unsigned char* run = p;
        while (p < end && *p != '\\')
            ++p;
        out = DecodeUtf8(run, p, out);
        if (p == end)
            break;
        // Scan let through only whole escapes.
        const unsigned char e = p[1];
        p += 2;
        switch (e) {
        case 'u': {
            char16_t unit = 0;
            for (int k = 0; k < 4; ++k)
                unit = char16_t((unit << 4) | HexDigit(p[k]));
            p += 4;
            *out++ = unit;
            break;
        }
        default: *out++ = EscapedUnit(e);
        }
    }
    result.truncate(out - first);
    return result;
}

QString TqlJSONFlatObject::ValueText(const TMember& member) {
    switch (member.Kind) {
    case TqlJSONKind::Null: return QStringLiteral("null");
    case TqlJSONKind::Boolean: return member.Value.size() == 4 ? QStringLiteral("true") : QStringLiteral("false");
    case TqlJSONKind::String: return Text(member.Value, member.ValueEscaped);
    default: return QString::fromUtf8(member.Value);
    }
}
