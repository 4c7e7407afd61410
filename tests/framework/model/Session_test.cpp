#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

#include "support/FakeModel.h"
#include "framework/engine/UDataReader.h"
#include "framework/model/UConvertSession.h"
#include "platform/USafeFile.h"
#include "support/TestSupport.h"

using namespace modeltest;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

TFakeSourceOptions* Source(TConvertSession& s) {
    return CheckedCast<TFakeSourceOptions>(s.SourceSetOptions()->SourceOptions());
}

// A one-to-one session with every option set away from its default.
std::unique_ptr<TConvertSession> FilledSession(TTestFactory& f, const QString& dir) {
    Tables()[dir + "/in.csv"] = {{"Id", "Name", "Date"}, {{"1", "a", "2020-01-02"}}};
    auto s = f.NewSession(Types("Fake", "Fake"));
    TFakeSourceOptions* src = Source(*s);
    src->SetFileName(dir + "/in.csv");
    src->AddSelectedColumn(2, "Date");
    src->AddSelectedColumn(0, "Id");
    src->MapColumns = true;
    TFileDestOptions* dst = Dest(*s);
    dst->DestFileOptions()->DestFile = dir + "/out.fake";
    dst->DestFileOptions()->Encoding = "UTF-8";
    CheckedCast<TFakeExportOptions>(dst->ExportOptions())->Header = false;
    dst->AddDestItemInfo({"When", "yyyy-mm-dd", "NULL", true});
    dst->AddDestItemInfo({"Key=1", "", "N/A", false});
    s->RowsSelectOptions()->LoadRowsType = "Part";
    s->RowsSelectOptions()->LoadRows = 5;
    s->RowsSelectOptions()->SkipRows = 2;
    s->MiscOptions()->ErrorsToAllow = 7;
    s->MiscOptions()->LogFile = dir + "/run.log";
    return s;
}

QStringList Keys(const QString& file) {
    QStringList keys;
    for (const QByteArray& line : ReadBytes(file).split('\n'))
        if (line.contains('='))
            keys << QString::fromUtf8(line.left(line.indexOf('=')));
    return keys;
}
}  // namespace

TEST(ConvertSession, RoundTripKeepsEveryOptionInOrder) {
    TFactoryScope scope;
    TempDir dir;
    auto s = FilledSession(scope.Factory, dir.Path());
    const QString file = dir.File("a.qlx");
    s->SaveToFile(file);
    EXPECT_EQ(Keys(file),
              QStringList({"ConvertType", "SourceType", "DestType", "SourceStoreType", "Columns", "SelectedColumnNames",
                           "MapColumns", "SourceFile", "SourceUrl", "DestFile", "Encoding", "DestHeader", "Fields",
                           "TextFields", "LoadRowsType", "LoadRows", "SkipRows", "ErrorsToAllow", "LogFile"}));
    const QByteArray text = ReadBytes(file);
    EXPECT_TRUE(text.contains("Columns=3|1\r\n"));
    EXPECT_TRUE(text.contains("Fields=When**yyyy-mm-dd*NULL|Key=1***N/A\r\n"));
    EXPECT_TRUE(text.contains("DestHeader=0\r\n"));

    std::unique_ptr<TTaskSession> loaded = scope.Factory.LoadSession(file);
    auto& l = static_cast<TConvertSession&>(*loaded);
    EXPECT_TRUE(l.Equals(*s));
    EXPECT_TRUE(s->Equals(l));
    EXPECT_EQ(Source(l)->Columns, QStringList({"2", "0"}));
    EXPECT_EQ(Source(l)->ColumnNames, QStringList({"Id", "Name", "Date"}));  // sample read on load
    EXPECT_EQ(Dest(l)->GetFieldDateFormat(0), "yyyy-mm-dd");
    EXPECT_EQ(Dest(l)->GetFieldNullIf(1), "N/A");  // "=" in a name works
    EXPECT_FALSE(Dest(l)->IsFieldNumeric(0));      // not stored
    EXPECT_EQ(l.MiscOptions()->ErrorsToAllow, 7);

    // Every difference is seen.
    struct Change {
        const char* What;
        std::function<void(TConvertSession&)> Apply;
    } changes[] = {
        {"source file", [&](TConvertSession& x) { Source(x)->SetFileName(dir.File("other.csv")); }},
        {"columns", [](TConvertSession& x) { Source(x)->Columns.removeLast(); }},
        {"map columns", [](TConvertSession& x) { Source(x)->MapColumns = false; }},
        {"encoding", [](TConvertSession& x) { Dest(x)->DestFileOptions()->Encoding = "ANSI"; }},
        {"export",
         [](TConvertSession& x) { CheckedCast<TFakeExportOptions>(Dest(x)->ExportOptions())->Header = true; }},
        {"null text", [](TConvertSession& x) { Dest(x)->FieldNullIfs.Set("When", "-"); }},
        {"rows type case", [](TConvertSession& x) { x.RowsSelectOptions()->LoadRowsType = "part"; }},
        {"log file", [](TConvertSession& x) { x.MiscOptions()->LogFile += "x"; }},
    };
    for (const Change& c : changes) {
        auto copy = scope.Factory.LoadSession(file);
        c.Apply(static_cast<TConvertSession&>(*copy));
        EXPECT_FALSE(copy->Equals(*s)) << c.What;
    }
}

TEST(ConvertSession, SaveKeepsForeignKeysMakesBakAndFailsLoudly) {
    TFactoryScope scope;
    TempDir dir;
    const QString file = dir.File("a.qlx");
    WriteBytes(file, "[Convert]\r\nErrorsToAllow=3\r\nCustom=keep me\r\n[Other]\r\nX=1\r\n");
    auto s = FilledSession(scope.Factory, dir.Path());
    s->SaveToFile(file);
    EXPECT_EQ(ReadBytes(file + ".bak"),
              QByteArray("[Convert]\r\nErrorsToAllow=3\r\nCustom=keep me\r\n[Other]\r\nX=1\r\n"));
    const QByteArray text = ReadBytes(file);
    EXPECT_TRUE(text.startsWith("[Convert]\r\nErrorsToAllow=7\r\nCustom=keep me\r\nConvertType=FileToFile\r\n"));
    EXPECT_TRUE(text.endsWith("[Other]\r\nX=1\r\n"));
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left

    const QString missing = dir.File("no/such/folder/b.qlx");
    EXPECT_EQ(testsupport::ExceptionMessage([&] { s->SaveToFile(missing); }),
              "Cannot write session file " + missing + ": " + SystemErrorText(ENOENT));

    // A field name that Fields cannot hold is refused, and the file keeps its text.
    Dest(*s)->FieldNames[0] = "a|b";
    EXPECT_EQ(Dest(*s)->ValidateFields(), "Destination field name \"a|b\" can not contain \"|\" or \"*\".");
    EXPECT_EQ(testsupport::ExceptionMessage([&] { s->SaveToFile(file); }), Dest(*s)->ValidateFields());
    EXPECT_EQ(ReadBytes(file), text);
}

TEST(ConvertSession, DefaultsOfNewAndLoadedObjects) {
    TFactoryScope scope;
    TempDir dir;
    const QString file = dir.File("empty.qlx");
    WriteBytes(file,
               "[Convert]\r\nConvertType=FileToFile\r\nSourceType=Fake\r\nDestType=Fake\r\n"
               "DataFile=" +
                   dir.File("old.csv").toUtf8() + "\r\nUseUnicode=1\r\nErrorsToAllow=many\r\n");
    // A value that is no number fails the load; without the key the default holds.
    EXPECT_EQ(testsupport::ExceptionMessage([&] { scope.Factory.LoadSession(file); }),
              "'many' is not a valid integer value for ErrorsToAllow in session file \"" + file + "\".");
    WriteBytes(file,
               "[Convert]\r\nConvertType=FileToFile\r\nSourceType=Fake\r\nDestType=Fake\r\n"
               "DataFile=" +
                   dir.File("old.csv").toUtf8() + "\r\nUseUnicode=1\r\n");
    auto fresh = scope.Factory.NewSession(Types("Fake", "Fake"));
    auto loaded = scope.Factory.LoadSession(file);
    auto& l = static_cast<TConvertSession&>(*loaded);
    struct Case {
        const char* What;
        QString New, Loaded;
    } cases[] = {
        {"ErrorsToAllow", QString::number(fresh->MiscOptions()->ErrorsToAllow),
         QString::number(l.MiscOptions()->ErrorsToAllow)},
        {"LoadRows", QString::number(fresh->RowsSelectOptions()->LoadRows),
         QString::number(l.RowsSelectOptions()->LoadRows)},
        {"Encoding", Dest(*fresh)->DestFileOptions()->Encoding, Dest(l)->DestFileOptions()->Encoding},
        {"DestFile", Dest(*fresh)->GetDestFile(), Dest(l)->GetDestFile()},
        {"SetType", Source(*fresh)->SetType, Source(l)->SetType},
    };
    const QString expected[][2] = {
        {"0", "50"}, {"0", "0"}, {"", "Unicode"}, {"", dir.File("old.csv")}, {"SetType1To1", "SetType1To1"}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].New, expected[i][0]) << cases[i].What;
        EXPECT_EQ(cases[i].Loaded, expected[i][1]) << cases[i].What;
    }
    WriteBytes(file, "[Convert]\r\nDataFile=x\r\n");
    TDestFileOptions d;
    d.LoadFromFile(file, "Convert");
    EXPECT_EQ(d.Encoding, "ANSI");
    EXPECT_EQ(d.DestFile, "x");
}

TEST(ConvertSession, FieldsParseAndLoadTwice) {
    TFactoryScope scope;
    TempDir dir;
    const QString file = dir.File("f.qlx");
    WriteBytes(file, "[Convert]\r\nFields=Id***|Name**yyyy-mm-dd*N/A\r\n");
    auto s = scope.Factory.NewSession(Types("Fake", "Fake"));
    TFileDestOptions* d = Dest(*s);
    d->LoadFromFile(file, "Convert");
    d->LoadFromFile(file, "Convert");
    EXPECT_EQ(d->FieldNames, QStringList({"Id", "Name"}));
    EXPECT_EQ(d->GetFieldDateFormat(0), "");
    EXPECT_EQ(d->GetFieldNullIf(0), "");
    EXPECT_EQ(d->GetFieldDateFormat(1), "yyyy-mm-dd");
    EXPECT_EQ(d->FieldsText(), "Id***|Name**yyyy-mm-dd*N/A");
    WriteBytes(file, "[Convert]\r\nFields=Id***|Na*me\r\n");
    EXPECT_EQ(testsupport::ExceptionMessage([&] { d->LoadFromFile(file, "Convert"); }),
              "TFileDestOptions.LoadFromFile, Parse Fields Error. Item 2 of Fields, \"Na*me\", is not "
              "name**dateformat*nullif, in session file \"" +
                  file + "\".");

    // Field map: the matcher of a file destination keeps every date format;
    // IsNumeric lives in memory only and is not compared.
    d->ClearFields();
    d->AddFieldInfo({"A", "", "", true});
    d->AddFieldInfo({"b", "dd.mm.yyyy", "", false});
    EXPECT_TRUE(d->IsFieldNumeric(0));
    EXPECT_EQ(d->GetFieldDateFormat(0), "");
    EXPECT_EQ(d->GetFieldDateFormat(1), "dd.mm.yyyy");
    auto other = scope.Factory.NewSession(Types("Fake", "Fake"));
    Dest(*other)->AddFieldInfo({"A", "", "", false});
    Dest(*other)->AddFieldInfo({"b", "dd.mm.yyyy", "", false});
    EXPECT_TRUE(d->TDestOptions::Equals(*Dest(*other)));
    EXPECT_EQ(d->GetDestText(), "File:  ");
    d->DestFileOptions()->DestFile = "/out/a.csv";
    EXPECT_EQ(d->GetDestText(), "File: /out/a.csv ");
    EXPECT_EQ(d->GetItemName(), "a.csv");
}

TEST(ConvertSession, RecentListIsModifiedAndBlank) {
    TFactoryScope scope;
    TempDir dir;
    auto s = FilledSession(scope.Factory, dir.Path());
    const QString key = "Software\\Velmorra\\Quorlane\\SessionList";
    for (int i = 0; i < 11; ++i)
        s->SaveToFile(dir.File(QString("s%1.qlx").arg(i)));
    QStringList recent = scope.Store->Lists.value(key);
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.first(), dir.File("s10.qlx"));
    EXPECT_EQ(recent.last(), dir.File("s1.qlx"));
    s->SaveToFile(dir.File("s5.qlx"));
    EXPECT_EQ(scope.Store->Lists.value(key).first(), dir.File("s5.qlx"));

    auto fresh = scope.Factory.NewSession(Types("Fake", "Fake"));
    EXPECT_TRUE(fresh->IsModified());
    EXPECT_TRUE(fresh->IsBlank());
    EXPECT_EQ(fresh->GetDescription(), "From : \r\nTo : File:  ");

    int downloads = 0;
    TFileSourceOptions::SetDownloader([&](const QString&, const QString&) { ++downloads; });
    // The summary and the question before closing show the address without its secrets.
    Source(*s)->SourceUrl = "https://ann:s3cret@example.com/in.csv?token=t0k3n&x=1";
    EXPECT_FALSE(s->GetItemDescription().contains("s3cret")) << s->GetItemDescription().toStdString();
    EXPECT_FALSE(s->GetItemDescription().contains("t0k3n")) << s->GetItemDescription().toStdString();
    EXPECT_TRUE(s->GetItemDescription().contains("example.com/in.csv"));
    Source(*s)->SourceUrl = "https://example.com/in.csv";
    s->SaveToFile(dir.File("u.qlx"));
    auto loaded = scope.Factory.LoadSession(dir.File("u.qlx"));
    EXPECT_EQ(downloads, 0);  // loading only reads; a run downloads
    recent = scope.Store->Lists.value(key);
    EXPECT_FALSE(loaded->IsModified());
    EXPECT_FALSE(loaded->IsBlank());
    EXPECT_EQ(loaded->GetDescription(), dir.File("u.qlx"));
    static_cast<TConvertSession&>(*loaded).MiscOptions()->ErrorsToAllow = 99;
    EXPECT_TRUE(loaded->IsModified());
    EXPECT_EQ(downloads, 0);                           // no download
    EXPECT_EQ(scope.Store->Lists.value(key), recent);  // no recent-list change
}

TEST(ConvertSession, ConfigOneChecksLogFileAndClearsCurrentTypes) {
    TFactoryScope scope;
    TempDir dir;
    auto s = FilledSession(scope.Factory, dir.Path());
    s->MiscOptions()->LogFile = dir.File("IN.csv");
    s->ConfigOne(0);  // another case is another name
    EXPECT_EQ(s->ItemSetup().SourceOptions, s->SourceSetOptions()->SourceOptions());
    EXPECT_FALSE(s->ItemSetup().IsMultiItem);
    s->MiscOptions()->LogFile = dir.File("in.csv");
    EXPECT_EQ(testsupport::ExceptionMessage([&] { s->ConfigOne(0); }), "Log File can not set to Source Data File.");

    SetCurrentConvertTypeOptions(s->ConvertTypeOptions());
    s.reset();
    EXPECT_EQ(CurrentConvertTypeOptions(), nullptr);
}

TEST(ConvertSession, SessionWithoutConvertTypeTakesTheExtensionsKind) {
    TFactoryScope scope;
    TempDir dir;
    const QString file = dir.File("A.QLX");
    WriteBytes(file, "[Convert]\r\nErrorsToAllow=1\r\n");
    auto s = scope.Factory.NewSession(Types("Fake", "Fake"));
    s->ConvertTypeOptions()->ConvertType.clear();
    s->LoadFromFile(file);
    EXPECT_EQ(s->ConvertTypeOptions()->ConvertType, "FileToFile");
}

// Saving keeps the mode of the file it replaces and gives a new file the usual
// mode; a failed save leaves the ".bak" copy as it was.
TEST(ConvertSession, SaveKeepsTheFileModeAndMakesBakOnlyOnSuccess) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct Case {
        const char* Name;
        int Existing;  // -1: no file yet
        int Expected;
    } cases[] = {
        {"private file", 0600, 0600},
        {"shared file", 0644, 0644},
        {"group file", 0640, 0640},
        {"new file", -1, int(0666 & ~mask)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFactoryScope scope;
        TempDir dir;
        const QString file = dir.File("m.qlx");
        if (c.Existing >= 0) {
            WriteBytes(file, "[Convert]\r\n");
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(c.Existing)), 0);
        }
        auto s = FilledSession(scope.Factory, dir.Path());
        s->SaveToFile(file);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(int(st.st_mode & 07777), c.Expected);
    }
    TFactoryScope scope;
    TempDir dir;
    const QString file = dir.File("f.qlx");
    WriteBytes(file, "[Convert]\r\nfirst=1\r\n");
    auto s = FilledSession(scope.Factory, dir.Path());
    s->SaveToFile(file);
    const QByteArray saved = ReadBytes(file);
    Dest(*s)->FieldNames[0] = "a|b";
    EXPECT_THROW(s->SaveToFile(file), Exception);
    EXPECT_EQ(ReadBytes(file), saved);
    EXPECT_EQ(ReadBytes(file + ".bak"), QByteArray("[Convert]\r\nfirst=1\r\n"));
}

// A column map entry that is no number names the key and where the map came
// from: the session file it was loaded from, else the source.
TEST(ConvertSession, ColumnMapErrorNamesKeyAndFile) {
    TempDir dir;
    const QString session = dir.File("job.qlx");
    WriteBytes(session, "[Convert]\r\nColumns=2|1\r\n");
    for (bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "loaded" : "built");
        TFakeSourceOptions o;
        o.AfterConstruction();
        o.SetFileName(dir.File("in.csv"));
        if (loaded) {
            TSideEffectFreeLoad keysOnly;
            o.LoadFromFile(session, "Convert");
        }
        o.Columns = QStringList{"1", "x"};
        o.SelectedColumnNames.clear();
        TDataReader* reader = o.DataReader();
        const QString expected =
            loaded ? "'x' is not a valid integer value for Columns in session file \"" + session + "\"."
                   : "'x' is not a valid integer value for Columns of source \"" + dir.File("in.csv") + "\"";
        EXPECT_EQ(testsupport::ExceptionMessage([&] { reader->GetColumnName(1); }), expected);
    }
}
