// The JSON source page: created by its form class name, bound, filled from
// JSON that Python's json module and jq write, and checked against the
// command line.
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTreeWidget>

#include "formats/SourcePageSupport.h"
#include "formats/TreeSourcePageFixture.h"
#include "formats/json/UJsonSourceOptions.h"
#include "formats/json/ui/UJsonSourceController.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UFormClasses.h"
#include "framework/ui/UiTestSupport.h"

namespace {

// A shop document: orders with a nested customer and an array of lines.
const char* kWriteShop = R"PY(
import json, sys
orders = []
for i in range(1, 31):
    orders.append({'id': i, 'customer': {'name': 'Kunde %d' % i, 'city': 'Zürich' if i % 2 else 'Köln'},
                   'lines': [{'sku': 's%d-%d' % (i, n), 'qty': n + 1} for n in range(i % 4 + 1)],
                   'total': round(i * 1.25, 2)})
json.dump({'shop': 'Corner', 'orders': orders}, open(sys.argv[1], 'w', encoding='utf-8'), ensure_ascii=False, indent=2)
back = json.load(open(sys.argv[1], encoding='utf-8'))
print(json.dumps({'members': list(back.keys()), 'orders': len(back['orders']),
                  'lines': sum(len(o['lines']) for o in back['orders'])}))
)PY";

// Runs jq with the filter on the file; its standard output.
QByteArray Jq(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("jq"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "jq failed (install the Debian package jq): " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

class JsonSourcePage
    : public sourcepage::TTreeSourcePage<TJsonSourceOptions, TJsonSourceUIPackage, TJsonSourceController> {
protected:
    JsonSourcePage() : TTreeSourcePage("TOpenJsonDlg", "UJsonSourceOptions.TJsonSourceOptions") {}
    void SetUp() override {
        uitest::UiTest::SetUp();
        WriteWithPython(kWriteShop, QStringLiteral("shop.json"), "the shop");
        if (HasFatalFailure())
            return;
        Build(QStringLiteral("SetType1To1"));
    }
    QList<QPair<QString, QString>> SourceKeys() const {
        return {{"SourceType", "Json"},          {"SourceFile", Options->GetFileName()},
                {"DataItem", Options->DataItem}, {"Sublevel", QString::number(Options->Sublevel)},
                {"RecordOn", Options->RecordOn}, {"ArrayDataMode", Options->ArrayDataMode}};
    }
    QString Rows(const char* key) const {
        return QString::number(Expected[QLatin1String(key)].toInt()) + QStringLiteral(" Rows");
    }
};

}  // namespace

// The product factory makes the page's bundle and controller for "Json".
TEST_F(JsonSourcePage, FactoryMakesTheBundleAndController) {
    uitest::TProductFactory factory;
    auto bundle = factory.Factory.NewSourceRoleObject(QStringLiteral("Json"), QStringLiteral("SourceUIPackage"));
    EXPECT_NE(dynamic_cast<TJsonSourceUIPackage*>(bundle.get()), nullptr);
    auto controller = factory.Factory.NewSourceRoleObject(QStringLiteral("Json"), QStringLiteral("SourceController"));
    EXPECT_NE(dynamic_cast<TJsonSourceController*>(controller.get()), nullptr);
}

// A document shows "{}" with its members; the orders array previews what the
// command line converts; its records are the "{}" child, path orders^0; a
// record-on array repeats the rows.
TEST_F(JsonSourcePage, DocumentTreeAndPreviewMatchTheCommandLine) {
    Package->edtDataFile->setText(File);
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->text(0), QStringLiteral("{}"));
    QStringList members;
    for (const QJsonValue& v : Expected[QStringLiteral("members")].toArray())
        members << v.toString();
    EXPECT_EQ(ChildTexts(Top()), members);

    QTreeWidgetItem* orders = Child(Top(), QStringLiteral("orders"));
    ASSERT_NE(orders, nullptr);
    Package->tvNodes->setCurrentItem(orders);
    EXPECT_EQ(Options->DataItem, QStringLiteral("{}|orders"));
    EXPECT_EQ(Options->ItemName, QStringLiteral("order"));
    EXPECT_EQ(Package->lblValueNode->text(), QStringLiteral("orders"));
    EXPECT_EQ(Package->lblRows->text(), Rows("orders"));
    const QList<QStringList> grid = sourcepage::GridRows(Package->grdSheet);
    ASSERT_EQ(grid.size(), 1 + TJsonSourceView::PreviewRows);
    EXPECT_EQ(sourcepage::CommandLineRows(SourceKeys(), TJsonSourceView::PreviewRows), grid);

    // Two levels deep the lines array is offered as a record-on path; it repeats each order per line.
    Pick(Package->cbbSublevel, QStringLiteral("2"));
    EXPECT_EQ(Options->Sublevel, 2);
    Pick(Package->cbbRecordOn, QStringLiteral("lines"));
    EXPECT_EQ(Options->RecordOn, QStringLiteral("lines"));
    EXPECT_EQ(Package->lblRows->text(), Rows("lines"));
    EXPECT_EQ(sourcepage::CommandLineRows(SourceKeys(), TJsonSourceView::PreviewRows),
              sourcepage::GridRows(Package->grdSheet));

    // A member holding a plain value has nothing below it.
    QTreeWidgetItem* shop = Child(Top(), QStringLiteral("shop"));
    ASSERT_NE(shop, nullptr);
    Package->tvNodes->expandItem(shop);
    EXPECT_EQ(shop->childCount(), 0);
    EXPECT_EQ(shop->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    Package->tvNodes->setCurrentItem(orders);

    Package->tvNodes->expandItem(orders);
    ASSERT_EQ(ChildTexts(orders), QStringList{QStringLiteral("{}")});
    Package->tvNodes->setCurrentItem(orders->child(0));
    EXPECT_EQ(Options->DataItem, QStringLiteral("{}|orders^0"));
    EXPECT_EQ(Package->lblRows->text(), QStringLiteral("1 Rows"));  // as every total

    // Flat array items turn the record-on choice off.
    Package->tvNodes->setCurrentItem(orders);
    Pick(Package->cbbArrayDataMode, QStringLiteral("Flat Array Items"));
    EXPECT_FALSE(Package->cbbRecordOn->isEnabled());
    EXPECT_EQ(Options->ArrayDataMode, QStringLiteral("Flat Array Items"));
    EXPECT_EQ(sourcepage::CommandLineRows(SourceKeys(), TJsonSourceView::PreviewRows),
              sourcepage::GridRows(Package->grdSheet));
}

// JSON Lines written by jq: the root is "[]", its records "{}" are opened and
// the root stays chosen; every line is a row.
TEST_F(JsonSourcePage, JsonLinesFromJq) {
    const QString lines = Dir.File(QStringLiteral("orders.jsonl"));
    testsupport::WriteBytes(lines, Jq({QStringLiteral("-c"), QStringLiteral(".orders[]"), File}));
    const QString count = QString::fromUtf8(Jq({QStringLiteral("-s"), QStringLiteral("length"), lines})).trimmed();
    Package->edtDataFile->setText(lines);
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->text(0), QStringLiteral("[]"));
    EXPECT_EQ(ChildTexts(Top()), QStringList{QStringLiteral("{}")});
    EXPECT_TRUE(Top()->child(0)->isExpanded());
    EXPECT_EQ(Package->tvNodes->currentItem(), Top());
    EXPECT_EQ(Options->DataItem, QStringLiteral("[]"));
    EXPECT_TRUE(Package->lblRows->text().startsWith(count + QStringLiteral(" Rows")))
        << Package->lblRows->text().toStdString();
    EXPECT_EQ(sourcepage::CommandLineRows(SourceKeys(), TJsonSourceView::PreviewRows),
              sourcepage::GridRows(Package->grdSheet));
}

// A saved source walks the tree to its data item, keeps its depth, record-on
// path and array mode, and saves back equal.
TEST_F(JsonSourcePage, LoadAndSaveRoundTrip) {
    Options->SetFileName(File);
    Options->SetDataItem(QStringLiteral("{}|orders"));
    Options->Sublevel = 2;
    Options->RecordOn = QStringLiteral("lines");
    Controller->LoadSessionOptions();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    QTreeWidgetItem* orders = Child(Top(), QStringLiteral("orders"));
    ASSERT_NE(orders, nullptr);
    EXPECT_TRUE(orders->isExpanded());
    EXPECT_EQ(Package->cbbSublevel->currentText(), QStringLiteral("2"));
    EXPECT_EQ(Package->cbbRecordOn->currentText(), QStringLiteral("lines"));
    EXPECT_EQ(Package->lblRows->text(), Rows("lines"));

    auto saved = NewOptions();
    Controller->SetOptions(saved.get());
    Controller->SaveSessionOptions();
    EXPECT_TRUE(saved->Equals(*Options));
    EXPECT_EQ(saved->RecordOn, QStringLiteral("lines"));
}

// A path that starts with the root array's index ("[]^0|Items") walks from the root.
TEST_F(JsonSourcePage, PathFromTheRootArrayIndex) {
    const QString file = Dir.File(QStringLiteral("items.json"));
    e2e::Python(QStringLiteral("import json,sys\n"
                               "json.dump([{'name':'n','Items':[{'a':1,'b':'x'},{'a':2,'b':'y'}]}],"
                               "open(sys.argv[1],'w'),indent=1)\n"),
                {file});
    Options->SetFileName(file);
    Options->SetDataItem(QStringLiteral("[]^0|Items"));
    Controller->LoadSessionOptions();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(Package->lblRows->text(), QStringLiteral("2 Rows"));
    EXPECT_EQ(sourcepage::GridRows(Package->grdSheet),
              (QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b")},
                                  {QStringLiteral("1"), QStringLiteral("x")},
                                  {QStringLiteral("2"), QStringLiteral("y")}}));
}

// The page's messages, in order.
TEST_F(JsonSourcePage, Messages) {
    EXPECT_FALSE(Controller->Validate());
    Package->edtDataFile->setText(QStringLiteral("/no/such.json"));
    EXPECT_FALSE(Controller->Validate());
    Package->edtDataFile->setText(File);
    EXPECT_TRUE(Controller->Validate());
    TJsonSourceView* view = Controller->JsonView();
    view->SetSublevel(0);
    view->SetRecordOn(QStringLiteral("nowhere"));
    view->SetArrayDataMode(QStringLiteral("Bogus"));
    view->SetDataItem(QStringLiteral("{}|nope"));
    view->SetDataItem(QStringLiteral("{}|orders^3"));
    EXPECT_EQ(
        Messages(),
        (QStringList{
            QStringLiteral("Please select data file."), QStringLiteral("Json File: \"/no/such.json\" not exists."),
            QStringLiteral("Json File: \"/no/such.json\" not exists."),
            QStringLiteral("Can not set SubLevel to \"0\"."), QStringLiteral("Can not set Record On \"nowhere\"."),
            QStringLiteral("Can not set Array Data \"Bogus\"."), QStringLiteral("Node: \"nope\" not exists."),
            QStringLiteral("Node \"orders\" child count is 1, index is 3")}));
}

// On a page of a file set the file edit is disabled and not required.
TEST_F(JsonSourcePage, FileSetPageNeedsNoFileName) {
    Build(QStringLiteral("SetTypeNToN"));
    EXPECT_FALSE(Package->edtDataFile->isEnabled());
    EXPECT_TRUE(Controller->Validate());
    Controller->SetSourceFile(File);
    EXPECT_EQ(Top()->text(0), QStringLiteral("{}"));
}

// The page's combo box is named cbbSubLevel; the bundle finds it as cbbSublevel.
TEST(JsonSourceUIPackage, BindsControlsWithoutRegardToCase) {
    uitest::App();
    auto page = TFormClasses::Create(QStringLiteral("TOpenJsonDlg"));
    TJsonSourceUIPackage package;
    package.Bind(page.get());
    ASSERT_NE(package.cbbSublevel, nullptr);
    EXPECT_EQ(package.cbbSublevel->objectName(), QStringLiteral("cbbSubLevel"));
    EXPECT_EQ(package.cbbArrayDataMode->currentText(), QStringLiteral("Use First Item"));
    EXPECT_TRUE(package.edtFileContent->isHidden());
}

class Screenshot : public JsonSourcePage {};

TEST_F(Screenshot, JsonSourcePage) {
    Options->SetFileName(File);
    Options->SetDataItem(QStringLiteral("{}|orders"));
    Controller->LoadSessionOptions();
    sourcepage::Shoot(*Page, QStringLiteral("json-source"));
}

// The controller takes the JSON page's bundle only; another bundle is refused
// with the cast error naming both classes.
TEST(JsonSourceController, RefusesTheBundleOfAnotherPage) {
    uitest::App();
    TJsonSourceController controller;
    TTreeSourceUIPackage other;
    EXPECT_EQ(testsupport::ExceptionMessage([&] { controller.InitUI(&other); }),
              QStringLiteral("Cast Error: TPartUIPackage to TJsonSourceUIPackage, Real type: TTreeSourceUIPackage"));
    EXPECT_EQ(controller.JsonView(), nullptr);
}
