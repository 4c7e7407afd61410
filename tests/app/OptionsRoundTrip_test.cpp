#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <functional>
#include <memory>

#include "formats/rdf/URdfSourceOptions.h"
#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertMiscOptions.h"
#include "framework/model/UConvertRowsSelectOptions.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UDestFileOptions.h"
#include "framework/model/UDestFolderOptions.h"
#include "framework/model/UDestOptions.h"
#include "framework/model/UDestSetContainOptions.h"
#include "framework/model/UDestSetOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/UFileExportOptions.h"
#include "framework/model/UFolderContainOptions.h"
#include "framework/model/UItemMapOptions.h"
#include "framework/model/UNItemDestSetOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "framework/model/UTaskSession.h"
#include "framework/model/USessionValues.h"
#include "framework/model/USourceSetChoiceOptions.h"
#include "framework/model/USourceSetOptions.h"
#include "formats/txt/UTxtFileChoiceOptions.h"
#include "formats/txt/UTxtParseOptions.h"
#include "support/TestSupport.h"

namespace {

using TMaker = std::function<std::unique_ptr<TDataConvertModel>()>;

const QString Section = QStringLiteral("Convert");

template <class T>
std::unique_ptr<TDataConvertModel> Model(std::unique_ptr<T> model) {
    return std::unique_ptr<TDataConvertModel>(std::move(model));
}

// The key names a save wrote into the section (the file holds that section only).
QSet<QString> SavedKeys(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QSet<QString> names;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && !line.startsWith('['))
            names.insert(QString::fromUtf8(line.left(eq)).trimmed());
    }
    return names;
}

// A value of the key's form that differs from the one saved.
void ChangeKey(const QString& file, const TSessionKey& key) {
    const QString saved = TSessionReader(file).ReadString(Section, key.Name);
    TSessionWriter w(file);
    switch (key.Form) {
    case TKeyForm::Text:
        // The field list has a shape of its own: "name**dateformat*nullif".
        if (key.Name == QLatin1String("Fields"))
            w.WriteString(Section, key.Name,
                          saved.isEmpty() ? QStringLiteral("f**x*y") : saved + QStringLiteral("|f***"));
        else
            w.WriteString(Section, key.Name, saved.isEmpty() ? QStringLiteral("changed") : saved + QStringLiteral("x"));
        break;
    case TKeyForm::Integer: w.WriteInteger(Section, key.Name, saved.toInt() + 7); break;
    case TKeyForm::Bool:
    case TKeyForm::BoolText:
        w.WriteBool(Section, key.Name, !TSessionReader(file).ReadBool(Section, key.Name, false));
        break;
    case TKeyForm::List:
        w.WriteString(Section, key.Name,
                      saved.isEmpty() ? QStringLiteral("changed") : saved + QStringLiteral("|changed"));
        break;
    case TKeyForm::NumberList:
        w.WriteString(Section, key.Name, saved.isEmpty() ? QStringLiteral("1") : saved + QStringLiteral("|1"));
        break;
    }
}

std::unique_ptr<TDataConvertModel> Loaded(const TMaker& make, const QString& file) {
    std::unique_ptr<TDataConvertModel> model = make();
    TSideEffectFreeLoad keysOnly;
    model->LoadFromFile(file, Section);
    return model;
}

struct TCase {
    QString Name;  // what the trace shows: the class, and the type or shape it was made for
    TMaker Make;
};

// Every options class a session can hold: what the factory's tables register
// for each type and role, and the parts every session has.
QList<TCase> EveryOptionsClass(TQuorlaneSessionObjectFactory& factory) {
    QList<TCase> cases;
    auto byRole = [&](const QHash<QString, TConvertSessionObjectFactory::TTypeStemList>& table, const char* role,
                      std::function<std::unique_ptr<TDataConvertModel>(const QString&)> make) {
        QSet<QString> stems;
        for (const auto& [type, stem] : table.value(QString::fromLatin1(role))) {
            if (stems.contains(stem))
                continue;
            stems.insert(stem);
            try {
                make(type);
            } catch (const Exception& e) {
                // A format whose options are not built yet.
                if (e.Message().startsWith(QLatin1String("Can not find class type")))
                    continue;
                throw;
            }
            cases.append({stem + QStringLiteral(" for ") + type, [make, type] { return make(type); }});
        }
    };
    byRole(factory.SourceClasses(), "SourceOptions",
           [&](const QString& t) { return Model(factory.NewSourceOptions(t)); });
    byRole(factory.SourceClasses(), "SourceSetChoiceOptions",
           [&](const QString& t) { return Model(factory.NewSourceSetChoiceOptions(t)); });
    // A destination's encoding is always chosen (the empty text reads back as "ANSI").
    byRole(factory.DestClasses(), "DestOptions", [&](const QString& t) {
        std::unique_ptr<TDestOptions> dest = factory.NewDestOptions(t);
        if (auto* file = dynamic_cast<TFileDestOptions*>(dest.get()))
            file->DestFileOptions()->Encoding = QStringLiteral("UTF-8");
        return Model(std::move(dest));
    });
    byRole(factory.DestClasses(), "FileExportOptions",
           [&](const QString& t) { return Model(factory.NewFileExportOptions(t)); });
    byRole(factory.DestClasses(), "DestSetContainOptions", [&](const QString& t) {
        std::unique_ptr<TDestSetContainOptions> contain = factory.NewDestSetContainOptions(t);
        if (auto* folder = dynamic_cast<TFolderContainOptions*>(contain.get()))
            folder->FolderOptions()->Encoding = QStringLiteral("UTF-8");
        return Model(std::move(contain));
    });

    // The class filter of an RDF source counts in Relational mode only.
    cases.append({QStringLiteral("TRdfSourceOptions, Relational"), [&] {
                      std::unique_ptr<TSourceOptions> rdf = factory.NewSourceOptions(QStringLiteral("Rdf"));
                      CheckedCast<TRdfSourceOptions>(rdf.get())->RdfDataMode = QStringLiteral("Relational");
                      return Model(std::move(rdf));
                  }});
    cases.append(
        {QStringLiteral("TConvertTypeOptions"), [] { return Model(std::make_unique<TConvertTypeOptions>()); }});
    cases.append(
        {QStringLiteral("TConvertMiscOptions"), [] { return Model(std::make_unique<TConvertMiscOptions>()); }});
    cases.append({QStringLiteral("TConvertRowsSelectOptions"),
                  [] { return Model(std::make_unique<TConvertRowsSelectOptions>()); }});
    cases.append({QStringLiteral("TTxtParseOptions"), [] { return Model(std::make_unique<TTxtParseOptions>()); }});
    cases.append(
        {QStringLiteral("TTxtFileChoiceOptions"), [] { return Model(std::make_unique<TTxtFileChoiceOptions>()); }});
    cases.append({QStringLiteral("TDestFileOptions"), [] {
                      auto o = std::make_unique<TDestFileOptions>();
                      o->Encoding = QStringLiteral("UTF-8");
                      return Model(std::move(o));
                  }});
    cases.append({QStringLiteral("TDestFolderOptions"), [] {
                      auto o = std::make_unique<TDestFolderOptions>();
                      o->Encoding = QStringLiteral("UTF-8");
                      return Model(std::move(o));
                  }});

    // The source set, destination set and item map of each shape: one to one,
    // many to one (the source's own file does not count), many to many.
    for (const char* kind : {"TxtToCsv", "CsvSetToXml", "TsvSetToCsvSet"}) {
        const QString name = QString::fromLatin1(kind);
        auto options = [name] { return TConvertTypeOptions::FromTypeName(name); };
        cases.append({QStringLiteral("source set of ") + name,
                      [&factory, options] { return Model(factory.NewSourceSetOptions(*options())); }});
        cases.append({QStringLiteral("destination set of ") + name, [&factory, options] {
                          std::unique_ptr<TDestSetOptions> set = factory.NewDestSetOptions(*options());
                          if (auto* file = dynamic_cast<TFileDestOptions*>(set->DestOptions()))
                              file->DestFileOptions()->Encoding = QStringLiteral("UTF-8");
                          if (auto* n = dynamic_cast<TNItemDestSetOptions*>(set.get()))
                              if (auto* folder = dynamic_cast<TFolderContainOptions*>(n->ContainOptions()))
                                  folder->FolderOptions()->Encoding = QStringLiteral("UTF-8");
                          return Model(std::move(set));
                      }});
        cases.append({QStringLiteral("item map of ") + name,
                      [&factory, options] { return Model(factory.NewItemMapOptions(*options())); }});
    }
    return cases;
}

// Every options class: the defaults saved and loaded again compare equal; the
// keys saved are exactly the keys of its table; each key changed in the file
// makes the loaded object compare unequal (unless the object's state says the
// key does not count, and then it stays equal). So no key is saved or loaded
// without being compared.
TEST(OptionsRoundTrip, DefaultsEqualAndEveryKeyCounts) {
    TQuorlaneSessionObjectFactory factory;
    factory.AfterConstruction();
    struct TScope {
        TSessionObjectFactory* Saved = SessionObjectFactory;
        ~TScope() { SessionObjectFactory = Saved; }
    } scope;
    SessionObjectFactory = &factory;

    const QList<TCase> cases = EveryOptionsClass(factory);
    QSet<QString> classes;
    testsupport::TempDir dir;
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        std::unique_ptr<TDataConvertModel> defaults = c.Make();
        classes.insert(defaults->ClassName());
        const QString file = dir.File(QString::number(++n) + QStringLiteral(".qlx"));
        testsupport::WriteBytes(file, "[Convert]\r\n");
        defaults->SaveToFile(file, Section);
        std::unique_ptr<TDataConvertModel> again = Loaded(c.Make, file);
        EXPECT_TRUE(defaults->Equals(*again));
        EXPECT_TRUE(again->Equals(*defaults));

        const QList<TSessionKey> keys = defaults->SessionKeys();
        QSet<QString> tableKeys;
        for (const TSessionKey& key : keys)
            tableKeys.insert(key.Name);
        EXPECT_EQ(SavedKeys(file), tableKeys);
        for (const TSessionKey& key : keys) {
            SCOPED_TRACE(key.Name.toStdString());
            const QString changedFile = dir.File(QString::number(n) + QStringLiteral("_") + key.Name);
            ASSERT_TRUE(QFile::copy(file, changedFile));
            ChangeKey(changedFile, key);
            std::unique_ptr<TDataConvertModel> changed = Loaded(c.Make, changedFile);
            EXPECT_EQ(defaults->Equals(*changed), !key.Compared);
        }
    }
    // The classes a text conversion is made of are all in the table.
    for (const char* name : {"TTxtSourceOptions", "TIniSourceOptions", "TFolderChoiceOptions", "TFileDestOptions",
                             "TTxtExportOptions", "TFolderContainOptions", "TExcelFolderContainOptions",
                             "TNItemSourceSetOptions", "TNItemDestSetOptions", "TNToNItemMapOptions"})
        EXPECT_TRUE(classes.contains(QString::fromLatin1(name))) << name;
}

// A session saved again holds none of the older keys that its keys replace,
// whichever options object reads them, so it reads back as it was saved; an
// older name that another object of the session writes as its own key (the
// Excel source's Header) stays, and so does a key that nothing knows.
TEST(OptionsRoundTrip, ASavedSessionHoldsNoOlderKeyThatItsKeysReplace) {
    TQuorlaneSessionObjectFactory factory;
    factory.AfterConstruction();
    // The recent-session list in memory, not in the settings.
    class TNoStore : public TRecentListStore {
    public:
        QStringList Load(const QString&) override { return {}; }
        void Save(const QString&, const QStringList&) override {}
    };
    struct TScope {
        TSessionObjectFactory* Saved = SessionObjectFactory;
        ~TScope() {
            SessionObjectFactory = Saved;
            TRecentList::SetStore(nullptr);
        }
    } scope;
    SessionObjectFactory = &factory;
    TRecentList::SetStore(std::make_shared<TNoStore>());
    struct TCase {
        const char* Keys;
        QStringList Gone, Kept;
    };
    const TCase cases[] = {
        {"SourceType=Csv\r\nDestType=Csv\r\nDataFile=in.csv\r\nDestFile=out.csv\r\nHeader=-1\r\nDelimiter=;\r\n"
         "QuotedBy='\r\nEncodingName=UTF-8\r\nMultiLine=-1\r\nColumnCount=3\r\nQuotedNumber=0\r\nTrailing=-1\r\n"
         "ReplaceCRLF=0\r\nUseUnicode=-1\r\nNote=mine\r\n",
         {"DataFile", "Header", "Delimiter", "QuotedBy", "EncodingName", "MultiLine", "ColumnCount", "QuotedNumber",
          "Trailing", "ReplaceCRLF", "UseUnicode"},
         {"Note", "SourceFile", "SourceHeader", "DestHeader"}},
        {"SourceType=Excel\r\nDestType=Csv\r\nSourceFile=in.xlsx\r\nDataFile=out.csv\r\nHeader=-1\r\n",
         {"DataFile"},
         {"Header", "DestHeader", "DestFile"}},
        {"SourceType=CsvSet\r\nDestType=Csv\r\nDataFolder=in\r\nExt=txt\r\nDestFile=out.csv\r\n",
         {"Ext"},
         {"Filter", "DataFolder"}},
        {"SourceType=Xml\r\nDestType=Json\r\nSourceFile=in.xml\r\nRecordTag=row\r\nDestFile=out.json\r\n",
         {"RecordTag"},
         {"DataItem"}},
    };
    testsupport::TempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Keys);
        const QString file = dir.File(QStringLiteral("s.qlx"));
        testsupport::WriteBytes(file, QByteArray("[Convert]\r\nConvertType=FileToFile\r\n") + c.Keys);
        std::unique_ptr<TTaskSession> session;
        {
            TSideEffectFreeLoad quiet;
            session = factory.LoadSession(file);
        }
        session->SaveToFile(file);
        const TSessionReader saved(file);
        for (const QString& key : c.Gone)
            EXPECT_FALSE(saved.ValueExists(Section, key)) << key.toStdString();
        for (const QString& key : c.Kept)
            EXPECT_TRUE(saved.ValueExists(Section, key)) << key.toStdString();
        EXPECT_FALSE(session->IsModified());
    }
}

}  // namespace
