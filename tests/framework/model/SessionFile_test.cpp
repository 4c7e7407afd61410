#include <gtest/gtest.h>

#include <QFile>

#include "support/FakeModel.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/USessionValues.h"
#include "support/TestSupport.h"

using namespace modeltest;
using testsupport::DataPath;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(SessionValues, FormsReadAlike) {
    TempDir dir;
    const QString file = dir.File("v.qlx");
    WriteBytes(file, "[convert]\r\nA=-1\r\nB=1\r\nC=yes\r\nD=0x1F\r\nE=  \" x|y |z \"  \r\nF=  a|b|c  \r\nG=\r\n");
    TSessionReader r(file);
    EXPECT_TRUE(r.ReadBool("Convert", "a", false));
    EXPECT_TRUE(r.ReadBool("Convert", "B", false));
    EXPECT_FALSE(r.ReadBool("Convert", "C", false));  // no integer: the default
    EXPECT_EQ(r.ReadInteger("Convert", "D", 0), 31);
    EXPECT_EQ(r.ReadString("Convert", "E"), " x|y |z ");  // one pair of quotes removed
    EXPECT_EQ(r.ReadList("Convert", "F"), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(r.ReadList("Convert", "G").isEmpty());
    EXPECT_EQ(r.ReadString("Convert", "Missing", "def"), "def");
    EXPECT_EQ(TSessionReader(dir.File("none.qlx")).ReadInteger("Convert", "D", 7), 7);
}

TEST(SessionValues, LineBreaksCannotInjectKeysOrSections) {
    TempDir dir;
    const QString file = dir.File("v.qlx");
    TSessionWriter w(file);
    w.WriteString("Convert", "LogFile", "run.log\r\n[Other]\r\nErrorsToAllow=1\nx");
    w.WriteInteger("Convert", "ErrorsToAllow", 50);
    TSessionReader r(file);
    EXPECT_EQ(r.SectionNames(), QStringList({"Convert"}));
    EXPECT_EQ(r.ReadString("Convert", "LogFile"), "run.log  [Other]  ErrorsToAllow=1 x");
    EXPECT_EQ(r.ReadInteger("Convert", "ErrorsToAllow", 0), 50);
}

TEST(SessionValues, WriterKeepsOtherKeysAndReplacesInPlace) {
    TempDir dir;
    const QString file = dir.File("v.qlx");
    WriteBytes(file, "[Convert]\r\nA=1\r\nMine=keep\r\nB=2\r\n[Other]\r\nX=y\r\n");
    TSessionWriter w(file);
    w.WriteString("convert", "a", "10");
    w.WriteString("Convert", "C", "3");
    EXPECT_EQ(ReadBytes(file), QByteArray("[Convert]\r\na=10\r\nMine=keep\r\nB=2\r\nC=3\r\n[Other]\r\nX=y\r\n"));
}

TEST(ConvertTypeOptions, DetectsLegacySectionsAndDestTypes) {
    TFactoryScope scope;
    struct Case {
        const char* File;
        const char* Section;
        const char* Source;
        const char* Dest;
    } cases[] = {
        {"legacy_unload_selectfile.qlx", "Unload", "Txt", "Txt"},   // SelectFile + FileType csv
        {"legacy_import_and_unload.qlx", "Unload", "Xml", "Json"},  // "[unload]" is looked for first
        {"legacy_export_and_convert.qlx", "Export", "Json", "Sql"},
        {"convert_with_marker_in_value.qlx", "Convert", "Txt", "Excel"},  // "[load]" inside a value
        {"no_known_section.qlx", "", "File", "File"},                     // the extension's kind "FileToFile"
    };
    for (const Case& c : cases) {
        const QString path = DataPath(QStringLiteral("model/") + c.File);
        EXPECT_EQ(TConvertTypeOptions::DetectSection(path), c.Section) << c.File;
        std::unique_ptr<TConvertTypeOptions> o = TConvertTypeOptions::FromFile(path);
        if (!o)
            o = TConvertTypeOptions::FromTypeName(scope.Factory.GetConvertTypeByExtension(".qlx"));
        if (o->DestType == "SelectFile")
            o->DestType = TConvertTypeOptions::ReadLegacyDestType(path);
        EXPECT_EQ(o->SourceType, c.Source) << c.File;
        EXPECT_EQ(o->DestType, c.Dest) << c.File;
    }
}

TEST(ConvertTypeOptions, ShapesDescribeAndCase) {
    struct Case {
        const char* Source;
        const char* Dest;
        bool OneToOne, ManyToOne, ManyToMany;
    } cases[] = {{"Txt", "Excel", true, false, false},
                 {"TxtSet", "Txt", false, true, false},
                 {"TxtSet", "XmlSet", false, false, true},
                 {"Txt", "TxtSet", false, false, false}};
    for (const Case& c : cases) {
        auto o = Types(c.Source, c.Dest);
        EXPECT_EQ(o->Is1To1(), c.OneToOne) << c.Source << c.Dest;
        EXPECT_EQ(o->IsNTo1(), c.ManyToOne) << c.Source << c.Dest;
        EXPECT_EQ(o->IsNToN(), c.ManyToMany) << c.Source << c.Dest;
    }
    auto a = Types("Txt", "Excel"), b = Types("txt", "Excel");
    EXPECT_FALSE(a->Equals(*b));
    EXPECT_EQ(a->Describe(), "ConvertType: FileToFile, SourceType: Txt, DestType: Excel, SourceStoreType: ");
    auto f = TConvertTypeOptions::FromTypeName("TxtToExcel");
    EXPECT_EQ(f->SourceType, "Txt");
    EXPECT_EQ(f->DestType, "Excel");
    EXPECT_TRUE(TConvertTypeOptions::FromTypeName("Nothing")->SourceType.isEmpty());
    a->SourceType.clear();
    EXPECT_EQ(TConvertTypeOptions::CloneFilled(*a)->SourceType, "File");
    EXPECT_TRUE(IsSetType("TxtSet"));
    EXPECT_FALSE(IsSetType("Txt"));
    EXPECT_EQ(SetBaseType("TxtSet"), "Txt");
    EXPECT_EQ(SetBaseType("Txt"), "");
    EXPECT_EQ(SetItemsName("TxtSet"), "files");
    EXPECT_EQ(SetItemsName("TableSet"), "tables");
}
