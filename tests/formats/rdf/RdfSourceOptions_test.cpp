/*
 * Drives an options object from a session file to the reader it configures. The data mode and
 * class type set on it decide the item name, the source text and what equality compares. Sampling
 * fills the column names and sample rows from the file, and the reader then steps through the same
 * records by index. Each test builds its own options objects, so no mode or class type carries
 * over between tests.
 */
#include <gtest/gtest.h>

#include "formats/rdf/URdfReader.h"
#include "formats/rdf/URdfSourceOptions.h"
#include "framework/core/URttiUtil.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

using testsupport::DataPath;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {
// The object is looked up by a "unit.class" string, so a renamed class shows up when the tests
// run, not when they compile.
std::unique_ptr<TRdfSourceOptions> NewOptions() {
    auto o = TRttiUtil::CreateObjectAs<TRdfSourceOptions>(QStringLiteral("URdfSourceOptions.TRdfSourceOptions"));
    return o;
}
// Must match the "[Convert]" header that the session test writes by hand.
const QString Section = QStringLiteral("Convert");
}  // namespace

TEST(RdfSourceOptions, SessionKeysSourceTextAndEquality) {
    TempDir dir;
    const QString session = dir.File(QStringLiteral("s.qlx"));
    WriteBytes(session, "[Convert]\r\nSourceFile=a.ttl\r\n");
    auto o = NewOptions();
    o->LoadFromFile(session, Section);
    EXPECT_EQ(o->RdfDataMode, QString());  // absent keys read as empty text

    o->RdfDataMode = QStringLiteral("Relational");
    o->SetClassType(QStringLiteral("http://xmlns.com/foaf/0.1/Person"));
    EXPECT_EQ(o->ItemName, QStringLiteral("Person"));
    EXPECT_EQ(o->GetSourceText(),
              QStringLiteral("a.ttl DataMode: Relational ClassType: http://xmlns.com/foaf/0.1/Person"));
    // Saves over the file it was loaded from, so the second object below has to get its mode and
    // class type from the written keys.
    o->SaveToFile(session, Section);
    const QString text = QString::fromUtf8(testsupport::ReadBytes(session));
    EXPECT_TRUE(text.contains(QStringLiteral("RdfDataMode=Relational"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("RdfClassType=http://xmlns.com/foaf/0.1/Person"))) << text.toStdString();

    auto loaded = NewOptions();
    loaded->LoadFromFile(session, Section);
    EXPECT_EQ(loaded->RdfClassType(), o->RdfClassType());
    EXPECT_TRUE(loaded->Equals(*o));
    loaded->SetClassType(QStringLiteral("other"));
    EXPECT_FALSE(loaded->Equals(*o));

    // In S-P-O the class type counts neither in equality nor in the source text.
    o->RdfDataMode = QStringLiteral("S-P-O");
    // The class types still differ here ("other" against the Person IRI), so equality holds only
    // because both modes are now S-P-O.
    loaded->RdfDataMode = QStringLiteral("S-P-O");
    EXPECT_TRUE(loaded->Equals(*o));
    EXPECT_EQ(o->GetSourceText(), QStringLiteral("a.ttl DataMode: S-P-O"));
}

TEST(RdfSourceOptions, SampleAndReader) {
    auto o = NewOptions();
    o->SetFileName(DataPath(QStringLiteral("rdf/people.nt")));
    o->RdfDataMode = QStringLiteral("Relational");
    o->SetClassType(QStringLiteral("http://xmlns.com/foaf/0.1/Person"));
    o->ReadSourceSample();
    // A language tag makes a column of its own: "nick_en" stands apart from the plain "nick".
    EXPECT_EQ(o->ColumnNames,
              (QStringList{"subject", "type", "name", "mbox", "nick_en", "age", "knows", "homepage", "nick"}));
    ASSERT_EQ(o->SampleRows.size(), 2);
    EXPECT_EQ(o->SampleRows[1][0], QStringLiteral("http://example.org/people#bob"));
    EXPECT_EQ(o->ItemName, QStringLiteral("Person"));

    auto* reader = o->RdfReader();
    reader->Open();
    EXPECT_EQ(reader->GetTotalRows(), 2);
    EXPECT_FALSE(reader->IsTotalEstimated());
    // Indexes start at 0: with 2 rows, 1 is the last valid one and 2 is refused. The reader stays
    // usable after the exception.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { reader->GotoIndex(2); }),
              QStringLiteral("Index out range. Index: 2, Total: 2"));
    // GotoIndex stops before the record: HasMore is still true, and Next then loads row 1, whose
    // column 2 is "name".
    reader->GotoIndex(1);
    ASSERT_TRUE(reader->HasMore());
    reader->Next();
    EXPECT_EQ(reader->GetColumnValue(2), QStringLiteral("Bob \"the builder\" O'Neil\tJr."));
    EXPECT_FALSE(reader->HasMore());
    reader->Close();

    // A missing file is accepted as a name and reported only when the options are applied to the
    // reader.
    o->SetFileName(QStringLiteral("/no/such/file.ttl"));
    EXPECT_EQ(testsupport::ExceptionMessage([&] { o->ApplyToReader(); }),
              QStringLiteral("Can not find file: /no/such/file.ttl"));
}

// Any mode but "S-P-O" is the Relational one: the class type names the item,
// shows in the source text and counts in equality.
TEST(RdfSourceOptions, EveryModeButSpoIsRelational) {
    for (const QString mode : {"Relational", "", "relational", "SPO"}) {
        auto o = NewOptions();
        o->SetFileName(QStringLiteral("a.ttl"));
        o->RdfDataMode = mode;
        o->SetClassType(QStringLiteral("http://xmlns.com/foaf/0.1/Person"));
        EXPECT_EQ(o->ItemName, QStringLiteral("Person")) << mode.toStdString();
        // The mode appears as it was given, so the empty one leaves two blanks in a row:
        // "DataMode:  ClassType:".
        EXPECT_EQ(o->GetSourceText(), QStringLiteral("a.ttl DataMode: ") + mode +
                                          QStringLiteral(" ClassType: http://xmlns.com/foaf/0.1/Person"));
        // Differs from the first object in class type alone, so that alone must make them unequal.
        auto other = NewOptions();
        other->SetFileName(QStringLiteral("a.ttl"));
        other->RdfDataMode = mode;
        other->SetClassType(QStringLiteral("http://xmlns.com/foaf/0.1/Agent"));
        EXPECT_FALSE(other->Equals(*o)) << mode.toStdString();
    }
}
