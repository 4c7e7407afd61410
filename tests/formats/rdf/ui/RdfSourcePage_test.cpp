// The RDF source page: created by its form class name, bound, filled from a
// Turtle file that rapper checks, and compared with the command line.
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>

#include "formats/SourcePageSupport.h"
#include "formats/rdf/URdfFileStruct.h"
#include "formats/rdf/URdfFileStructCache.h"
#include "formats/rdf/URdfReader.h"
#include "formats/rdf/URdfSourceOptions.h"
#include "formats/rdf/ui/URadioGroup.h"
#include "formats/rdf/ui/URdfSourceController.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UFormClasses.h"
#include "framework/ui/UiTestSupport.h"

namespace {

const QString kType = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");

// People, an organisation and twelve documents: more statements than the preview shows.
QByteArray Turtle() {
    QByteArray text =
        "@prefix ex: <http://example.org/> .\n"
        "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
        "# people\n"
        "ex:alice a foaf:Person ; foaf:name \"Alice\" ; foaf:age 30 ; foaf:knows ex:bob .\n"
        "ex:bob a foaf:Person ; foaf:name \"Bob\"@en ; foaf:mbox <mailto:bob@example.org> .\n"
        "ex:carol a foaf:Person ; foaf:name \"Carol \\\"C\\\" O'Neil\" .\n"
        "ex:acme a foaf:Organization ; foaf:name \"ACME\" ; ex:member ex:alice , ex:bob .\n";
    for (int i = 1; i <= 12; ++i)
        text += QStringLiteral("ex:doc%1 a ex:Document ; ex:title \"Report #%1\" ; ex:author ex:%2 .\n")
                    .arg(i)
                    .arg(i % 2 ? QStringLiteral("alice") : QStringLiteral("carol"))
                    .toUtf8();
    return text;
}

// The statements of the file as rapper reads them, in N-Triples.
QStringList RapperTriples(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("rapper"), {QStringLiteral("-q"), QStringLiteral("-i"), QStringLiteral("turtle"),
                                       QStringLiteral("-o"), QStringLiteral("ntriples"), file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "rapper failed (install the Debian package raptor2-utils): "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Subjects by class IRI, from rapper's statements.
QHash<QString, QSet<QString>> SubjectsByClass(const QStringList& triples) {
    static const QRegularExpression typed(QStringLiteral("^<([^>]*)> <") + QRegularExpression::escape(kType) +
                                          QStringLiteral("> <([^>]*)> \\.$"));
    QHash<QString, QSet<QString>> classes;
    for (const QString& t : triples)
        if (const auto m = typed.match(t); m.hasMatch())
            classes[m.captured(2)].insert(m.captured(1));
    return classes;
}

class RdfSourcePage : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        TRdfFileStructCache::Clear();
        File = Dir.File(QStringLiteral("people.ttl"));
        testsupport::WriteBytes(File, Turtle());
        Triples = RapperTriples(File);
        ASSERT_GT(Triples.size(), 30);
        Build(QStringLiteral("SetType1To1"));
    }
    void TearDown() override {
        Controller.reset();
        Page.reset();
        TRdfFileStructCache::Clear();
        TRdfFileStruct::SetLoadWholeLimit(TRdfFileStruct::DefaultLoadWholeLimit);
        uitest::UiTest::TearDown();
    }
    void Build(const QString& setType, std::unique_ptr<QWidget> page = {}) {
        Controller.reset();
        Page = page ? std::move(page) : TFormClasses::Create(QStringLiteral("TOpenRdfDlg"));
        Options = TRttiUtil::CreateObjectAs<TRdfSourceOptions>(QStringLiteral("URdfSourceOptions.TRdfSourceOptions"));
        Options->SetType = setType;
        Package = std::make_unique<TRdfSourceUIPackage>();
        Package->SetType = setType;
        Package->Bind(Page.get());
        Controller = std::make_unique<TRdfSourceController>();
        Controller->SetOptions(Options.get());
        Controller->Init(Package.get());
        Controller->OnChange = [](QObject*) {};
    }
    void Click(int item) {
        Package->rgDataViewAs->SetItemIndex(item);
        emit Package->rgDataViewAs->Buttons()->idClicked(item);
    }
    QList<QPair<QString, QString>> SourceKeys() const {
        return {{"SourceType", "Rdf"},
                {"SourceFile", Options->GetFileName()},
                {"RdfDataMode", Options->RdfDataMode},
                {"RdfClassType", Options->RdfClassType()}};
    }
    // The total the conversion's reader announces for the saved options.
    int ReaderTotal() {
        TDataReader* reader = Options->ApplyToReader();
        reader->Open();
        const int total = reader->GetTotalRows();
        reader->Close();
        return total;
    }

    testsupport::TempDir Dir;
    QString File;
    QStringList Triples;
    std::unique_ptr<QWidget> Page;
    std::unique_ptr<TRdfSourceOptions> Options;
    std::unique_ptr<TRdfSourceUIPackage> Package;
    std::unique_ptr<TRdfSourceController> Controller;
};

}  // namespace

// The product factory makes the page's bundle and controller for "Rdf".
TEST_F(RdfSourcePage, FactoryMakesTheBundleAndController) {
    uitest::TProductFactory factory;
    auto bundle = factory.Factory.NewSourceRoleObject(QStringLiteral("Rdf"), QStringLiteral("SourceUIPackage"));
    EXPECT_NE(dynamic_cast<TRdfSourceUIPackage*>(bundle.get()), nullptr);
    auto controller = factory.Factory.NewSourceRoleObject(QStringLiteral("Rdf"), QStringLiteral("SourceController"));
    EXPECT_NE(dynamic_cast<TRdfSourceController*>(controller.get()), nullptr);
}

// Picking the file shows its text and its statements as S-P-O, as many as
// rapper counts, the first 20 as the command line writes them.
TEST_F(RdfSourcePage, SpoPreviewMatchesRapperAndTheCommandLine) {
    Package->edtDataFile->setText(File);
    EXPECT_TRUE(Package->edtFileData->toPlainText().contains(QStringLiteral("foaf:Organization")));
    EXPECT_TRUE(Package->rgDataViewAs->isEnabled());
    EXPECT_TRUE(Package->cbbRdfClassType->isHidden());
    EXPECT_EQ(Options->RdfDataMode, QStringLiteral("S-P-O"));
    EXPECT_EQ(Package->cbbRdfClassType->count(), SubjectsByClass(Triples).size());
    const QList<QStringList> grid = sourcepage::GridRows(Package->grdData);
    ASSERT_EQ(grid.size(), 1 + 20);
    EXPECT_EQ(sourcepage::CommandLineRows(SourceKeys(), 20), grid);
    EXPECT_EQ(ReaderTotal(), Triples.size());
}

// "Relational" shows the class types and previews one row per subject of the
// first; choosing another class previews its subjects, as the command line does.
TEST_F(RdfSourcePage, RelationalRowsPerClass) {
    Package->edtDataFile->setText(File);
    Click(1);
    EXPECT_FALSE(Package->cbbRdfClassType->isHidden());
    EXPECT_FALSE(Package->lblRdfClassType->isHidden());
    EXPECT_EQ(Package->cbbRdfClassType->currentIndex(), 0);
    EXPECT_EQ(Options->RdfDataMode, QStringLiteral("Relational"));
    const QHash<QString, QSet<QString>> classes = SubjectsByClass(Triples);
    for (int i = 0; i < Package->cbbRdfClassType->count(); ++i) {
        Package->cbbRdfClassType->setCurrentIndex(i);
        emit Package->cbbRdfClassType->activated(i);
        const QString classType = Package->cbbRdfClassType->currentText();
        EXPECT_EQ(Options->RdfClassType(), classType);
        // The class named in the combo box, by its IRI's ending.
        QString iri;
        for (auto it = classes.cbegin(); it != classes.cend(); ++it)
            if (it.key().endsWith(classType.section(u':', -1)))
                iri = it.key();
        ASSERT_FALSE(iri.isEmpty()) << classType.toStdString();
        const QList<QStringList> grid = sourcepage::GridRows(Package->grdData);
        EXPECT_EQ(grid.size(), 1 + classes[iri].size()) << classType.toStdString();
        EXPECT_EQ(ReaderTotal(), classes[iri].size());
        EXPECT_EQ(sourcepage::CommandLineRows(SourceKeys(), 20), grid) << classType.toStdString();
    }
}

// A saved relational source selects its class; one whose class is gone says
// so and keeps the first; saving gives equal options.
TEST_F(RdfSourcePage, LoadAndSaveRoundTrip) {
    Package->edtDataFile->setText(File);
    ASSERT_GE(Package->cbbRdfClassType->count(), 3);
    const QString last = Package->cbbRdfClassType->itemText(Package->cbbRdfClassType->count() - 1);
    Build(QStringLiteral("SetType1To1"));
    Options->SetFileName(File);
    Options->RdfDataMode = QStringLiteral("Relational");
    Options->SetClassType(last);
    Controller->LoadSessionOptions();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(Package->rgDataViewAs->SelectedText(), QStringLiteral("Relational"));
    EXPECT_EQ(Package->cbbRdfClassType->currentText(), last);
    auto saved = TRttiUtil::CreateObjectAs<TRdfSourceOptions>(QStringLiteral("URdfSourceOptions.TRdfSourceOptions"));
    Controller->SetOptions(saved.get());
    Controller->SaveSessionOptions();
    EXPECT_TRUE(saved->Equals(*Options));
    EXPECT_EQ(saved->ItemName, Options->ItemName);

    Controller->SetOptions(Options.get());
    Options->SetClassType(QStringLiteral("ex:Gone"));
    Controller->LoadSessionOptions();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("RdfClassType: \"ex:Gone\" not exists.")});
    EXPECT_EQ(Package->cbbRdfClassType->currentIndex(), 0);
}

// The page's messages, in order.
TEST_F(RdfSourcePage, Messages) {
    EXPECT_FALSE(Controller->Validate());
    Package->edtDataFile->setText(QStringLiteral("/no/such.ttl"));
    EXPECT_FALSE(Controller->Validate());
    Package->edtDataFile->setText(File);
    EXPECT_TRUE(Controller->Validate());
    Controller->RdfView()->SelectDataMode(QStringLiteral("Tabular"));
    EXPECT_EQ(Package->rgDataViewAs->SelectedText(), QStringLiteral("S-P-O"));
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Please select data file."),
                                       QStringLiteral("Rdf File: \"/no/such.ttl\" not exists."),
                                       QStringLiteral("Rdf File: \"/no/such.ttl\" not exists."),
                                       QStringLiteral("DataMode: \"Tabular\" not exists.")}));
}

// A session whose mode the page does not offer (an empty one, another
// spelling, which the conversion reads as Relational) names it; the page
// keeps S-P-O selected and previews it.
TEST_F(RdfSourcePage, ModesThePageDoesNotOfferAreNamed) {
    for (const QString mode : {"", "relational"}) {
        Build(QStringLiteral("SetType1To1"));
        Ui->calls.clear();
        Options->SetFileName(File);
        Options->RdfDataMode = mode;
        Controller->LoadSessionOptions();
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("DataMode: \"") + mode + QStringLiteral("\" not exists.")});
        EXPECT_EQ(Package->rgDataViewAs->SelectedText(), QStringLiteral("S-P-O"));
        EXPECT_TRUE(Package->cbbRdfClassType->isHidden());
        EXPECT_EQ(sourcepage::GridRows(Package->grdData).size(), 1 + 20) << mode.toStdString();
    }
}

// A file above the whole-load limit is shown as S-P-O only, with an estimated total.
TEST_F(RdfSourcePage, BigFileIsShownAsSpoOnly) {
    TRdfFileStruct::SetLoadWholeLimit(200);
    Package->edtDataFile->setText(File);
    EXPECT_FALSE(Package->rgDataViewAs->isEnabled());
    EXPECT_EQ(sourcepage::GridRows(Package->grdData).size(), 1 + 20);
}

// A file set page binds without the file edit, and a file edit it has is disabled.
TEST_F(RdfSourcePage, FileSetPages) {
    Build(QStringLiteral("SetTypeNTo1"));
    EXPECT_FALSE(Package->edtDataFile->isEnabled());
    EXPECT_TRUE(Controller->Validate());

    auto page = TFormClasses::Create(QStringLiteral("TOpenRdfDlg"));
    delete page->findChild<QWidget*>(QStringLiteral("edtDataFile"));
    delete page->findChild<QWidget*>(QStringLiteral("lblDataFile"));
    Build(QStringLiteral("SetTypeNToN"), std::move(page));
    EXPECT_EQ(Package->edtDataFile, nullptr);
    EXPECT_TRUE(Controller->Validate());
    Controller->SetSourceFile(File);
    EXPECT_EQ(sourcepage::GridRows(Package->grdData).size(), 1 + 20);
    Controller->SaveSessionOptions();
    EXPECT_EQ(Options->GetFileName(), File);
}

class Screenshot : public RdfSourcePage {};

TEST_F(Screenshot, RdfSourcePage) {
    Options->SetFileName(File);
    Options->RdfDataMode = QStringLiteral("Relational");
    Options->SetClassType(QStringLiteral("foaf:Person"));
    Controller->LoadSessionOptions();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    sourcepage::Shoot(*Page, QStringLiteral("rdf-source"));
}
