/*
 * Checks how the INI source options turn a file name and a section into an item name, a sample and
 * a reader for the conversion, and how they survive a session file. Setting the file names the
 * item after the file, and a named section then takes over. The sample must be read before the
 * column names are there, and the conversion must still start at the first record.
 */
#include <gtest/gtest.h>

#include "framework/engine/UDataReader.h"
#include "formats/ini/UIniReader.h"
#include "formats/ini/UIniSourceOptions.h"
#include "support/TestSupport.h"

using testsupport::DataPath;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {
// make_unique runs only the constructor, so AfterConstruction is called by hand before a test uses
// the object.
std::unique_ptr<TIniSourceOptions> NewOptions() {
    auto o = std::make_unique<TIniSourceOptions>();
    o->AfterConstruction();
    return o;
}
// The group of the session file that holds the options, matching the "[Convert]" written below; it
// is not a section of the INI file.
const QString Section = QStringLiteral("Convert");
}  // namespace

TEST(IniSourceOptions, SectionNamesTheItemAndTheSample) {
    auto o = NewOptions();
    const QString shops = DataPath(QStringLiteral("ini-source/shops.ini"));
    o->SetFileName(shops);
    EXPECT_EQ(o->ItemName, QStringLiteral("shops"));
    // "Default" and "[]" are no names to show, so the item keeps the file's name; only "B"
    // replaces it.
    o->SetDataSection(QStringLiteral("Default"));
    EXPECT_EQ(o->ItemName, QStringLiteral("shops"));
    o->SetDataSection(QStringLiteral("[]"));
    EXPECT_EQ(o->ItemName, QStringLiteral("shops"));
    o->SetDataSection(QStringLiteral("B"));
    EXPECT_EQ(o->ItemName, QStringLiteral("B"));
    EXPECT_EQ(o->GetSourceText(), shops + QStringLiteral(" Section: B"));

    // A folder item points the options at another file: the section still names it.
    o->SetDataSource(shops);
    EXPECT_EQ(o->ItemName, QStringLiteral("shops"));
    // Until the sample is read the item bears the file's name; reading it brings the section's
    // name back.
    o->ReadSourceSample();
    EXPECT_EQ(o->ItemName, QStringLiteral("B"));
    // The line without "=" is a key without value.
    EXPECT_EQ(o->ColumnNames, (QStringList{"city", "city", "open", "line without equals"}));
    ASSERT_EQ(o->SampleRows.size(), 1);
    EXPECT_EQ(o->SampleRows[0], (QStringList{"Paris", "Lyon", "\"yes\" and more", ""}));

    // The conversion reads the one record although the sample read it first.
    TDataReader* reader = o->PrepareConvert();
    // Column indexes start at 0, so 1 is the second "city", whose value "Lyon" shows that a
    // repeated key keeps its own column.
    reader->Open();
    ASSERT_TRUE(reader->HasMore());
    reader->Next();
    EXPECT_EQ(reader->GetColumnValue(1), QStringLiteral("Lyon"));
    EXPECT_FALSE(reader->HasMore());
    reader->Close();
}

TEST(IniSourceOptions, SessionKeepsTheStoredSection) {
    TempDir dir;
    const QString session = dir.File(QStringLiteral("s.qlx"));
    WriteBytes(session, "[Convert]\r\n");
    auto o = NewOptions();
    o->SetFileName(DataPath(QStringLiteral("ini-source/shops.ini")));
    o->SetDataSection(QStringLiteral("B"));
    o->SaveToFile(session, Section);
    EXPECT_TRUE(testsupport::ReadBytes(session).contains("DataSection=B"));

    auto loaded = NewOptions();
    loaded->LoadFromFile(session, Section);
    EXPECT_EQ(loaded->DataSection(), QStringLiteral("B"));
    EXPECT_EQ(loaded->ItemName, QStringLiteral("B"));
    EXPECT_TRUE(loaded->Equals(*o));
    loaded->ReadSourceSample();
    EXPECT_EQ(loaded->DataSection(), QStringLiteral("B"));
    EXPECT_EQ(loaded->IniReader()->Section(), QStringLiteral("B"));
    EXPECT_EQ(loaded->ColumnNames.value(0), QStringLiteral("city"));

    // The section counts in Equals: the same file with another section is a different source.
    loaded->SetDataSection(QStringLiteral("A"));
    EXPECT_FALSE(loaded->Equals(*o));

    // A session without the key reads an empty section: the file's "Default".
    WriteBytes(session,
               "[Convert]\r\nSourceFile=" + DataPath(QStringLiteral("ini-source/person.properties")).toUtf8() + "\r\n");
    auto props = NewOptions();
    props->LoadFromFile(session, Section);
    EXPECT_EQ(props->DataSection(), QString());
    // With an empty section the source text is the path alone, without the " Section: " part.
    EXPECT_EQ(props->GetSourceText(), DataPath(QStringLiteral("ini-source/person.properties")));
    props->ReadSourceSample();
    EXPECT_EQ(props->ColumnNames, (QStringList{"name", "city"}));
    EXPECT_EQ(props->ItemName, QStringLiteral("person"));
}
