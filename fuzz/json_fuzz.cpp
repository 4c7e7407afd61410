// libFuzzer target of the JSON value library: the parser with both duplicate
// rules and the whole-text check, the writer's round trip, and the parse from
// UTF-8 bytes, which must give what the parse of the decoded text gives, and
// the flat scan of JSON Lines records, which must give the parsed members,
// and the document read a piece at a time, which must give its root array's
// elements or its error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <QDir>
#include <QFile>
#include <unistd.h>

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"
#include "tests/common/json/JsonStreamCompare.h"

namespace {
// An empty file of this process: what the stream reads after the bytes given to it.
QString EmptyFile() {
    const QString path =
        QDir::tempPath() + QStringLiteral("/json_fuzz_empty_") + QString::number(::getpid()) + QStringLiteral(".json");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    return path;
}

QString ErrorText(const EqlJSONParseError& e) {
    return QStringLiteral("error: ") + e.Message() + QLatin1Char(' ') + QString::number(e.Line) + QLatin1Char(':') +
           QString::number(e.Column);
}

// Compact JSON or the error of a whole-text parse.
template <typename TParse>
QString Outcome(TParse parse) {
    try {
        const auto value = parse();
        return value ? value->ToString() : QStringLiteral("<none>");
    } catch (const EqlJSONParseError& e) {
        return ErrorText(e);
    } catch (const EqlJSONException& e) {
        return QStringLiteral("refused: ") + e.Message();
    }
}
// A flat object scanned from bytes parses to the same members: the last of a
// repeated name, with the same texts.
void CheckFlatScan(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF") || FirstInvalidUtf8(bytes) >= 0)
        return;
    TqlJSONFlatObject flat;
    if (!flat.Scan(bytes))
        return;
    std::unique_ptr<TqlJSONValue> tree;
    try {
        tree = TqlJSONValue::ParseWholeUtf8(bytes);
    } catch (const EqlJSONParseError&) {
        abort();
    }
    if (!tree || !tree->IsObject())
        abort();
    const auto& members = flat.Members();
    QStringList names;
    for (const auto& m : members)
        names << TqlJSONFlatObject::Text(m.Name, m.NameEscaped);
    int kept = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.indexOf(names[i], i + 1) >= 0)
            continue;
        if (kept >= tree->ElementCount() || tree->NameAt(kept) != names[i] ||
            TqlJSONValue::ValueText(tree->ElementAt(kept)) != TqlJSONFlatObject::ValueText(members[size_t(i)]))
            abort();
        ++kept;
    }
    if (kept != tree->ElementCount())
        abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString text;
    try {
        text = BytesToText(bytes);
    } catch (const EqlJSONException& e) {
        // No text (a NUL first in no pattern, or units that are no UTF-32):
        // the parse from bytes refuses the same way.
        if (Outcome([&] { return TqlJSONValue::ParseWholeBytes(bytes); }) != QStringLiteral("refused: ") + e.Message())
            abort();
        return 0;
    }
    CheckFlatScan(bytes);
    try {
        const auto all = TqlJSONValue::ParseString(text, TqlJSONDuplicates::KeepAll);
        if (all)
            (void)all->DeepCopy();
    } catch (const Exception&) {
    }
    try {
        const auto value = TqlJSONValue::ParseWholeText(text);
        if (value) {
            // What the writer writes parses back to the same text.
            const QString json = value->ToString();
            const auto again = TqlJSONValue::ParseWholeText(json);
            if (!again || again->ToString() != json)
                abort();
        }
    } catch (const Exception&) {
    }
    const QString expected = Outcome([&] { return TqlJSONValue::ParseWholeText(text); });
    if (Outcome([&] { return TqlJSONValue::ParseWholeBytes(bytes); }) != expected)
        abort();
    qsizetype count = -1, first = 0;
    bool checked = false;
    try {
        checked = TqlJSONValue::CheckWholeBytes(bytes, count, first);
    } catch (const EqlJSONParseError& e) {
        if (ErrorText(e) != expected)
            abort();
    }
    if (checked && expected.startsWith(QLatin1String("error: ")))
        abort();
    // Read a piece at a time (the bytes as the first piece of an empty file):
    // the elements of a root array, or the error, of the whole parse.
    static const QString empty = EmptyFile();
    const QString streamed = jsonstream::StreamOutcome(empty, 1 + qsizetype(size % 7), size % 2 == 0, bytes);
    if (streamed != QLatin1String("<utf-16>") && streamed != QLatin1String("<scalar>") &&
        streamed != jsonstream::WholeOutcome(bytes))
        abort();
    return 0;
}
