// The output file type that export settings may choose: the file destination
// controller switches the page's file edit to it, and only to it.
#include <gtest/gtest.h>

#include "formats/txt/UTxtExportOptions.h"
#include "framework/ui/UFileNameEdit.h"
#include "support/DestPageSupport.h"
#include "UiTestSupport.h"

using destpage::TDestPage;

namespace {

// Delimited text export settings that choose the file type "Tsv".
class TTypedExportOptions : public TTxtExportOptions {
public:
    QString GetFileType() const override { return QStringLiteral("Tsv"); }
};

class FileDestType : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        TConvertSessionObjectFactory::RegisterDirectCreator(QStringLiteral("TypedExportOptions"), [](const QString&) {
            return std::make_unique<TTypedExportOptions>();
        });
        // "TypedTxt": the Txt destination with the settings above.
        auto& f = Factory.Factory;
        for (const char* role :
             {"DestUIPackage", "DestOptions", "DestController", "FileExportUIPackage", "FileExportController"})
            f.RegisterDestClass(QStringLiteral("TypedTxt"), QLatin1String(role),
                                f.GetDestTypeClass(QStringLiteral("Txt"), QLatin1String(role)));
        f.RegisterDestClass(QStringLiteral("TypedTxt"), QStringLiteral("FileExportOptions"),
                            QStringLiteral("TypedExportOptions"));
    }

    uitest::TProductFactory Factory;
};

TFileNameEdit* FileEdit(const TDestPage& page) {
    auto* edit = dynamic_cast<TFileNameEdit*>(page.Edit("edtDataFile"));
    EXPECT_NE(edit, nullptr);
    return edit;
}

}  // namespace

// The proposal of a new page takes the chosen type's extension; settings that
// choose none keep the page's own.
TEST_F(FileDestType, ChosenTypeSetsTheExtensionAndFilter) {
    TDestPage plain(QStringLiteral("Txt"), QStringLiteral("TSaveTxtDlg"));
    EXPECT_TRUE(FileEdit(plain)->FileName().endsWith(QStringLiteral("/query.txt")))
        << FileEdit(plain)->FileName().toStdString();

    TDestPage typed(QStringLiteral("TypedTxt"), QStringLiteral("TSaveTxtDlg"));
    TFileNameEdit* edit = FileEdit(typed);
    EXPECT_EQ(edit->DefaultExt, QStringLiteral("tsv"));
    EXPECT_EQ(edit->Filter, TFileNameEdit::QtFilter(QStringLiteral("TSV file (*.tsv)|*.tsv")));
    EXPECT_TRUE(edit->FileName().endsWith(QStringLiteral("/query.tsv"))) << edit->FileName().toStdString();
}

// Switching the type replaces the extension of the file name only: a dot in
// a folder name is no extension.
TEST_F(FileDestType, SwitchingReplacesOnlyTheFileNamesExtension) {
    TDestPage page(QStringLiteral("Txt"), QStringLiteral("TSaveTxtDlg"));
    const struct {
        const char *before, *type, *after;
    } cases[] = {
        {"/data/out.txt", "Csv", "/data/out.csv"},
        {"/data/out.tar.txt", "sql", "/data/out.tar.sql"},
        {"/data/v1.2/out", "Csv", "/data/v1.2/out"},
        {"/data/out", "Tsv", "/data/out"},
    };
    TDestFileController& files = page.Controller->DestFileController();
    for (const auto& c : cases) {
        FileEdit(page)->SetFileName(QString::fromLatin1(c.before));
        files.SetFileType(QString::fromLatin1(c.type));
        EXPECT_EQ(FileEdit(page)->FileName(), QString::fromLatin1(c.after)) << c.before;
    }
}
