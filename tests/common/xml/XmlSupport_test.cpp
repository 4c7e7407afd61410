// The streams, the string table and the typed value texts beneath the library.
#include <gtest/gtest.h>

#include <set>

#include "XmlTestSupport.h"
#include "common/src/xml/UXmlTextUtil.h"
#include "common/src/xml/UxdStreams.h"
#include "support/TestSupport.h"

// Pins the observable behaviour of the XML library's lower layers with exact figures: capacities,
// ids and written texts. A table test interns or adds texts, notes the ids or the count, then
// clears, truncates or grows the table and asks again, so a wrong index shows up as a changed id.
// The number and value tests compare against literal texts, which makes output format changes fail
// here. Each test builds its own objects, so none relies on another having run.
TEST(XmlSupport, MemoryStreamGrowth) {
    TxdFastMemStream s(0);
    EXPECT_EQ(s.Capacity(), 4);
    s.Write("0123456789", 10);
    // Ten bytes do not fit the initial 4, and the stream reserves beyond the need: 12 here, 6144
    // for the single write of 5000 below. A changed growth rule changes these figures.
    EXPECT_EQ(s.Capacity(), 12);
    TxdStringStream big;
    const std::string block(5000, 'x');
    big.Write(block.data(), 5000);
    EXPECT_EQ(big.Capacity(), 6144);
    // The position stands at 5 when the size drops to 2, so it must be pulled back to the new end.
    s.Seek(5, TxdStream::soBeginning);
    s.SetSize(2);
    EXPECT_EQ(s.Position(), 2);
    // Seeking past the end is allowed; the read there delivers zero bytes.
    s.Seek(50, TxdStream::soBeginning);
    char c;
    EXPECT_EQ(s.Read(&c, 1), 0);
}

TEST(XmlSupport, BufferWriterPassesWholeChunks) {
    TxdStringStream sink;
    {
        TxdBufferWriter w(&sink, 256);
        const std::string data(600, 'a');
        w.Write(data.data(), 600);
        // Two full chunks of 256 have reached the sink; the other 88 bytes wait in the writer.
        EXPECT_EQ(sink.Size(), 512);
        EXPECT_EQ(testsupport::ExceptionMessage([&] { w.Read(nullptr, 1); }), "not implemented");
    }
    // Leaving the inner scope destroys the writer, which hands on the remaining 88 bytes. The sink
    // must therefore outlive it.
    EXPECT_EQ(sink.Size(), 600);
}

TEST(XmlSupport, StringTable) {
    TxdStringTable t;
    EXPECT_EQ(t.Intern("a"), 1);
    EXPECT_EQ(t.Intern("a"), 1);
    // Id 0 is reserved for the empty text, so real texts count from 1; an id not given out also
    // reads as empty.
    EXPECT_EQ(t.Intern(""), 0);
    EXPECT_EQ(t.GetStringById(0), "");
    EXPECT_EQ(t.GetStringById(9), "");
    t.Clear();
    EXPECT_EQ(t.Intern("b"), 1);
    EXPECT_LT(TxdString::Compare("ab", "abc"), 0);
    EXPECT_LT(TxdString::Compare("ab", "ba"), 0);
    // The order is not alphabetical: "acb" comes before "abc". A search of the sorted list has to
    // use this same comparison.
    EXPECT_LT(TxdString::Compare("acb", "abc"), 0);
    t.Intern("abc");
    t.Intern("acb");
    int index = -1;
    EXPECT_TRUE(t.Sorted().Find("acb", index));
    EXPECT_EQ(t.Sorted().GetItems(index)->AsString(), "acb");
}

// Many texts, alike but for one byte (inside the hashed words or the tail,
// holding NUL bytes too): each keeps the id of its first appearance through
// the index's growth, and the sorted list holds each once.
TEST(XmlSupport, StringTableKeepsIdsOfManyTexts) {
    std::vector<std::string> texts;
    // Length runs from 1 to 37 and the changed byte is i / 37 cut to eight bits, so texts recur: i
    // = 0 and i = 9472 both give a single NUL byte.
    for (int i = 0; i < 30000; ++i) {
        std::string text(size_t(1 + i % 37), 'x');
        text[size_t(i) % text.size()] = char(i / 37);
        texts.push_back(text);
    }
    TxdStringTable t;
    std::vector<int32_t> ids;
    for (int round = 0; round < 2; ++round) {
        t.Clear();
        ids.clear();
        int32_t next = 1;
        for (const std::string& text : texts) {
            // Both ways of adding alternate and must share one index. InternOwned gets a copy, so
            // texts stays intact for the checks below.
            const int32_t id = ids.size() % 2 ? t.Intern(text) : t.InternOwned(std::string(text));
            ASSERT_LE(id, next);  // a new text takes the next id
            if (id == next)
                ++next;
            ids.push_back(id);
        }
        ASSERT_EQ(t.Count(), next - 1);
        for (size_t i = 0; i < texts.size(); ++i) {
            // Asked again after all growth, a known text must return its old id and add no entry;
            // the count is compared with the distinct texts afterwards.
            ASSERT_EQ(t.Intern(texts[i]), ids[i]) << i;
            ASSERT_EQ(t.StringRef(ids[i]), texts[i]) << i;
        }
    }
    const std::set<std::string> distinct(texts.begin(), texts.end());
    EXPECT_EQ(size_t(t.Count()), distinct.size());
    const TxdStringList& sorted = t.Sorted();
    ASSERT_EQ(sorted.Count(), t.Count());
    for (int i = 1; i < sorted.Count(); ++i)
        ASSERT_LT(sorted.GetItems(i - 1)->CompareTo(*sorted.GetItems(i)), 0);
    for (const std::string& text : distinct) {
        int index = -1;
        ASSERT_TRUE(sorted.Find(text, index));
        EXPECT_EQ(sorted.GetItems(index)->Id, t.Intern(text));
    }
}

// Dropping the texts added last leaves the table as it was before them, also
// across the index's growth; texts added again take the freed ids.
TEST(XmlSupport, StringTableTruncateUndoesTheLastTexts) {
    TxdStringTable t;
    std::vector<std::string> kept;
    // 7919 and 1000 have no common factor, so the 700 numbers are all different (0, 919, 838, ...)
    // and mark is 700.
    for (int i = 0; i < 700; ++i)
        kept.push_back("keep" + std::to_string(i * 7919 % 1000));
    for (const std::string& s : kept)
        t.Intern(s);
    const int32_t mark = t.Count();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 5000 * (round + 1); ++i)
            t.InternOwned("drop" + std::to_string(i) + std::string(size_t(i % 5), '\0'));
        // Interning a kept text after the mark only finds it; the truncation must not take it
        // away.
        t.Intern(kept[5]);
        t.Truncate(mark);
        ASSERT_EQ(t.Count(), mark);
        for (size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ(t.StringRef(t.Intern(kept[i])), kept[i]);
        ASSERT_EQ(t.Count(), mark);
        // The dropped text for i = 1 ended in a NUL byte, so this is a different text; it takes
        // the first freed id, 701.
        EXPECT_EQ(t.Intern("drop1"), mark + 1);
        t.Truncate(mark);
        EXPECT_EQ(t.StringRef(mark + 1), "");
    }
    EXPECT_EQ(t.Sorted().Count(), mark);
    t.Truncate(0);
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.ByteCount(), 0);
    EXPECT_EQ(t.Intern("again"), 1);
}

// Texts added without the index take ids of their own, which Intern never
// gives back; mixed with interned texts they survive the index's growth and
// a truncation leaves the interned ones found as before.
TEST(XmlSupport, StringTableTextsAddedWithoutTheIndex) {
    TxdStringTable t;
    const int32_t name = t.Intern("name");
    EXPECT_EQ(t.AddText(""), 0);
    const int32_t first = t.AddText("name");
    EXPECT_NE(first, name);
    EXPECT_EQ(t.StringRef(first), "name");
    EXPECT_EQ(t.Intern("name"), name);
    const int32_t mark = t.Count();
    std::vector<int32_t> added;
    // Only 50 different texts occur, yet each call makes its own entry, with indexed texts strewn
    // between them.
    for (int i = 0; i < 3000; ++i) {
        added.push_back(t.AddText("value " + std::to_string(i % 50)));
        if (i % 100 == 0)
            ASSERT_EQ(t.Intern("kind" + std::to_string(i)), t.Intern("kind" + std::to_string(i)));
    }
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(t.StringRef(added[size_t(i)]), "value " + std::to_string(i % 50)) << i;
    EXPECT_EQ(t.Intern("name"), name);
    // An added text is not found: interning it makes an indexed entry.
    const int32_t interned = t.Intern("value 7");
    EXPECT_NE(interned, added[7]);
    EXPECT_EQ(t.Intern("value 7"), interned);
    t.Truncate(mark);
    ASSERT_EQ(t.Count(), mark);
    EXPECT_EQ(t.Intern("name"), name);
    // The index must have forgotten this text: a stale entry would return its former, higher id
    // instead of 3.
    EXPECT_EQ(t.Intern("kind100"), mark + 1);
    EXPECT_EQ(t.StringRef(first), "name");
}

TEST(XmlSupport, FloatTexts) {
    // Digits counts significant digits: 987654321 at 6 keeps 987654, then either an exponent or
    // filling zeros. A leading zero before the point is dropped.
    struct Case {
        double Value;
        int Digits;
        bool Exponent;
        const char* Text;
    } cases[] = {
        {0.5, 6, true, ".5"},
        {100, 6, true, "100"},
        {1234567, 6, true, "1234570"},
        {1.5e10, 6, true, "1.50000E10"},
        {987654321, 6, true, "9.87654E8"},
        {987654321, 6, false, "987654000"},
        {0.005, 6, true, "5E-3"},
        {-2.25, 6, true, "-2.25"},
        {0, 6, true, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToXmlText(c.Value, c.Digits, c.Exponent), c.Text) << c.Value;
    EXPECT_EQ(testsupport::ExceptionMessage([] { FloatToXmlText(1, 0, true); }), "significant digits out of range");
    EXPECT_EQ(testsupport::ExceptionMessage([] { FloatToXmlText(1, 10, true); }), "significant digits out of range");
}

TEST(XmlSupport, TypedValues) {
    TXmlDocument doc;
    TXmlNode* r = doc.Root();
    r->SetName("r");
    r->SetValueAsBool(true);
    EXPECT_EQ(r->GetValue(), "true");
    for (const char* t : {"TRUE", "1", "-2"}) {
        r->SetValue(t);
        EXPECT_TRUE(r->GetValueAsBoolDef(false)) << t;
    }
    r->SetValue("yes");
    EXPECT_FALSE(r->GetValueAsBoolDef(false));
    // The reader with a default accepts a decimal comma, while the strict one throws on the same
    // text.
    r->SetValue("2,5");
    EXPECT_DOUBLE_EQ(r->GetValueAsFloatDef(0), 2.5);
    EXPECT_THROW(r->GetValueAsFloat(), Exception);
    // The clock time is written unshifted with a Z, and reading gives back the same date and time
    // without a zone conversion.
    r->SetValueAsDateTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(r->GetValue(), "2020-01-02T03:04:05Z");
    EXPECT_EQ(r->GetValueAsDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    r->AddAttribute("e", "");
    // An attribute that is present but empty counts as having no value, so the default is
    // returned.
    EXPECT_EQ(r->AttributeAsStringDef("e", "d"), "d");
    doc.WriteDefaultValues = false;
    // The value equals its default, so with WriteDefaultValues off no attribute is created.
    r->SetAttributeAsInteger("n", 5, 5);
    EXPECT_FALSE(r->HasAttribute("n"));
    doc.WriteDefaultValues = true;
    r->SetAttributeAsInteger("n", 5, 5);
    EXPECT_EQ(r->GetAttributeValueByName("n"), "5");
    r->SetChildAsHex("c", 0xFF, 4, 0);
    EXPECT_EQ(r->ChildAsIntegerDef("c", 0), 255);
    const uint8_t bytes[3] = {1, 2, 3};
    r->SetBinary(bytes, 3);
    // Base64 turns three bytes into four characters; "QQ==" below has two padding characters,
    // leaving 3 - 2 = 1 byte.
    EXPECT_EQ(r->GetValue().size(), 4u);
    EXPECT_EQ(r->GetBinarySize(), 3);
    uint8_t back[3] = {};
    r->ReadBinary(back, 3, 0);
    EXPECT_EQ(back[2], 3);
    r->SetValue("QQ==");
    EXPECT_EQ(r->GetBinarySize(), 1);
    EXPECT_EQ(DateTimeToIsoText(QDateTime(QDate(2003, 1, 2), QTime(12, 0)), true, true, 3, false),
              "2003-01-02T12:00:00.000Z");
    // A break precedes each group of four and also closes the text, even after the short last
    // group.
    EXPECT_EQ(InsertLineBreaks("0123456789", "\n", 4), "\n0123\n4567\n89\n");
}
