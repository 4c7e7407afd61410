/*
 * Checks how NewDialog turns a type and a kind into a page form: the pair selects a form class and
 * perhaps a type setting, the TFormClasses registry creates the widget, and the registered setter
 * hands it the setting. Probe widgets registered under the page class names record what they
 * receive. Each test needs the application first, then a factory completed by AfterConstruction,
 * and holds a TFormClassesScope while it changes the registry.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "framework/ui/UFormClasses.h"
#include "support/TestSupport.h"
#include "UiTestSupport.h"

namespace {

// A page form that remembers its class and its type setting.
class TProbeForm : public QWidget {
public:
    QString Setting;
};

// Without a setting an empty setter is registered, which marks the form as unable to take one. The
// setter's cast relies on the widget coming from the creator registered beside it.
void RegisterProbe(const QString& formClass, bool withSetting) {
    TFormClasses::Register(
        formClass,
        [formClass] {
            auto form = std::make_unique<TProbeForm>();
            // The object name carries the class name, so a test can tell which registration built
            // the widget.
            form->setObjectName(formClass);
            return std::unique_ptr<QWidget>(std::move(form));
        },
        withSetting
            ? TFormClasses::TSetType([](QWidget& w, const QString& s) { static_cast<TProbeForm&>(w).Setting = s; })
            : TFormClasses::TSetType());
}

// Pages are created by the class the factory chooses for the type and kind,
// with the choice's type setting; no parent, the caller owns them.
TEST(FormClasses, NewDialogCreatesTheChosenForm) {
    uitest::App();
    TQuorlaneSessionObjectFactory factory;
    factory.AfterConstruction();
    TFormClassesScope keep;
    RegisterProbe(QStringLiteral("TOpenTxtDlg"), true);
    RegisterProbe(QStringLiteral("TOpenFolderDlg"), true);
    RegisterProbe(QStringLiteral("TOutputAllDlg"), false);
    RegisterProbe(QStringLiteral("TOutputDlg"), false);
    RegisterProbe(QStringLiteral("TSaveExcelDlg"), false);

    struct Case {
        const char* Type;
        const char* Kind;
        const char* Form;
        const char* Setting;
    };
    // One form class can serve several types: Csv and TsvSet both open TOpenTxtDlg and differ only
    // in the setting. An empty Setting matches a probe whose string was never set, as QString
    // compares null and empty as equal.
    const Case cases[] = {
        {"Csv", "Source", "TOpenTxtDlg", "Csv"},
        {"TsvSet", "SourceFirst", "TOpenTxtDlg", "Tsv"},
        {"CsvSet", "SourceSet", "TOpenFolderDlg", "*.csv;*.*"},
        {"TxtSet", "Convert", "TOutputAllDlg", ""},
        {"Txt", "Convert", "TOutputDlg", ""},
        {"Excel", "Dest", "TSaveExcelDlg", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> form = NewDialog(factory, QString::fromLatin1(c.Type), QString::fromLatin1(c.Kind));
        ASSERT_TRUE(form) << c.Type << "/" << c.Kind;
        EXPECT_EQ(form->objectName(), QString::fromLatin1(c.Form)) << c.Type << "/" << c.Kind;
        EXPECT_EQ(form->parent(), nullptr);
        EXPECT_EQ(static_cast<TProbeForm*>(form.get())->Setting, QString::fromLatin1(c.Setting));
    }
}

TEST(FormClasses, UnknownPairsAndForms) {
    uitest::App();
    TQuorlaneSessionObjectFactory factory;
    factory.AfterConstruction();
    TFormClassesScope keep;
    // The pair Rdf/Source stays known to the factory, so the failure comes from the missing form
    // class instead.
    TFormClasses::Unregister(QStringLiteral("TOpenRdfDlg"));
    RegisterProbe(QStringLiteral("TSaveTxtDlg"), false);  // a text page must take its file type
    struct Case {
        const char* Type;
        const char* Kind;
        const char* Message;
    };
    // The rows fail for different reasons: the first two pairs are unknown, the third has no
    // registered form, and the fourth has a form without the setter its type needs.
    const Case cases[] = {
        {"Txt", "Odd", "Error ItemType/DlgType: Txt/Odd"},
        {"Ini", "Dest", "Error ItemType/DlgType: Ini/Dest"},
        {"Rdf", "Source", "Can not find class type: TOpenRdfDlg"},
        {"Csv", "Dest", "Form class TSaveTxtDlg has no type setting for \"Csv\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testsupport::ExceptionMessage(
                      [&] { NewDialog(factory, QString::fromLatin1(c.Type), QString::fromLatin1(c.Kind)); }),
                  QString::fromLatin1(c.Message));
}

}  // namespace
