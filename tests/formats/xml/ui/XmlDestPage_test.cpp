// The XML destination pages: created by class name, bound, loaded and saved,
// validated, and driving a command-line run whose output xmllint and
// Python's ElementTree read.
#include <QComboBox>
#include <QLineEdit>

#include "formats/xml/UXmlExportOptions.h"
#include "formats/xml/ui/UXmlExportController.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "framework/ui/UFileDestController.h"
#include "support/DestPageSupport.h"
#include "framework/ui/UiTestSupport.h"

using destpage::TDestPage;

namespace {

class XmlDestPage : public uitest::UiTest {
protected:
    uitest::TProductFactory Factory;
};

}  // namespace

// Names and node type go from the options to the controls and back.
TEST_F(XmlDestPage, LoadsAndSavesItsSettings) {
    TDestPage page(QStringLiteral("Xml"), QStringLiteral("TSaveXmlDlg"));
    auto* xml = page.ExportOptions<TXmlExportOptions>();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(page.Combo("cbbFieldNodeType")->currentText(), QStringLiteral("Child Element"));
    xml->RootName = QStringLiteral("People");
    xml->RecordName = QStringLiteral("Person");
    xml->FieldNodeType = QStringLiteral("Attribute");
    page.Controller->LoadSessionOptions();
    EXPECT_EQ(page.Edit("edtRootName")->text(), QStringLiteral("People"));
    EXPECT_EQ(page.Edit("edtRecordName")->text(), QStringLiteral("Person"));
    EXPECT_EQ(page.Combo("cbbFieldNodeType")->currentText(), QStringLiteral("Attribute"));
    xml->RootName.clear();
    xml->RecordName.clear();
    xml->FieldNodeType.clear();
    page.Edit("edtRecordName")->setText(QStringLiteral("Human"));
    page.Controller->SaveSessionOptions();
    EXPECT_EQ(xml->RootName, QStringLiteral("People"));
    EXPECT_EQ(xml->RecordName, QStringLiteral("Human"));
    EXPECT_EQ(xml->FieldNodeType, QStringLiteral("Attribute"));
    EXPECT_TRUE(page.Controller->Validate());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
}

// The set page has only the node type; the names it is given are kept by the
// page and saved back unchanged.
TEST_F(XmlDestPage, SetPageKeepsNamesWithoutEdits) {
    TDestPage page(QStringLiteral("Xml"), QStringLiteral("TSaveXmlSetDlg"));
    EXPECT_EQ(UIUtil::FindComponentByName(page.Form, QStringLiteral("edtRootName")), nullptr);
    EXPECT_NE(UIUtil::FindComponentByName(page.Form, QStringLiteral("edtDataFolder")), nullptr);
    auto* xml = page.ExportOptions<TXmlExportOptions>();
    xml->RootName = QStringLiteral("Rows");
    xml->RecordName = QStringLiteral("Row");
    xml->FieldNodeType = QStringLiteral("Attribute");
    page.Controller->LoadSessionOptions();
    xml->RootName.clear();
    xml->RecordName.clear();
    page.Controller->SaveSessionOptions();
    EXPECT_EQ(xml->RootName, QStringLiteral("Rows"));
    EXPECT_EQ(xml->RecordName, QStringLiteral("Row"));
    EXPECT_EQ(xml->FieldNodeType, QStringLiteral("Attribute"));
    EXPECT_TRUE(page.Controller->Validate());
}

// Each missing input is named, in the page's order; a fresh session (no node
// type saved) loads without a message.
TEST_F(XmlDestPage, ValidationNamesTheMissingInput) {
    struct Case {
        const char* root;
        const char* record;
        bool nodeType;
        const char* message;
    };
    const Case cases[] = {
        {"", "", false, "Choice Node Type"},
        {"", "Row", true, "Input Root Name"},
        {"Rows", "", true, "Input Record Name"},
        {"Rows", "Row", true, nullptr},
    };
    for (const Case& c : cases) {
        Ui->calls.clear();
        TDestPage page(QStringLiteral("Xml"), QStringLiteral("TSaveXmlDlg"));
        page.Controller->LoadSessionOptions();
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
        page.Edit("edtDataFile")->setText(QDir::homePath() + QStringLiteral("/out.xml"));
        page.Edit("edtRootName")->setText(QString::fromUtf8(c.root));
        page.Edit("edtRecordName")->setText(QString::fromUtf8(c.record));
        if (!c.nodeType)
            page.Combo("cbbFieldNodeType")->setCurrentIndex(-1);
        EXPECT_EQ(page.Controller->Validate(), c.message == nullptr) << c.root << "/" << c.record;
        EXPECT_EQ(Messages(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.root;
    }
}

// A node type the page does not offer is refused with a message; the choice stays.
TEST_F(XmlDestPage, UnknownNodeTypeKeepsTheChoice) {
    TDestPage page(QStringLiteral("Xml"), QStringLiteral("TSaveXmlDlg"));
    page.ExportOptions<TXmlExportOptions>()->FieldNodeType = QStringLiteral("Sideways");
    page.Controller->LoadSessionOptions();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Can not set Node Type to \"Sideways\".")});
    EXPECT_EQ(page.Combo("cbbFieldNodeType")->currentText(), QStringLiteral("Child Element"));
}

// A new source names the root and the record after itself.
TEST_F(XmlDestPage, SourceNamesRootAndRecord) {
    TDestPage page(QStringLiteral("Xml"), QStringLiteral("TSaveXmlDlg"));
    auto source = ConvertFactory().NewSourceOptions(QStringLiteral("Csv"));
    static_cast<TTxtSourceOptions&>(*source).SetFileName(QDir::homePath() + QStringLiteral("/City.csv"));
    page.Controller->SetSourceOptions(source.get());
    page.Controller->SourceChanged();
    EXPECT_EQ(page.Edit("edtRootName")->text(), QStringLiteral("Cities"));
    EXPECT_EQ(page.Edit("edtRecordName")->text(), QStringLiteral("City"));
    EXPECT_TRUE(page.Edit("edtDataFile")->text().endsWith(QStringLiteral("/city.xml")))
        << page.Edit("edtDataFile")->text().toStdString();
}

// The settings made on the page drive a command-line run; xmllint accepts the
// file and ElementTree reads every value back, markup and all.
TEST_F(XmlDestPage, PageSettingsDriveACommandLineRun) {
    for (const QString& nodeType : {QStringLiteral("Child Element"), QStringLiteral("Attribute")}) {
        testsupport::TempDir dir;
        const QString source = dir.File(QStringLiteral("people.csv"));
        const QString out = dir.File(QStringLiteral("people.xml"));
        testsupport::WriteBytes(source, destpage::AdversarialCsv());
        TDestPage page(QStringLiteral("Xml"), QStringLiteral("TSaveXmlDlg"));
        page.Controller->LoadSessionOptions();
        page.Edit("edtDataFile")->setText(out);
        page.Choose("cbbEncoding", QStringLiteral("UTF-8"));
        page.Edit("edtRootName")->setText(QStringLiteral("People"));
        page.Edit("edtRecordName")->setText(QStringLiteral("Person"));
        page.Choose("cbbFieldNodeType", nodeType);
        ASSERT_TRUE(page.Controller->Validate()) << Messages().join(u'|').toStdString();
        const auto run = destpage::RunSession(page, QStringLiteral("Xml"), source, dir.File(QStringLiteral("job.qlx")),
                                              dir.File(QStringLiteral("job.log")));
        ASSERT_EQ(run.ExitCode, 0) << e2e::Text(dir.File(QStringLiteral("job.log"))).toStdString();
        int lint = -1;
        destpage::Peer(QStringLiteral("xmllint"), {QStringLiteral("--noout"), out}, &lint);
        EXPECT_EQ(lint, 0) << "xmllint refused " << nodeType.toStdString();
        const QString read = e2e::Python(
            QStringLiteral("import sys, json, xml.etree.ElementTree as ET\n"
                           "root = ET.parse(sys.argv[1]).getroot()\n"
                           "assert root.tag == 'People', root.tag\n"
                           "for r in root:\n"
                           "    assert r.tag == 'Person', r.tag\n"
                           "    v = [r.get(n) for n in ('id','name','note')] if sys.argv[2] == 'Attribute' else "
                           "[(r.find(n).text or '') for n in ('id','name','note')]\n"
                           "    print(json.dumps(v, ensure_ascii=False))\n"),
            {out, nodeType});
        // CR is written as a character reference, so the line break comes back as the source holds it.
        EXPECT_EQ(read.split(u'\n'), destpage::AdversarialRecords()) << nodeType.toStdString();
    }
}

// The controller takes the XML page's bundle only; another bundle is refused
// with the cast error naming both classes.
TEST_F(XmlDestPage, ControllerRefusesTheBundleOfAnotherPage) {
    TXmlExportController controller;
    TPartUIPackage other;
    EXPECT_EQ(testsupport::ExceptionMessage([&] { controller.InitUI(&other); }),
              QStringLiteral("Cast Error: TPartUIPackage to TXmlExportUIPackage, Real type: TPartUIPackage"));
    EXPECT_EQ(controller.ExportView(), nullptr);
}
