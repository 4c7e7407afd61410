/*
 * Checks the JSON writer from two sides: text parsed and printed again must give the exact
 * escapes, and a writer driven by hand must throw on a misplaced call yet stay usable.
 */
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlJSONWriter.h"

namespace {

using V = TqlJSONValue;

TEST(JsonWriter, EscapesAsTheTableSays) {
    const auto v = V::ParseString(QString::fromUtf8("{\"a\":[1,\"x\\\"/é€\",true,null]}"));
    EXPECT_EQ(v->ToString(), QString::fromUtf8("{\"a\":[1,\"x\\\"\\/é\\u20AC\",true,null]}"));
    TqlJSONWriter w;
    w.WriteString(QString(QChar(0x01)) + QChar(0x08) + QChar(0x09) + QChar(0x0A) + QChar(0x0C) + QChar(0x0D) +
                  QChar(0x1F) + QLatin1Char('\\'));
    EXPECT_EQ(w.ToString(), QStringLiteral("\"\\u0001\\b\\t\\n\\f\\r\\u001F\\\\\""));
}

TEST(JsonWriter, NulAndCharactersBeyondTheBmpRoundTrip) {
    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QString::fromUtf8("\xF0\x9F\x98\x80");
    TqlJSONImmediate s(TqlJSONKind::String, text);
    const QString json = s.ToString();
    EXPECT_EQ(json, QStringLiteral("\"a\\u0000b\\uD83D\\uDE00\""));
    const auto back = V::ParseString(json);
    EXPECT_EQ(V::ValueText(back.get()), text);
    // The explicit length 7 (1 + 1 + 1 + 4 bytes) keeps the array from ending at the NUL.
    EXPECT_EQ(V::ValueText(back.get()).toUtf8(), QByteArray("a\0b\xF0\x9F\x98\x80", 7));
}

TEST(JsonWriter, StateMachineRefusesMisplacedValues) {
    TqlJSONWriter w(true);
    w.BeginObject();
    EXPECT_THROW(w.WriteNumber(QStringLiteral("1")), EqlJSONWriterError);
    w.WriteName(QStringLiteral("Key"));
    // The refused call leaves the name pending, so the array begun next becomes its value.
    EXPECT_THROW(w.EndObject(), EqlJSONWriterError);
    w.BeginArray();
    w.WriteNumber(QStringLiteral("1"));
    w.WriteNull();
    w.EndArray();
    w.EndObject();
    EXPECT_EQ(w.ToString(), QStringLiteral("{\"key\":[1,null]}"));
    EXPECT_EQ(w.State(), TqlJSONWriter::TState::Done);
}

}  // namespace
