#pragma once
// A document read a piece at a time beside the same document parsed whole:
// the elements of its root array, or the error with its place.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "tests/common/json/JsonFlatCompare.h"
#include "common/src/json/qlJSON.h"
#include "common/src/json/qlJSONStream.h"
#include "common/src/json/qlUtils.h"

namespace jsonstream {

// An element as the comparison shows it: an object by its members, anything else as compact JSON.
inline QString Describe(const TqlJSONValue* value) {
    return value && value->IsObject() ? QStringLiteral("{") + jsonflat::TreeMembers(value) + QStringLiteral("}")
                                      : TqlJSONValue::ToString(value);
}

inline QString ErrorText(const EqlJSONParseError& e) {
    return e.Message() + QStringLiteral(" [%1:%2]").arg(e.Line).arg(e.Column);
}

// The whole parse of the file's text: "[e1|e2|...]" for a root array, <other>
// for another root, or the error. The rest after the value may hold
// characters up to U+0020 that a reader of files trims away.
inline QString WholeOutcome(const QByteArray& bytes) {
    QString text;
    try {
        text = BytesToText(bytes);
    } catch (const EqlJSONException& e) {
        return e.Message();  // no text of any encoding
    }
    auto parse = [](const QString& t) {
        const auto v = TqlJSONValue::ParseWholeText(t, TqlJSONDuplicates::KeepLast, TqlJSONSource::File);
        if (!v || !v->IsArray())
            return QStringLiteral("<other>");
        QStringList elements;
        for (int i = 0; i < v->ElementCount(); ++i)
            elements << Describe(v->ElementAt(i));
        return QLatin1Char('[') + elements.join(QLatin1Char('|')) + QLatin1Char(']');
    };
    try {
        return parse(text);
    } catch (const EqlJSONParseError& e) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1].unicode() <= 0x20)
            --end;
        if (end < text.size() && e.What.startsWith(QLatin1String("Unexpected text after the value"))) {
            try {
                return parse(text.left(end));
            } catch (const EqlJSONParseError&) {
            }
        }
        return ErrorText(e);
    }
}

// The same read a piece at a time from a file, each element built (or, with
// flat, scanned where the scan takes it); <utf-16> when it is not read so
// (text that is not UTF-8: UTF-16 or UTF-32),
// <scalar> for a root that is neither object nor array (the stream leaves it).
inline QString StreamOutcome(const QString& file, qsizetype pieceSize, bool flat, const QByteArray& head = {}) {
    try {
        TqlJSONDocumentStream stream(file, head, pieceSize);
        if (!stream.IsUtf8())
            return QStringLiteral("<utf-16>");
        const TqlJSONKind root = stream.EnterRoot();
        if (root == TqlJSONKind::String)
            return QStringLiteral("<scalar>");  // not read by the stream
        if (root != TqlJSONKind::Array) {
            stream.Finish();
            return QStringLiteral("<other>");
        }
        QStringList elements;
        TqlJSONFlatObject scanned;
        while (stream.HasElement()) {
            if (flat && stream.NextFlatElement(scanned))
                elements << QStringLiteral("{") + jsonflat::FlatMembers(scanned) + QStringLiteral("}");
            else
                elements << Describe(stream.NextElement().get());
        }
        stream.Finish();
        return QLatin1Char('[') + elements.join(QLatin1Char('|')) + QLatin1Char(']');
    } catch (const EqlJSONParseError& e) {
        return ErrorText(e);
    }
}

// Writes bytes to a file of dir; its path.
inline QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("doc.json"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

}  // namespace jsonstream
