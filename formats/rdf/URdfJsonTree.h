#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The small JSON tree the JSON-LD loader reads: members keep their order and
// repeated names. A stand-in until the project's JSON library serves the
// loader; only this file knows how the text is parsed.
//
// Reading is bounded: nesting deeper than MaxDepth is refused; errors name
// the file, line and column.
struct TRdfJsonValue {
    enum class TKind { Null, Bool, Number, String, Array, Object };

    TKind Kind = TKind::Null;
    QString Text;  // a string's text, a number as written, "true", "false", "null"
    QList<QPair<QString, TRdfJsonValue>> Members;
    QList<TRdfJsonValue> Elements;

    bool IsObject() const { return Kind == TKind::Object; }
    bool IsArray() const { return Kind == TKind::Array; }
    bool IsScalar() const { return Kind != TKind::Object && Kind != TKind::Array; }
    // The first member of that name, or null.
    const TRdfJsonValue* Member(const QString& name) const;
};

constexpr int RdfJsonMaxDepth = 512;

TRdfJsonValue ParseRdfJsonFile(const QString& fileName);
TRdfJsonValue ParseRdfJson(const QByteArray& data, const QString& fileName);
