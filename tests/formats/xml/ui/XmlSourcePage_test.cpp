// The XML source page: created by its form class name, bound, filled from XML
// that Python's ElementTree writes, and checked against the command line.
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include "formats/SourcePageSupport.h"
#include "formats/TreeSourcePageFixture.h"
#include "formats/xml/UXmlSourceOptions.h"
#include "formats/xml/ui/UXmlSourceController.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UFormClasses.h"
#include "framework/ui/UiTestSupport.h"

namespace {

// A catalogue of books (attributes, child values, repeated tags) and one
// metadata element, written by ElementTree; prints what ElementTree reads back.
const char* kWriteCatalog = R"PY(
import json, sys
import xml.etree.ElementTree as ET
root = ET.Element('catalog')
meta = ET.SubElement(root, 'meta')
ET.SubElement(meta, 'owner').text = 'Müller & Söhne'
for i in range(1, 26):
    b = ET.SubElement(root, 'book', id=str(i), lang='en' if i % 2 else 'fr')
    ET.SubElement(b, 'title').text = 'Title <%d>' % i
    ET.SubElement(b, 'price').text = '%d.%02d' % (i, i)
    tags = ET.SubElement(b, 'tags')
    for t in range(i % 3 + 1):
        ET.SubElement(tags, 'tag').text = 't%d-%d' % (i, t)
ET.ElementTree(root).write(sys.argv[1], encoding='utf-8', xml_declaration=True)
back = ET.parse(sys.argv[1]).getroot()
names = []
for c in back:
    if c.tag not in names: names.append(c.tag)
books = back.findall('book')
print(json.dumps({'root': back.tag, 'children': names, 'books': len(books),
                  'tags': len(back.findall('book/tags/tag')),
                  'titles': [b.find('title').text for b in books]}, ensure_ascii=False))
)PY";

class XmlSourcePage : public sourcepage::TTreeSourcePage<TXmlSourceOptions, TXmlSourceUIPackage, TXmlSourceController> {
protected:
    XmlSourcePage() : TTreeSourcePage("TOpenXmlDlg", "UXmlSourceOptions.TXmlSourceOptions") {}
    void SetUp() override {
        uitest::UiTest::SetUp();
        WriteWithPython(kWriteCatalog, QStringLiteral("catalog.xml"), "the catalogue");
        if (HasFatalFailure())
            return;
        Build(QStringLiteral("SetType1To1"));
    }
    // The source keys of the options as a session stores them.
    QList<QPair<QString, QString>> SourceKeys() const {
        return {{"SourceType", "Xml"},
                {"SourceFile", Options->GetFileName()},
                {"DataItem", Options->DataItem()},
                {"Sublevel", QString::number(Options->Sublevel)},
                {"RecordOn", Options->RecordOn}};
    }
};

QStringList Strings(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& v : value.toArray())
        list << v.toString();
    return list;
}

}  // namespace

// The product factory makes the page's bundle and controller for "Xml".
TEST_F(XmlSourcePage, FactoryMakesTheBundleAndController) {
    uitest::TProductFactory factory;
    auto bundle = factory.Factory.NewSourceRoleObject(QStringLiteral("Xml"), QStringLiteral("SourceUIPackage"));
    EXPECT_NE(dynamic_cast<TXmlSourceUIPackage*>(bundle.get()), nullptr);
    auto controller = factory.Factory.NewSourceRoleObject(QStringLiteral("Xml"), QStringLiteral("SourceController"));
    EXPECT_NE(dynamic_cast<TXmlSourceController*>(controller.get()), nullptr);
}

// Picking the file shows the root and its distinct child elements as
// ElementTree reads them; choosing the record element previews what the
// command line converts from the saved options.
TEST_F(XmlSourcePage, TreeAndPreviewMatchTheFileAndTheCommandLine) {
    Package->edtDataFile->setText(File);
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->text(0), u'<' + Expected[QStringLiteral("root")].toString() + u'>');
    QStringList children;
    for (const QString& name : Strings(Expected[QStringLiteral("children")]))
        children << u'<' + name + u'>';
    EXPECT_EQ(ChildTexts(Top()), children);
    EXPECT_TRUE(Package->edtFileContent->toPlainText().contains(QStringLiteral("<catalog>")));

    QTreeWidgetItem* book = Child(Top(), QStringLiteral("<book>"));
    ASSERT_NE(book, nullptr);
    Package->tvNodes->setCurrentItem(book);
    EXPECT_EQ(Options->DataItem(), QStringLiteral("<catalog>|<book>"));
    EXPECT_EQ(Package->lblValueNode->text(), QStringLiteral("<book>"));
    EXPECT_EQ(Package->lblRows->text(),
              QString::number(Expected[QStringLiteral("books")].toInt()) + QStringLiteral(" Rows"));
    const QList<QStringList> grid = sourcepage::GridRows(Package->grdSheet);
    ASSERT_EQ(grid.size(), 1 + TXmlSourceView::PreviewRows);  // names and the first 20 records
    const int title = int(grid[0].indexOf(QStringLiteral("title")));
    ASSERT_GE(title, 0) << grid[0].join(u',').toStdString();
    const QStringList titles = Strings(Expected[QStringLiteral("titles")]);
    for (int r = 1; r < grid.size(); ++r)
        EXPECT_EQ(grid[r][title], titles[r - 1]);
    EXPECT_EQ(sourcepage::CommandLineRows(SourceKeys(), TXmlSourceView::PreviewRows), grid);

    // A record-on path repeats each book once per tag, in the preview and on the command line.
    Pick(Package->cbbSublevel, QStringLiteral("2"));
    EXPECT_EQ(Options->Sublevel, 2);
    ASSERT_GE(Package->cbbRecordOn->count(), 2);
    EXPECT_EQ(Package->cbbRecordOn->itemText(0), QString());
    Pick(Package->cbbRecordOn, QStringLiteral("tags/tag"));
    EXPECT_EQ(Options->RecordOn, QStringLiteral("tags/tag"));
    EXPECT_EQ(Package->lblRows->text(),
              QString::number(Expected[QStringLiteral("tags")].toInt()) + QStringLiteral(" Rows"));
    EXPECT_EQ(sourcepage::CommandLineRows(SourceKeys(), TXmlSourceView::PreviewRows),
              sourcepage::GridRows(Package->grdSheet));

    // Choosing another node empties the record-on choice and refills the
    // choices. A single record is counted as every total is: "1 Rows".
    Package->tvNodes->setCurrentItem(Child(Top(), QStringLiteral("<meta>")));
    EXPECT_EQ(Options->DataItem(), QStringLiteral("<catalog>|<meta>"));
    EXPECT_EQ(Package->lblRows->text(), QStringLiteral("1 Rows"));
    EXPECT_EQ(Options->RecordOn, QString());
    EXPECT_EQ(Package->cbbRecordOn->findText(QStringLiteral("tags/tag")), -1);

    // Show As switches between the tree and the file's text.
    Package->cbbShowAs->setCurrentIndex(1);
    emit Package->cbbShowAs->activated(1);
    EXPECT_TRUE(Package->tvNodes->isHidden());
    EXPECT_FALSE(Package->edtFileContent->isHidden());
}

// A file whose records have attributes (ElementTree's own export, under a
// root with an attribute) shows, once picked, the records a session without
// DataItem converts; a saved session without DataItem shows them too and runs
// as the command line does (the page once stayed on the root: one record of
// every value).
TEST_F(XmlSourcePage, ProposesTheRecordsTheCommandLineTakes) {
    const QString orders = Dir.File(QStringLiteral("orders.xml"));
    e2e::Python(QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                               "root = ET.Element('orders', version='2')\n"
                               "for i in range(3):\n"
                               "    o = ET.SubElement(root, 'order', id=str(i))\n"
                               "    ET.SubElement(o, 'amount').text = str(10 * i)\n"
                               "ET.ElementTree(root).write(sys.argv[1], encoding='utf-8', xml_declaration=True)\n"),
                {orders});
    Package->edtDataFile->setText(orders);
    EXPECT_EQ(Options->DataItem(), QStringLiteral("<orders>|<order>"));
    EXPECT_EQ(Package->lblRows->text(), QStringLiteral("3 Rows"));
    auto keys = SourceKeys();
    keys[2].second = QString();  // DataItem
    EXPECT_EQ(sourcepage::CommandLineRows(keys, TXmlSourceView::PreviewRows), sourcepage::GridRows(Package->grdSheet));

    auto saved = NewOptions();
    saved->SetFileName(orders);
    Controller->SetOptions(saved.get());
    Controller->LoadSessionOptions();
    EXPECT_EQ(Package->lblRows->text(), QStringLiteral("3 Rows"));
    EXPECT_EQ(sourcepage::CommandLineRows(keys, TXmlSourceView::PreviewRows), sourcepage::GridRows(Package->grdSheet));
    Controller->SaveSessionOptions();
    EXPECT_EQ(saved->DataItem(), QStringLiteral("<orders>|<order>"));
    Controller->SetOptions(Options.get());
}

// A saved source shows its path, depth and record-on choice, and saves back equal.
TEST_F(XmlSourcePage, LoadAndSaveRoundTrip) {
    Options->SetFileName(File);
    Options->SetDataItem(QStringLiteral("<catalog>|<book>"));
    Options->Sublevel = 2;
    Options->RecordOn = QStringLiteral("tags/tag");
    Controller->LoadSessionOptions();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(Package->cbbSublevel->currentText(), QStringLiteral("2"));
    EXPECT_EQ(Package->cbbRecordOn->currentText(), QStringLiteral("tags/tag"));
    EXPECT_EQ(Package->lblRows->text(),
              QString::number(Expected[QStringLiteral("tags")].toInt()) + QStringLiteral(" Rows"));
    ASSERT_NE(Top(), nullptr);
    EXPECT_TRUE(Top()->isExpanded());

    auto saved = NewOptions();
    Controller->SetOptions(saved.get());
    Controller->SaveSessionOptions();
    EXPECT_TRUE(saved->Equals(*Options));
    EXPECT_EQ(saved->DataItem(), QStringLiteral("<catalog>|<book>"));
    EXPECT_EQ(saved->ItemName, QStringLiteral("catalog"));
    EXPECT_EQ(sourcepage::CommandLineRows(SourceKeys(), TXmlSourceView::PreviewRows),
              sourcepage::GridRows(Package->grdSheet));
}

// The page's messages, in order.
TEST_F(XmlSourcePage, Messages) {
    EXPECT_FALSE(Controller->Validate());
    Package->edtDataFile->setText(QStringLiteral("/no/such.xml"));
    Package->edtDataFile->setText(File);
    EXPECT_TRUE(Controller->Validate());
    TXmlSourceView* view = Controller->XmlView();
    view->SetSublevel(11);
    EXPECT_EQ(Package->cbbSublevel->currentText(), QStringLiteral("1"));
    view->SetRecordOn(QStringLiteral("nowhere/x"));
    view->SetDataItem(QStringLiteral("<catalog>|<shelf>"));
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Please select data file."),
                                       QStringLiteral("Xml File: \"/no/such.xml\" not exists."),
                                       QStringLiteral("Can not set SubLevel to \"11\"."),
                                       QStringLiteral("Can not set Record On \"nowhere/x\"."),
                                       QStringLiteral("Node: \"<shelf>\" not exists.")}));
}

// A file that is not XML reaches the caller as an error naming the file.
TEST_F(XmlSourcePage, BrokenFileRaisesAClearError) {
    const QString broken = Dir.File(QStringLiteral("broken.xml"));
    testsupport::WriteBytes(broken, "no element here, only text\n");
    const QString message = testsupport::ExceptionMessage([&] { Controller->XmlView()->SetFileName(broken); });
    EXPECT_TRUE(message.contains(broken)) << message.toStdString();
}

// On a page of a file set the file edit is disabled and not required.
TEST_F(XmlSourcePage, FileSetPageNeedsNoFileName) {
    Build(QStringLiteral("SetTypeNTo1"));
    EXPECT_FALSE(Package->edtDataFile->isEnabled());
    EXPECT_TRUE(Controller->Validate());
    Controller->SetSourceFile(File);
    EXPECT_EQ(Top()->text(0), QStringLiteral("<catalog>"));
    EXPECT_TRUE(Messages().isEmpty());
}

// A form without one of the controls does not bind.
TEST(XmlSourceUIPackage, MissingControlFailsTheBinding) {
    uitest::App();
    auto page = TFormClasses::Create(QStringLiteral("TOpenXmlDlg"));
    delete page->findChild<QTreeWidget*>(QStringLiteral("tvNodes"));
    TXmlSourceUIPackage package;
    const QString message = testsupport::ExceptionMessage([&] { package.Bind(page.get()); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Can not find 'tvNodes'"))) << message.toStdString();
}

class Screenshot : public XmlSourcePage {};

TEST_F(Screenshot, XmlSourcePage) {
    Options->SetFileName(File);
    Options->SetDataItem(QStringLiteral("<catalog>|<book>"));
    Controller->LoadSessionOptions();
    sourcepage::Shoot(*Page, QStringLiteral("xml-source"));
}
