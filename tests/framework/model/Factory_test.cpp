/*
 * Tests the session object factory from single names up to whole sessions. A file type and a role
 * are looked up to give a stem such as TxtSourceOptions; the stem becomes the qualified name
 * UTxtSourceOptions.TTxtSourceOptions, and the class of that name is created and cast to the base
 * the caller needs. NewSession combines these steps into a source set, a destination set and an
 * item map that suit the two types. The tests that create objects take their factory from
 * TFactoryScope.
 */
#include <gtest/gtest.h>

#include "support/FakeModel.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UFileItemMapDestColumnOptions.h"
#include "framework/model/UFileItemMapSourceColumnOptions.h"
#include "framework/model/UNItemSourceSetOptions.h"
#include "framework/model/UNToNItemMapOptions.h"
#include "support/TestSupport.h"

using namespace modeltest;

TEST(Factory, ProductTablesGiveStems) {
    TQuorlaneSessionObjectFactory f;
    f.AfterConstruction();
    // Source selects the lookup: true asks GetSourceTypeClass, false GetDestTypeClass. Types may
    // share a stem, as Txt, Csv and Tsv do on the source side. As a folder destination Excel has
    // stems of its own, while Xml and Json use the plain FolderContain ones; as a folder source
    // Excel shares FolderChoice with Rdf.
    struct Case {
        bool Source;
        const char* Type;
        const char* Role;
        const char* Stem;
    } cases[] = {
        {true, "Txt", "SourceOptions", "TxtSourceOptions"},
        {true, "Csv", "SourceOptions", "TxtSourceOptions"},
        {true, "Tsv", "SourceController", "TxtSourceController"},
        {true, "txt", "SourceUIPackage", "TxtSourceUIPackage"},
        {true, "Rdf", "SourceSetChoiceOptions", "FolderChoiceOptions"},
        {true, "Excel", "SourceSetChoiceController", "FolderChoiceController"},
        {false, "Csv", "DestOptions", "FileDestOptions"},
        {false, "Csv", "FileExportOptions", "TxtExportOptions"},
        {false, "Sql", "FileExportController", "SqlExportController"},
        {false, "Html", "FileExportUIPackage", "HtmlExportUIPackage"},
        {false, "Excel", "DestSetContainOptions", "ExcelFolderContainOptions"},
        {false, "Xml", "DestSetContainOptions", "FolderContainOptions"},
        {false, "Json", "DestSetContainController", "FolderContainController"},
        {false, "Excel", "DestSetContainUIPackage", "ExcelFolderContainUIPackage"},
        {false, "Xml", "DestUIPackage", "FileDestUIPackage"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Source ? f.GetSourceTypeClass(c.Type, c.Role) : f.GetDestTypeClass(c.Type, c.Role), c.Stem)
            << c.Type << "/" << c.Role;
}

TEST(Factory, LookupAndCreationErrors) {
    // f refers to a member of scope, so scope has to live as long as f is used.
    TFactoryScope scope;
    TTestFactory& f = scope.Factory;
    // These stems are registered, but no class exists under the names built from them. The stem
    // lookup therefore succeeds and the later creation fails, which separates the two errors.
    f.RegisterSourceClass("Unbuilt", "SourceOptions", "UnbuiltSourceOptions");
    f.RegisterDestClass("Unbuilt", "DestSetContainOptions", "UnbuiltContainOptions");
    // A known role without a stem for the type gives "Result Empty"; an unknown role gives
    // "TryGetValue False". Spelling matters: csv in lower case finds nothing under SourceOptions.
    // The calls are stored as functions so that each one runs, and throws, inside
    // ExceptionMessage.
    struct Case {
        std::function<void()> Call;
        const char* Message;
    } cases[] = {
        {[&] { f.GetSourceTypeClass("csv", "SourceOptions"); },
         "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: csv/SourceOptions"},
        {[&] { f.GetSourceTypeClass("Txt", "NoRole"); },
         "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: Txt/NoRole"},
        {[&] { f.GetDestTypeClass("Ini", "DestOptions"); },
         "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: Ini/DestOptions"},
        {[&] { f.GetDestTypeClass("Txt", "Nope"); },
         "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: Txt/Nope"},
        // A class that nothing registered: the class lookup fails cleanly.
        {[&] { f.NewSourceOptions("Unbuilt"); },
         "Can not find class type: UUnbuiltSourceOptions.TUnbuiltSourceOptions"},
        {[&] { f.NewDestSetContainOptions("Unbuilt"); },
         "Can not find class type: UUnbuiltContainOptions.TUnbuiltContainOptions"},
        {[&] { f.NewItemMapOptions(*Types("Txt", "TxtSet")); },
         "TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: ConvertType: FileToFile, "
         "SourceType: Txt, DestType: TxtSet, SourceStoreType: "},
        {[&] { f.NewSession(Types("Txt", "TxtSet")); },
         "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: ConvertType: FileToFile, "
         "SourceType: Txt, DestType: TxtSet, SourceStoreType: "},
        {[&] { f.DialogFor("Ini", "Dest"); }, "Error ItemType/DlgType: Ini/Dest"},
        {[&] { f.DialogFor("Txt", "Odd"); }, "Error ItemType/DlgType: Txt/Odd"},
    };
    // The two ConvertTypeOptions cases pair one source with a set of destinations, a shape the
    // factory has no objects for. NewSession already stops at the source set, so its message names
    // NewSourceSetOptions.
    for (const Case& c : cases)
        EXPECT_EQ(testsupport::ExceptionMessage(c.Call), c.Message);

    // A registered class of the wrong base fails the typed creation.
    f.RegisterSourceClass("Odd", "SourceOptions", "FakeExportOptions");
    // Here the class exists and is created, but it holds export options. The cast raises and names
    // the real type instead of handing out a pointer of the wrong type.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { f.NewSourceOptions("Odd"); }),
              "Cast Error: TObject to TSourceOptions, Real type: TFakeExportOptions");
}

TEST(Factory, ExtensionsSettingsAndDialogs) {
    TQuorlaneSessionObjectFactory f;
    f.AfterConstruction();
    EXPECT_TRUE(f.IsSessionFile("/tmp/a.qlx"));
    // IsSessionFile minds the case of the extension, whereas GetConvertTypeByExtension accepts
    // .QLX.
    EXPECT_FALSE(f.IsSessionFile("/tmp/a.QLX"));
    EXPECT_FALSE(f.IsSessionFile("/tmp/a.txt"));
    EXPECT_EQ(f.GetConvertTypeByExtension(".QLX"), "FileToFile");
    // An extension that belongs to no convert type gives an empty string, not an exception.
    EXPECT_EQ(f.GetConvertTypeByExtension(".txt"), "");
    const TSessionFileSetting s = f.GetSessionFileSetting("FileToFile");
    EXPECT_EQ(s.RegistrySubKey, "SessionList");
    EXPECT_EQ(s.Filter, "Quorlane Session (*.qlx)|*.qlx");
    EXPECT_EQ(s.DefaultExt, "qlx");
    EXPECT_EQ(s.Section, "Convert");
    // An unknown convert type doesn't raise either; the empty Section is how a caller can tell.
    EXPECT_TRUE(f.GetSessionFileSetting("Other").Section.isEmpty());
    EXPECT_FALSE(f.ShowAllFieldMapColumns());
    EXPECT_EQ(f.QualifiedClassName("TxtSourceOptions"), "UTxtSourceOptions.TTxtSourceOptions");
    EXPECT_EQ(f.OriginName("Txt"), "Txt_Origin");
    EXPECT_TRUE(f.IsFileSourceType("Rdf"));
    // The type has to be spelled exactly: Rdf is a file source type, rdf isn't.
    EXPECT_FALSE(f.IsFileSourceType("rdf"));

    // Setting carries what a shared dialog needs to know. TOpenTxtDlg gets the file type, so Csv
    // and Tsv can use the same form; the source folder dialog gets its list of filters; in the
    // other rows it is empty. SourceFirst on a set opens the dialog of the single type, so TsvSet
    // leads to TOpenTxtDlg with Tsv.
    struct Case {
        const char* Type;
        const char* Kind;
        const char* Form;
        const char* Setting;
    } cases[] = {
        {"Csv", "Source", "TOpenTxtDlg", "Csv"},
        {"Ini", "Source", "TOpenIniDlg", ""},
        {"TsvSet", "SourceFirst", "TOpenTxtDlg", "Tsv"},
        {"RdfSet", "SourceFirst", "TOpenRdfDlg", ""},
        {"IniSet", "SourceSet", "TOpenFolderDlg", "*.ini;*.properties;*.*"},
        {"ExcelSet", "SourceSet", "TOpenFolderDlg", "*.xls;*.xlsx;*.xlsb;*.xlsm;*.*"},
        {"Txt", "Dest", "TSaveTxtDlg", "Txt"},
        {"Sql", "Dest", "TSaveSqlDlg", ""},
        {"CsvSet", "DestSet", "TSaveTxtSetDlg", "Csv"},
        {"HtmlSet", "DestSet", "TSaveFileSetDlg", ""},
        {"JsonSet", "DestSet", "TSaveJsonSetDlg", ""},
        {"Table", "Summary", "TPreviewSummaryDlg", ""},
        {"Txt", "Summary", "TSimpleSummaryDlg", ""},
        {"TxtSet", "Convert", "TOutputAllDlg", ""},
        {"Txt", "Convert", "TOutputDlg", ""},
    };
    for (const Case& c : cases) {
        const TDialogChoice d = f.DialogFor(c.Type, c.Kind);
        EXPECT_EQ(d.FormClass, c.Form) << c.Type << "/" << c.Kind;
        EXPECT_EQ(d.Setting, c.Setting) << c.Type << "/" << c.Kind;
    }
}

TEST(Factory, ShapesMakeTheirSetsAndItemMaps) {
    TFactoryScope scope;
    // The Set suffix on either side decides the shape: none gives 1To1, one on the source NTo1,
    // one on both NToN. A lone source with a destination set isn't listed, because NewSession
    // refuses it, as LookupAndCreationErrors shows.
    struct Case {
        const char* Source;
        const char* Dest;
        const char* SourceSet;
        const char* DestSet;
        const char* ItemMap;
    } cases[] = {
        {"Fake", "Fake", "T1ItemSourceSetOptions", "T1ItemDestSetOptions", "T1To1ItemMapOptions"},
        {"FakeSet", "Fake", "TNItemSourceSetOptions", "T1ItemDestSetOptions", "TNTo1ItemMapOptions"},
        {"FakeSet", "FakeSet", "TNItemSourceSetOptions", "TNItemDestSetOptions", "TNToNItemMapOptions"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TConvertSession> s = scope.Factory.NewSession(Types(c.Source, c.Dest));
        EXPECT_EQ(s->SourceSetOptions()->ClassName(), c.SourceSet);
        EXPECT_EQ(s->DestSetOptions()->ClassName(), c.DestSet);
        EXPECT_EQ(s->ItemMapOptions()->ClassName(), c.ItemMap);
        // Whatever the shape, the sets hold options for the single item type: FakeSet also leads
        // to TFakeSourceOptions and, further down, to the DestType Fake.
        EXPECT_EQ(s->SourceSetOptions()->SourceOptions()->ClassName(), "TFakeSourceOptions");
        auto* dest = CheckedCast<TFileDestOptions>(s->DestSetOptions()->DestOptions());
        EXPECT_EQ(dest->ExportOptions()->ClassName(), "TFakeExportOptions");
        EXPECT_EQ(dest->DestType(), "Fake");
        EXPECT_EQ(s->Section(), "Convert");
        // ASSERT and not EXPECT, because entries 4 and 5 are read next and a shorter list would be
        // indexed out of range.
        ASSERT_EQ(s->Models().size(), 6u);
        EXPECT_EQ(s->Models()[4]->ClassName(), "TConvertRowsSelectOptions");
        EXPECT_EQ(s->Models()[5]->ClassName(), "TConvertMiscOptions");
    }
    auto s = scope.Factory.NewSession(Types("FakeSet", "FakeSet"));
    auto* map = CheckedCast<TNToNItemMapOptions>(s->ItemMapOptions());
    EXPECT_EQ(map->SourceColumnOptions()->ClassName(), "TFileItemMapSourceColumnOptions");
    EXPECT_EQ(map->DestColumnOptions()->ClassName(), "TFileItemMapDestColumnOptions");
    // The source options inside the set are told which shape they serve.
    EXPECT_EQ(CheckedCast<TNItemSourceSetOptions>(s->SourceSetOptions())->SourceOptions()->SetType, "SetTypeNToN");
}
