/*
 * Pins down how the JSON value tree behaves through its public calls: lookup, setting, ownership,
 * merging, copying, falsiness, encodings and text left after the first value. Many tests build a
 * tree from a short literal, act on it and compare its serialised form, so a change in member
 * order or padding shows up as a changed string. Expected failures are turned into their message
 * text and compared the same way. The encoding and trailing-text tests also write the bytes to a
 * temporary file, so that memory and file reading are held to the same results.
 */
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/QtPrinters.h"

#include "common/src/json/qlJSON.h"
#include "common/src/json/qlUtils.h"
#include "common/src/json/qlXXHash.h"

namespace {

using V = TqlJSONValue;

// The result owns the whole tree, so a raw pointer taken from it is good only while this pointer
// lives.
std::unique_ptr<V> P(const char* text) { return V::ParseString(QString::fromUtf8(text)); }

// Runs the action and hands back the text of the JSON exception it raised. The fixed "(no error)"
// makes a missing exception fail the comparison; exceptions of other types pass through to the
// test runner.
QString Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const EqlJSONException& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

TEST(JsonValue, XXHash32MatchesThePublishedVectors) {
    EXPECT_EQ(XXHash32("", 0), 0x02CC5D05u);
    EXPECT_EQ(XXHash32("a", 1), 0x550D7456u);
    EXPECT_EQ(XXHash32("abc", 3), 0x32D153FFu);
    // 39 bytes, so two full 16-byte stripes and a 7-byte tail are hashed; the shorter inputs above
    // exercise the tail handling alone.
    const char* longer = "Nobody inspects the spammish repetition";
    EXPECT_EQ(XXHash32(longer, strlen(longer)), 0xE2293B2Fu);
}

TEST(JsonValue, IndexAccessOutOfRangeGivesNothing) {
    const auto a = P("[10,20]");
    EXPECT_EQ(V::GetElement(a.get(), -1), nullptr);
    EXPECT_EQ(V::GetElement(a.get(), 2), nullptr);
    EXPECT_EQ(V::GetName(a.get(), -1), QString());
    // An array takes a name that reads as a decimal index, so "1" finds 20, while "x" finds
    // nothing.
    EXPECT_EQ(V::ValueText(V::GetItem(a.get(), QStringLiteral("1"))), QStringLiteral("20"));
    EXPECT_EQ(V::GetItem(a.get(), QStringLiteral("x")), nullptr);
    EXPECT_EQ(V::ValueText(V::GetValue(a.get(), QVariant(1))), QStringLiteral("20"));
    EXPECT_EQ(V::GetElement(nullptr, 0), nullptr);
    EXPECT_EQ(V::ValueText(nullptr), QStringLiteral("undefined"));
    EXPECT_EQ(V::ToString(nullptr), QString());
    const auto o = P("{\"k\":true}");
    EXPECT_EQ(V::GetName(o.get(), 0), QStringLiteral("k"));
    EXPECT_EQ(V::ValueText(V::GetValue(o.get(), QVariant(QStringLiteral("k")))), QStringLiteral("true"));
    // An object has no text of its own and gives the same "undefined" as a null pointer, so this
    // text cannot tell the two apart.
    EXPECT_EQ(V::ValueText(o.get()), QStringLiteral("undefined"));
}

TEST(JsonValue, SettingElementsAndMembers) {
    auto a = P("[1,2,3]");
    // Setting past the end fills the gap with nulls: three elements and index 5 put nulls at 3 and
    // 4.
    a->SetElementAt(5, P("9"));
    EXPECT_EQ(a->ToString(), QStringLiteral("[1,2,3,null,null,9]"));
    // A null pointer at the last index drops that element, taking the length from 6 to 5. At index
    // 0, below, it leaves a JSON null instead, so the later elements keep their positions.
    a->SetElementAt(5, nullptr);
    a->SetElementAt(0, nullptr);
    EXPECT_EQ(a->ToString(), QStringLiteral("[null,2,3,null,null]"));
    EXPECT_EQ(Message([&] { a->SetElementAt(-1, P("1")); }), QStringLiteral("Invalid array index \"-1\""));
    EXPECT_EQ(Message([&] { a->SetItemByName(QStringLiteral("x"), P("1")); }),
              QStringLiteral("Invalid array member \"x\""));

    auto o = P("{\"a\":1}");
    o->SetItemByName(QStringLiteral("b"), P("[2]"));
    o->SetItemByName(QStringLiteral("a"), P("\"x\""));
    // No member stands at -1, so an object takes the index as a name and appends "-1". Replacing
    // "a" above kept its place at the front.
    o->SetElementAt(-1, P("0"));
    EXPECT_EQ(o->ToString(), QStringLiteral("{\"a\":\"x\",\"b\":[2],\"-1\":0}"));
    // Index 1 is in range here and means the second member, "b"; a null pointer removes it and
    // closes the gap.
    o->SetElementAt(1, nullptr);
    EXPECT_EQ(o->ToString(), QStringLiteral("{\"a\":\"x\",\"-1\":0}"));

    auto i = P("1");
    EXPECT_EQ(Message([&] { i->SetItemByName(QStringLiteral("m"), P("1")); }),
              QStringLiteral("Can't set member \"m\" of immediate value"));
    EXPECT_EQ(Message([&] { i->SetElementAt(3, P("1")); }),
              QStringLiteral("Can't set element \"3\" of immediate value"));
    // Built without a value it is Undefined, which has its own message apart from that of an
    // immediate value such as 1.
    TqlJSONImmediate undefined;
    EXPECT_EQ(Message([&] { undefined.SetItemByName(QStringLiteral("m"), P("1")); }),
              QStringLiteral("Can't set member \"m\" of Undefined"));
}

TEST(JsonValue, MovingAValueBetweenContainersTakesItOutOfItsOwner) {
    auto a = P("[{\"x\":1},2]");
    auto o = P("{\"m\":0}");
    V* inner = a->ElementAt(0);
    // The array still owns this value when the new unique_ptr is made. The setter has to detach it
    // from the array, or both containers would destroy it. Index 0 of the object is "m", so the
    // value goes in under that name.
    o->SetElementAt(0, std::unique_ptr<V>(inner));
    EXPECT_EQ(a->ToString(), QStringLiteral("[2]"));
    EXPECT_EQ(o->ToString(), QStringLiteral("{\"m\":{\"x\":1}}"));
    EXPECT_EQ(inner->Owner(), o.get());
    // The destructor unlinks the value from its owner, so the object ends up empty and will not
    // free it again. The pointer held in inner dangles from here on.
    delete o->ElementAt(0);  // a value with an owner leaves it when destroyed
    EXPECT_EQ(o->ElementCount(), 0);
}

TEST(JsonValue, MergeAndDeepCopy) {
    auto o = P("{\"a\":1,\"b\":{\"c\":2}}");
    const auto other = P("{\"b\":3,\"d\":[4]}");
    // The merge is shallow: "b" becomes 3 outright, its old object is not combined with anything,
    // and "d" goes to the end.
    o->MergeFrom(other.get());
    EXPECT_EQ(o->ToString(), QStringLiteral("{\"a\":1,\"b\":3,\"d\":[4]}"));
    const auto copy = o->DeepCopy();
    // Changed after the copy was taken; the copy still showing 1 proves that the two trees share
    // no values.
    o->SetItemByName(QStringLiteral("a"), P("5"));
    EXPECT_EQ(copy->ToString(), QStringLiteral("{\"a\":1,\"b\":3,\"d\":[4]}"));
    EXPECT_EQ(Message([&] { o->MergeFrom(P("[1]").get()); }), QStringLiteral("Can only extend Object with Object"));
    EXPECT_EQ(Message([&] { P("[1]")->MergeFrom(o.get()); }), QStringLiteral("Cannot extend arrays (yet)"));
    EXPECT_EQ(Message([&] { P("1")->MergeFrom(o.get()); }), QStringLiteral("Cannot extend immediate values"));
}

TEST(JsonValue, Falsiness) {
    // Zero is falsy in any spelling, as -0.0e5 shows, but the string "0" is not. 0012 and 1-2 are
    // accepted by the parser yet count as truthy, and so do empty containers.
    const struct {
        const char* Text;
        bool Falsy;
    } cases[] = {{"null", true},   {"\"\"", true},  {"\"0\"", false}, {"false", true}, {"true", false}, {"0", true},
                 {"-0.0e5", true}, {"0012", false}, {"1-2", false},   {"[]", false},   {"{}", false}};
    for (const auto& c : cases)
        EXPECT_EQ(P(c.Text)->IsFalsy(), c.Falsy) << c.Text;
}

// UTF-8, UTF-16 and UTF-32, each with its byte-order mark or without (told
// by where the NUL bytes stand), give the same tree; read from bytes, the
// check leaves all but UTF-8 to the parse of the decoded text.
TEST(JsonValue, FilesInEveryEncodingGiveTheSameTree) {
    QTemporaryDir dir;
    const QString text = QStringLiteral("{\"name\":\"Ærø €\",\"n\":[1,2]}");
    const QByteArray utf8 = text.toUtf8();
    QByteArray utf16le("\xFF\xFE", 2), utf16be("\xFE\xFF", 2);
    for (QChar c : text) {
        // Low byte first for little-endian, high byte first for big-endian: U+20AC becomes AC 20
        // in one and 20 AC in the other.
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // The two UTF-8 forms must stay first, since the check below expects success for indexes under
    // 2 only.
    QList<QByteArray> files = {utf8, QByteArray("\xEF\xBB\xBF") + utf8, utf16le, utf16be};
    for (const auto encoding :
         {QStringConverter::Utf16LE, QStringConverter::Utf16BE, QStringConverter::Utf32LE, QStringConverter::Utf32BE})
        for (const auto flag : {QStringConverter::Flag::Default, QStringConverter::Flag::WriteBom})
            files << QStringEncoder(encoding, flag).encode(text);
    for (int i = 0; i < files.size(); ++i) {
        qsizetype count = -1, first = 0;
        EXPECT_EQ(V::CheckWholeBytes(files[i], count, first), i < 2) << i;
        EXPECT_EQ(V::ValueText(V::GetItem(V::ParseWholeBytes(files[i]).get(), QStringLiteral("name"))),
                  QStringLiteral("Ærø €"))
            << i;
        const QString path = dir.filePath(QString::number(i));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(files[i]);
        // Closing flushes the buffered bytes, so the parse that opens the path next sees the whole
        // document.
        f.close();
        const auto v = V::ParseFile(path);
        ASSERT_TRUE(v) << i;
        EXPECT_EQ(V::ValueText(V::GetItem(v.get(), QStringLiteral("name"))), QStringLiteral("Ærø €")) << i;
    }
    // A file that is not there gives a null pointer, not an exception.
    EXPECT_EQ(V::ParseFile(dir.filePath(QStringLiteral("missing"))), nullptr);
}

// ParseString reads the first value and leaves the rest unread unless asked
// to check it; a file's document is always checked to its end.
TEST(JsonValue, TextAfterTheFirstValue) {
    struct TCase {
        const char* Text;
        bool Raises;  // with the rest checked
    };
    for (const TCase& c : {TCase{"{} []", true}, TCase{"{} // note", false}, TCase{"{} /* a */ ", false},
                           TCase{"{}\n{\"a\":1}", true}, TCase{"{}   ", false}}) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text);
        const auto first = V::ParseString(text, TqlJSONDuplicates::KeepLast, TqlJSONRest::Ignored);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->Kind(), TqlJSONKind::Object);
        // An empty object shows that the first value was returned, even where {"a":1} follows it.
        EXPECT_EQ(first->ElementCount(), 0);
        const QString checked =
            Message([&] { V::ParseString(text, TqlJSONDuplicates::KeepLast, TqlJSONRest::Checked); });
        EXPECT_EQ(checked.contains(QStringLiteral("Unexpected text after the value")), c.Raises)
            << checked.toStdString();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.json"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(c.Text));
        f.close();
        // Counts the callback's runs, because the comparison inside it would prove nothing if it
        // were not called. One run is expected even when the text after the value makes the parse
        // fail.
        int inspected = 0;
        const QString fromFile = Message([&] {
            V::ParseFile(path, [&](const QByteArray& bytes) {
                ++inspected;
                EXPECT_EQ(bytes, QByteArray(c.Text));
                return true;
            });
        });
        EXPECT_EQ(inspected, 1);
        EXPECT_EQ(fromFile.contains(QStringLiteral("Unexpected text after the value")), c.Raises)
            << fromFile.toStdString();
    }
}

TEST(JsonValue, KindNames) {
    EXPECT_EQ(JSONKindName(TqlJSONKind::Undefined), QStringLiteral("Undefined"));
    EXPECT_EQ(JSONKindName(TqlJSONKind::Boolean), QStringLiteral("Boolean"));
    EXPECT_EQ(P("\"s\"")->Kind(), TqlJSONKind::String);
    EXPECT_EQ(P("-1")->Kind(), TqlJSONKind::Number);
    // A parsed null is a real value with its own kind, distinct from Undefined and from a null
    // pointer.
    EXPECT_EQ(P("null")->Kind(), TqlJSONKind::Null);
}

}  // namespace
