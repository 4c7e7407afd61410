#include <gtest/gtest.h>

#include <QFile>
#include <functional>
#include <memory>

#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertMiscOptions.h"
#include "framework/model/UConvertRowsSelectOptions.h"
#include "framework/model/UDestOptions.h"
#include "framework/model/UDestFileOptions.h"
#include "framework/model/UDestFolderOptions.h"
#include "framework/model/UDestSetContainOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/UFolderContainOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "framework/model/USessionValues.h"
#include "support/TestSupport.h"

namespace {

using TMaker = std::function<std::unique_ptr<TDataConvertModel>()>;

const QString Section = QStringLiteral("Convert");

std::unique_ptr<TDataConvertModel> ByName(const char* qualifiedName) {
    return TRttiUtil::CreateObjectAs<TDataConvertModel>(QString::fromLatin1(qualifiedName));
}

// A value of the key's form that differs from the one saved.
void ChangeKey(const QString& file, const TSessionKey& key) {
    const QString saved = TSessionReader(file).ReadString(Section, key.Name);
    TSessionWriter w(file);
    switch (key.Form) {
    case TKeyForm::Text:
        w.WriteString(Section, key.Name, saved.isEmpty() ? QStringLiteral("changed") : saved + QStringLiteral("x"));
        break;
    case TKeyForm::Integer:
        w.WriteInteger(Section, key.Name, saved.toInt() + 7);
        break;
    case TKeyForm::Bool:
    case TKeyForm::BoolText:
        w.WriteBool(Section, key.Name, !TSessionReader(file).ReadBool(Section, key.Name, false));
        break;
    }
}

std::unique_ptr<TDataConvertModel> Loaded(const TMaker& make, const QString& file) {
    std::unique_ptr<TDataConvertModel> model = make();
    TSideEffectFreeLoad keysOnly;
    model->LoadFromFile(file, Section);
    return model;
}

// Every registered options class (and the session's own parts): the defaults
// saved and loaded again compare equal; each key of its table changed in the
// file makes the loaded object compare unequal, so no key is saved or loaded
// without being compared.
TEST(OptionsRoundTrip, DefaultsEqualAndEveryKeyCounts) {
    TQuorlaneSessionObjectFactory factory;
    factory.AfterConstruction();
    struct TScope {
        TSessionObjectFactory* Saved = SessionObjectFactory;
        ~TScope() { SessionObjectFactory = Saved; }
    } scope;
    SessionObjectFactory = &factory;

    struct Case {
        const char* Name;
        TMaker Make;
        bool HasKeyTable;
    };
    const Case cases[] = {
        {"TTxtSourceOptions", [] { return ByName("UTxtSourceOptions.TTxtSourceOptions"); }, false},
        {"TIniSourceOptions", [] { return ByName("UIniSourceOptions.TIniSourceOptions"); }, false},
        {"TFolderChoiceOptions", [] { return ByName("UFolderChoiceOptions.TFolderChoiceOptions"); }, false},
        {"TTxtExportOptions", [] { return ByName("UTxtExportOptions.TTxtExportOptions"); }, true},
        {"TExcelFolderContainOptions",
         [] { return ByName("UExcelFolderContainOptions.TExcelFolderContainOptions"); }, true},
        // A destination's encoding is always chosen (the empty text reads back as "ANSI").
        {"TFileDestOptions",
         [&] {
             std::unique_ptr<TDestOptions> dest = factory.NewDestOptions("Txt");
             CheckedCast<TFileDestOptions>(dest.get())->DestFileOptions()->Encoding = QStringLiteral("UTF-8");
             return std::unique_ptr<TDataConvertModel>(std::move(dest));
         },
         false},
        {"TFolderContainOptions",
         [&] {
             std::unique_ptr<TDestSetContainOptions> contain = factory.NewDestSetContainOptions("Csv");
             CheckedCast<TFolderContainOptions>(contain.get())->FolderOptions()->Encoding = QStringLiteral("UTF-8");
             return std::unique_ptr<TDataConvertModel>(std::move(contain));
         },
         true},
        {"TConvertMiscOptions", [] { return std::unique_ptr<TDataConvertModel>(new TConvertMiscOptions); }, true},
        {"TConvertRowsSelectOptions",
         [] { return std::unique_ptr<TDataConvertModel>(new TConvertRowsSelectOptions); }, true},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TDataConvertModel> defaults = c.Make();
        ASSERT_EQ(defaults->ClassName(), QString::fromLatin1(c.Name));
        const QString file = dir.File(QString::fromLatin1(c.Name) + QStringLiteral(".qlx"));
        testsupport::WriteBytes(file, "[Convert]\r\n");
        defaults->SaveToFile(file, Section);
        std::unique_ptr<TDataConvertModel> again = Loaded(c.Make, file);
        EXPECT_TRUE(defaults->Equals(*again));
        EXPECT_TRUE(again->Equals(*defaults));

        const QList<TSessionKey> keys = defaults->SessionKeys();
        EXPECT_EQ(!keys.isEmpty(), c.HasKeyTable);
        for (const TSessionKey& key : keys) {
            SCOPED_TRACE(key.Name.toStdString());
            const QString changedFile = dir.File(QString::fromLatin1(c.Name) + QStringLiteral("_") + key.Name);
            ASSERT_TRUE(QFile::copy(file, changedFile));
            ChangeKey(changedFile, key);
            std::unique_ptr<TDataConvertModel> changed = Loaded(c.Make, changedFile);
            EXPECT_FALSE(defaults->Equals(*changed));
        }
    }
}

}  // namespace
