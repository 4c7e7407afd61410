/*
 * Writes JSON text to a block stream one token at a time, with no blanks and no document held in
 * memory. FState says what may come next, and FStack keeps the states of the containers still
 * open. Each value runs between BeginValue, which puts the comma an array needs, and EndValue,
 * which moves the state on. In an object, WriteName comes before each value and puts the comma
 * between members.
 */
#include "common/src/json/qlJSONWriter.h"

#include "common/src/json/qlJSON.h"

namespace {
const char kHex[] = "0123456789ABCDEF";
}  // namespace

// Without a stream given, one is acquired here and released by the destructor; a stream passed in
// stays the caller's to release.
TqlJSONWriter::TqlJSONWriter(bool lowerCaseNames, TWriteOnlyBlockStream* stream)
    : FStream(stream ? stream : AcquireBlockStream()), FOwnsStream(!stream), FLowerCaseNames(lowerCaseNames) {}

TqlJSONWriter::~TqlJSONWriter() {
    if (FOwnsStream)
        ReleaseBlockStream(FStream);
}

void TqlJSONWriter::WriteJsonString(const QString& text) {
    FScratch.clear();
    AppendJsonString(FScratch, text);
    Put(FScratch);
}

void TqlJSONWriter::BeginValue() {
    switch (FState) {
    case TState::ObjectStart: throw EqlJSONWriterError(QStringLiteral("Name expected"));
    case TState::ArrayNext: Put(QLatin1Char(',')); break;
    case TState::Done: JSONAssertionFailure("common/src/json/qlUtils", "value after the whole value");
    default: break;
    }
}

// ArrayNext stays as it is, since an array takes any number of values; Initial becomes Done, so a
// second root value is refused.
void TqlJSONWriter::EndValue() {
    switch (FState) {
    case TState::Initial: FState = TState::Done; break;
    case TState::MemberValue: FState = TState::ObjectNext; break;
    case TState::ArrayStart: FState = TState::ArrayNext; break;
    default: break;
    }
}

void TqlJSONWriter::Push(TState next, QChar open) {
    if (FState != TState::Initial && FState != TState::MemberValue && FState != TState::ArrayStart &&
        FState != TState::ArrayNext)
        JSONAssertionFailure("common/src/json/qlUtils", "container start in this state");
    BeginValue();
    // The state saved is the outer one, in which the whole container counts as one value. In
    // [1,{}] the 1 leaves ArrayNext, BeginValue puts the comma, and ArrayNext is saved until the
    // object ends.
    FStack.push_back(FState);
    FState = next;
    Put(open);
}

void TqlJSONWriter::BeginObject() { Push(TState::ObjectStart, QLatin1Char('{')); }
void TqlJSONWriter::BeginArray() { Push(TState::ArrayStart, QLatin1Char('[')); }

void TqlJSONWriter::EndObject() {
    // A name still waiting for its value (MemberValue) is refused here too.
    if (FState != TState::ObjectStart && FState != TState::ObjectNext)
        throw EqlJSONWriterError(QStringLiteral("Value expected"));
    if (FStack.empty())
        JSONAssertionFailure("common/src/json/qlUtils", "state stack empty");
    FState = FStack.back();
    FStack.pop_back();
    Put(QLatin1Char('}'));
    // Must follow the restored state: it completes the container as a value of the outer level, or
    // of the document.
    EndValue();
}

void TqlJSONWriter::EndArray() {
    if (FState != TState::ArrayStart && FState != TState::ArrayNext)
        JSONAssertionFailure("common/src/json/qlUtils", "array end in this state");
    if (FStack.empty())
        JSONAssertionFailure("common/src/json/qlUtils", "state stack empty");
    FState = FStack.back();
    FStack.pop_back();
    Put(QLatin1Char(']'));
    EndValue();
}

void TqlJSONWriter::WriteName(const QString& name) {
    if (FState == TState::ObjectNext)
        Put(QLatin1Char(','));
    else if (FState != TState::ObjectStart)
        JSONAssertionFailure("common/src/json/qlUtils", "name outside an object");
    WriteJsonString(FLowerCaseNames ? LowerCaseText(name) : name);
    Put(QLatin1Char(':'));
    FState = TState::MemberValue;
}

void TqlJSONWriter::WriteString(const QString& text) {
    BeginValue();
    WriteJsonString(text);
    EndValue();
}

void TqlJSONWriter::WriteNumber(const QString& text) {
    BeginValue();
    // The text goes out unquoted and unchecked, so the caller must pass a valid JSON number.
    Put(text);
    EndValue();
}

void TqlJSONWriter::WriteBoolean(bool value) {
    BeginValue();
    Put(value ? u"true" : u"false");
    EndValue();
}

void TqlJSONWriter::WriteNull() {
    BeginValue();
    Put(u"null");
    EndValue();
}

void TqlJSONWriter::AppendJsonString(QString& out, const QString& text) {
    out.reserve(out.size() + text.size() + 2);
    out += QLatin1Char('"');
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    // Start of the characters not yet copied; unescaped stretches are appended in one go.
    const QChar* run = p;
    auto flush = [&](const QChar* upto) {
        if (upto > run)
            out.append(run, upto - run);
    };
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        // U+0020 to U+00FF pass unchanged, except the quote, backslash and slash.
        if (c >= 0x20 && c < 0x100 && c != u'"' && c != u'\\' && c != u'/')
            continue;
        flush(p);
        run = p + 1;
        switch (c) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'/': out += QLatin1String("\\/"); break;
        case 0x08: out += QLatin1String("\\b"); break;
        case 0x09: out += QLatin1String("\\t"); break;
        case 0x0A: out += QLatin1String("\\n"); break;
        case 0x0C: out += QLatin1String("\\f"); break;
        case 0x0D: out += QLatin1String("\\r"); break;
        default: {
            const char esc[6] = {'\\',         'u', kHex[(c >> 12) & 0xF], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF],
                                 kHex[c & 0xF]};
            out += QLatin1String(esc, 6);
        }
        }
    }
    flush(p);
    out += QLatin1Char('"');
}
