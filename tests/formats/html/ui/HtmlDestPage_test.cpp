// The HTML destination pages: created by class name, bound to the file and
// encoding controls, and a command-line run driven by the page whose table
// Python's html.parser reads.
#include <QComboBox>
#include <QLineEdit>

#include "framework/model/UDestFileOptions.h"
#include "support/DestPageSupport.h"
#include "framework/ui/UiTestSupport.h"

using destpage::TDestPage;

namespace {
class HtmlDestPage : public uitest::UiTest {
protected:
    uitest::TProductFactory Factory;
};
}  // namespace

// The file and encoding go from the options to the page and back; the page
// of a set of files binds without a file edit.
TEST_F(HtmlDestPage, LoadsAndSavesFileAndEncoding) {
    TDestPage page(QStringLiteral("Html"), QStringLiteral("TSaveHtmlDlg"));
    const QString file = QDir::homePath() + QStringLiteral("/table.html");
    page.Dest->DestFileOptions()->DestFile = file;
    page.Dest->DestFileOptions()->Encoding = QStringLiteral("UTF-8 + BOM");
    page.Controller->LoadSessionOptions();
    EXPECT_EQ(page.Edit("edtDataFile")->text(), file);
    EXPECT_EQ(page.Combo("cbbEncoding")->currentText(), QStringLiteral("UTF-8 + BOM"));
    page.Dest->DestFileOptions()->DestFile.clear();
    page.Dest->DestFileOptions()->Encoding.clear();
    page.Controller->SaveSessionOptions();
    EXPECT_EQ(page.Dest->GetDestFile(), file);
    EXPECT_EQ(page.Dest->DestFileOptions()->Encoding, QStringLiteral("UTF-8 + BOM"));
    EXPECT_TRUE(page.Controller->Validate());

    TDestPage set(QStringLiteral("Html"), QStringLiteral("TSaveFileSetDlg"));
    EXPECT_EQ(UIUtil::FindComponentByName(set.Form, QStringLiteral("edtDataFile")), nullptr);
    EXPECT_NE(UIUtil::FindComponentByName(set.Form, QStringLiteral("edtDataFolder")), nullptr);
    set.Controller->LoadSessionOptions();
    EXPECT_TRUE(set.Controller->Validate());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
}

// An empty file name is refused with the file page's message.
TEST_F(HtmlDestPage, EmptyFileNameIsRefused) {
    TDestPage page(QStringLiteral("Html"), QStringLiteral("TSaveHtmlDlg"));
    page.Controller->LoadSessionOptions();
    page.Edit("edtDataFile")->clear();
    EXPECT_FALSE(page.Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Please input data file name.")});
}

// The page's file and encoding drive a command-line run; html.parser finds
// the header and every value as text, markup in values included.
TEST_F(HtmlDestPage, PageSettingsDriveACommandLineRun) {
    for (const QString& encoding : {QStringLiteral("UTF-8"), QStringLiteral("UTF-8 + BOM")}) {
        testsupport::TempDir dir;
        const QString source = dir.File(QStringLiteral("people.csv"));
        const QString out = dir.File(QStringLiteral("people.html"));
        testsupport::WriteBytes(source, destpage::AdversarialCsv());
        TDestPage page(QStringLiteral("Html"), QStringLiteral("TSaveHtmlDlg"));
        page.Controller->LoadSessionOptions();
        page.Edit("edtDataFile")->setText(out);
        page.Choose("cbbEncoding", encoding);
        ASSERT_TRUE(page.Controller->Validate()) << Messages().join(u'|').toStdString();
        const auto run = destpage::RunSession(page, QStringLiteral("Html"), source, dir.File(QStringLiteral("job.qlx")),
                                              dir.File(QStringLiteral("job.log")));
        ASSERT_EQ(run.ExitCode, 0) << e2e::Text(dir.File(QStringLiteral("job.log"))).toStdString();
        const QString read = e2e::Python(
            QStringLiteral("import sys, json\n"
                           "from html.parser import HTMLParser\n"
                           "class P(HTMLParser):\n"
                           "    def __init__(s):\n"
                           "        super().__init__(); s.rows = []; s.cell = None\n"
                           "    def handle_starttag(s, tag, a):\n"
                           "        if tag == 'tr': s.rows.append([])\n"
                           "        if tag == 'td': s.cell = ''\n"
                           "        if tag == 'b': raise SystemExit('markup from a value became a tag')\n"
                           "    def handle_endtag(s, tag):\n"
                           "        if tag == 'td': s.rows[-1].append(s.cell); s.cell = None\n"
                           "    def handle_data(s, d):\n"
                           "        if s.cell is not None: s.cell += d\n"
                           "p = P(); p.feed(open(sys.argv[1], encoding='utf-8-sig', newline='').read()); p.close()\n"
                           "for r in p.rows: print(json.dumps(r, ensure_ascii=False))\n"),
            {out});
        EXPECT_EQ(read.split(u'\n'),
                  QStringList{QStringLiteral("[\"id\", \"name\", \"note\"]")} + destpage::AdversarialRecords())
            << encoding.toStdString();
    }
}

// Every destination page of this kind is the form the product factory names
// for its type and role, registered at start-up.
TEST_F(HtmlDestPage, FormsOfEachTypeAndRole) {
    const struct {
        const char *type, *kind, *form;
    } cases[] = {{"Xml", "Dest", "SaveXmlDlg"},   {"XmlSet", "DestSet", "SaveXmlSetDlg"},
                 {"Json", "Dest", "SaveJsonDlg"}, {"JsonSet", "DestSet", "SaveJsonSetDlg"},
                 {"Html", "Dest", "SaveHtmlDlg"}, {"HtmlSet", "DestSet", "SaveFileSetDlg"},
                 {"Sql", "Dest", "SaveSqlDlg"},   {"SqlSet", "DestSet", "SaveSqlSetDlg"}};
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> form =
            NewDialog(Factory.Factory, QString::fromLatin1(c.type), QString::fromLatin1(c.kind));
        ASSERT_TRUE(form) << c.type;
        EXPECT_EQ(form->objectName(), QString::fromLatin1(c.form)) << c.type << "/" << c.kind;
        EXPECT_NE(UIUtil::FindComponentByName(form.get(), QStringLiteral("cbbEncoding")), nullptr) << c.form;
    }
}
