// The JSON destination pages: created by class name, bound, loaded and saved,
// the array name shown for its layout only, and a command-line run driven by
// the page whose output jq and Python's json module read.
#include <QComboBox>
#include <QLineEdit>

#include "formats/json/UJsonExportOptions.h"
#include "formats/json/ui/UJsonExportController.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "support/DestPageSupport.h"
#include "framework/ui/UiTestSupport.h"

using destpage::TDestPage;

namespace {

class JsonDestPage : public uitest::UiTest {
protected:
    uitest::TProductFactory Factory;
};

const QStringList kLayouts = {QStringLiteral("Array With Name"), QStringLiteral("Array Without Name"),
                              QStringLiteral("MongoDB Export Format"), QStringLiteral("JSON Lines"),
                              QStringLiteral("One By One")};

}  // namespace

// Both pages list the five layouts, the first chosen; the set page's array
// name is there but disabled and hidden.
TEST_F(JsonDestPage, PagesOfferTheFiveLayouts) {
    for (const char* form : {"TSaveJsonDlg", "TSaveJsonSetDlg"}) {
        TDestPage page(QStringLiteral("Json"), QString::fromLatin1(form));
        QComboBox* layouts = page.Combo("cbbJsonFormat");
        QStringList items;
        for (int i = 0; i < layouts->count(); ++i)
            items << layouts->itemText(i);
        EXPECT_EQ(items, kLayouts) << form;
        EXPECT_EQ(layouts->currentText(), kLayouts[0]) << form;
        const bool set = QByteArray(form).contains("Set");
        EXPECT_EQ(page.Edit("edtArrayName")->isEnabled(), !set) << form;
        EXPECT_EQ(page.Edit("edtArrayName")->isHidden(), set) << form;
    }
}

// Every layout and the array name go from the options to the page and back;
// the name shows only for "Array With Name".
TEST_F(JsonDestPage, LoadsAndSavesEachLayout) {
    for (const QString& layout : kLayouts) {
        TDestPage page(QStringLiteral("Json"), QStringLiteral("TSaveJsonDlg"));
        auto* json = page.ExportOptions<TJsonExportOptions>();
        ASSERT_NE(json, nullptr);
        json->JsonFormat = layout;
        json->ArrayName = QStringLiteral("rows");
        page.Controller->LoadSessionOptions();
        EXPECT_EQ(page.Combo("cbbJsonFormat")->currentText(), layout);
        EXPECT_EQ(page.Edit("edtArrayName")->isHidden(), layout != kLayouts[0]) << layout.toStdString();
        json->JsonFormat.clear();
        json->ArrayName.clear();
        page.Controller->SaveSessionOptions();
        EXPECT_EQ(json->JsonFormat, layout);
        EXPECT_EQ(json->ArrayName, QStringLiteral("rows"));
        EXPECT_TRUE(page.Controller->Validate());
    }
}

// Choosing a layout on the page shows or hides the name and reaches the options at once.
TEST_F(JsonDestPage, ChoosingALayoutReachesTheOptions) {
    TDestPage page(QStringLiteral("Json"), QStringLiteral("TSaveJsonDlg"));
    page.Controller->LoadSessionOptions();
    page.Choose("cbbJsonFormat", QStringLiteral("JSON Lines"));
    EXPECT_TRUE(page.Edit("edtArrayName")->isHidden());
    EXPECT_EQ(page.ExportOptions<TJsonExportOptions>()->JsonFormat, QStringLiteral("JSON Lines"));
    page.Choose("cbbJsonFormat", QStringLiteral("Array With Name"));
    EXPECT_FALSE(page.Edit("edtArrayName")->isHidden());
}

// An unknown saved layout leaves the choice; no layout at all is refused.
TEST_F(JsonDestPage, ValidationAndUnknownLayouts) {
    TDestPage page(QStringLiteral("Json"), QStringLiteral("TSaveJsonDlg"));
    page.ExportOptions<TJsonExportOptions>()->JsonFormat = QStringLiteral("Yaml");
    page.Controller->LoadSessionOptions();
    EXPECT_EQ(page.Combo("cbbJsonFormat")->currentText(), kLayouts[0]);
    EXPECT_TRUE(Messages().isEmpty());
    page.Edit("edtDataFile")->setText(QDir::homePath() + QStringLiteral("/out.json"));
    page.Combo("cbbJsonFormat")->setCurrentIndex(-1);
    EXPECT_FALSE(page.Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Choice JSON Format")});
}

// A new source names the array.
TEST_F(JsonDestPage, SourceNamesTheArray) {
    TDestPage page(QStringLiteral("Json"), QStringLiteral("TSaveJsonDlg"));
    page.Controller->LoadSessionOptions();
    auto source = ConvertFactory().NewSourceOptions(QStringLiteral("Csv"));
    static_cast<TTxtSourceOptions&>(*source).SetFileName(QDir::homePath() + QStringLiteral("/orders.csv"));
    page.Controller->SetSourceOptions(source.get());
    page.Controller->SourceChanged();
    EXPECT_EQ(page.Edit("edtArrayName")->text(), QStringLiteral("orders"));
    page.Controller->SaveSessionOptions();
    EXPECT_EQ(page.ExportOptions<TJsonExportOptions>()->ArrayName, QStringLiteral("orders"));
}

// Each layout chosen on the page drives a command-line run: jq accepts the
// file (a stream of objects for the line layouts) and Python's json module
// reads every value back exactly.
TEST_F(JsonDestPage, PageSettingsDriveACommandLineRun) {
    struct Case {
        QString layout;
        QString jq;  // the records as arrays of values
        QString python;
    };
    const QString values = QStringLiteral("[.id, .name, .note] | map(tostring)");
    const QList<Case> cases = {
        {kLayouts[0], QStringLiteral(".people[] | ") + values, QStringLiteral("d = json.loads(t)['people']")},
        {kLayouts[1], QStringLiteral(".[] | ") + values, QStringLiteral("d = json.loads(t)")},
        {kLayouts[2], values, QStringLiteral("d = [json.loads(l) for l in t.splitlines()]")},
        {kLayouts[3], values, QStringLiteral("d = [json.loads(l) for l in t.splitlines()]")},
        // Objects joined by commas: read as the elements of an array.
        {kLayouts[4], QStringLiteral(".[] | ") + values, QStringLiteral("d = json.loads('[' + t + ']')")},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const QString source = dir.File(QStringLiteral("people.csv"));
        const QString out = dir.File(QStringLiteral("people.json"));
        testsupport::WriteBytes(source, destpage::AdversarialCsv());
        TDestPage page(QStringLiteral("Json"), QStringLiteral("TSaveJsonDlg"));
        page.Controller->LoadSessionOptions();
        page.Edit("edtDataFile")->setText(out);
        page.Choose("cbbEncoding", QStringLiteral("UTF-8"));
        page.Choose("cbbJsonFormat", c.layout);
        page.Edit("edtArrayName")->setText(QStringLiteral("people"));
        ASSERT_TRUE(page.Controller->Validate()) << Messages().join(u'|').toStdString();
        const auto run = destpage::RunSession(page, QStringLiteral("Json"), source, dir.File(QStringLiteral("job.qlx")),
                                              dir.File(QStringLiteral("job.log")));
        ASSERT_EQ(run.ExitCode, 0) << e2e::Text(dir.File(QStringLiteral("job.log"))).toStdString();
        const bool joined = c.layout == kLayouts[4];
        const QByteArray wrapped = "[" + testsupport::ReadBytes(out) + "]";
        const QString viaJq = QString::fromUtf8(destpage::Peer(QStringLiteral("jq"),
                                                               joined ? QStringList{QStringLiteral("-c"), c.jq}
                                                                      : QStringList{QStringLiteral("-c"), c.jq, out},
                                                               nullptr, joined ? wrapped : QByteArray()))
                                  .trimmed();
        const QString viaPython = e2e::Python(
            QStringLiteral("import sys, json\nt = open(sys.argv[1], encoding='utf-8').read()\n") + c.python +
                QStringLiteral("\nfor r in d: print(json.dumps([str(r[k]) for k in ('id','name','note')], "
                               "ensure_ascii=False))\n"),
            {out});
        EXPECT_EQ(viaPython.split(u'\n'), destpage::AdversarialRecords()) << c.layout.toStdString();
        EXPECT_EQ(viaJq.split(u'\n').size(), 3) << c.layout.toStdString() << viaJq.toStdString();
        EXPECT_TRUE(viaJq.contains(QStringLiteral("\"O'Brien\""))) << viaJq.toStdString();
    }
}

// The controller takes the JSON page's bundle only; another bundle is refused
// with the cast error naming both classes.
TEST_F(JsonDestPage, ControllerRefusesTheBundleOfAnotherPage) {
    TJsonExportController controller;
    TPartUIPackage other;
    EXPECT_EQ(testsupport::ExceptionMessage([&] { controller.InitUI(&other); }),
              QStringLiteral("Cast Error: TPartUIPackage to TJsonExportUIPackage, Real type: TPartUIPackage"));
}
