/*
 * Renders page areas and dialogs and saves them as PNG files for a person to look at; the
 * automatic checks cover only that each window appears and its picture is written. One test
 * carries a sample CSV file through the source, field map and preview pages, which share one pair
 * of source and destination options, so its blocks depend on their order. The other draws
 * destination pages with made-up fields. Both create the picture folder first and end by printing
 * its path.
 */
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>

#include "framework/model/UConvertMiscOptions.h"
#include "framework/model/UConvertRowsSelectOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UConvertMiscController.h"
#include "framework/ui/UConvertRowsSelectController.h"
#include "framework/ui/UConvertRowsSelectUIPackage.h"
#include "framework/ui/UConvertSessionExecuteController.h"
#include "framework/ui/UFieldMapUIPackage.h"
#include "framework/ui/UFileColumnMapController.h"
#include "framework/ui/UGridPreviewController.h"
#include "framework/ui/ULogonBatchFileCreateDlg.h"
#include "framework/ui/UPageAreas.h"
#include "framework/ui/UProgressConvertOutputer.h"
#include "framework/ui/USessionSaveDlg.h"
#include "formats/txt/ui/UTxtPageAreas.h"
#include "formats/txt/ui/UTxtSourceController.h"
#include "formats/txt/ui/UTxtSourceUIPackage.h"
#include "support/DestPageSupport.h"
#include "support/TestSupport.h"
#include "UiTestSupport.h"

namespace {

// The folder of the pictures: QUORLANE_SCREENSHOT_DIR, else "screenshots/pages" in the
// test's working folder.
QString ShotFolder() {
    const QString named = qEnvironmentVariable("QUORLANE_SCREENSHOT_DIR");
    // Made absolute so that the printed path and the failure messages can be used from any folder.
    return QDir(named.isEmpty() ? QStringLiteral("screenshots/pages") : named).absolutePath();
}

// The ASSERT macros return from this function only, so after a failed picture the calling test
// continues with its next page.
void Shoot(QWidget& widget, const QString& name) {
    // expandedTo takes the larger value in each direction: a size hint of 500 x 400 gives a window
    // of 640 x 400.
    widget.resize(widget.sizeHint().expandedTo(QSize(640, 360)));
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Keeps the event loop running a little longer, so that pending layout and paint events are
    // handled before the grab.
    QTest::qWait(50);
    const QString file = ShotFolder() + u'/' + name + QStringLiteral(".png");
    ASSERT_TRUE(widget.grab().save(file)) << file.toStdString();
    // A file of 1000 bytes or less is taken as a sign that nothing useful was drawn.
    EXPECT_GT(QFileInfo(file).size(), 1000) << file.toStdString();
}

class Screenshots : public uitest::UiTest {};

}  // namespace

// Pictures of the main page areas filled from a real file, for a person to look at.
TEST_F(Screenshots, MainPageAreas) {
    // Saving a picture does not create missing folders. mkpath also succeeds when the folder is
    // already there, so repeated runs work.
    ASSERT_TRUE(QDir().mkpath(ShotFolder()));
    uitest::TProductFactory factory;
    const QString sample = QStringLiteral(QUORLANE_SOURCE_DIR "/samples/orders.csv");

    // The factory hands out a base type. release() passes ownership to the new pointer, and the
    // unchecked static_cast relies on the factory making a TTxtSourceOptions for "Csv". The object
    // is declared outside the blocks because the field map and preview below use it too.
    auto source = std::unique_ptr<TTxtSourceOptions>(
        static_cast<TTxtSourceOptions*>(factory.Factory.NewSourceOptions(QStringLiteral("Csv")).release()));
    {
        TTxtSourcePageArea page;
        TTxtSourceUIPackage package;
        package.Bind(&page);
        TTxtSourceController controller;
        controller.SetOptions(source.get());
        controller.Init(&package);
        controller.OnChange = [](QObject*) {};
        controller.LoadSessionOptions();
        // Comes after LoadSessionOptions, so the sample is chosen on a page that has already been
        // loaded. The later blocks work on the same source options.
        controller.SetSourceFile(sample);
        Shoot(page, QStringLiteral("txt-source"));
    }
    // Shared by the field map and preview blocks, so it has to outlive both.
    auto dest = factory.Factory.NewDestOptions(QStringLiteral("Csv"));
    {
        TFieldMapPageArea page;
        TFieldMapUIPackage package;
        package.Bind(&page);
        TFileColumnMapController controller;
        controller.SetSourceOptions(source.get());
        controller.SetDestOptions(dest.get());
        controller.Init(&package);
        // Set before loading, so that the controller finds mapping switched on when it fills the
        // page.
        source->MapColumns = true;
        controller.LoadSessionOptions();
        // Saved before the preview block, which works with the same source and destination
        // options.
        controller.SaveSessionOptions();
        Shoot(page, QStringLiteral("field-map"));
    }
    {
        TGridPreviewPageArea page;
        TGridPreviewUIPackage package;
        package.Bind(&page);
        TGridPreviewController controller;
        controller.SetSourceOptions(source.get());
        controller.SetDestOptions(dest.get());
        controller.Init(&package);
        controller.LoadSessionOptions();
        Shoot(page, QStringLiteral("preview"));
    }
    {
        // One host widget carries three areas, and all three packages bind to the host rather than
        // to their own area. It is declared before the packages and controllers and is therefore
        // destroyed after them.
        QWidget page;
        page.setObjectName(QStringLiteral("RowsAndMisc"));
        auto* layout = new QVBoxLayout(&page);
        auto* rows = new TRowsSelectPageArea(&page);
        auto* misc = new TMiscPageArea(&page);
        auto* execute = new TExecutePageArea(&page);
        layout->addWidget(rows);
        layout->addWidget(misc);
        // The stretch factor of 1 gives spare height to this area, while the two above it have
        // none.
        layout->addWidget(execute, 1);
        TConvertRowsSelectUIPackage rowsPackage;
        TConvertMiscUIPackage miscPackage;
        TConvertExecuteUIPackage executePackage;
        rowsPackage.Bind(&page);
        miscPackage.Bind(&page);
        executePackage.Bind(&page);
        TConvertRowsSelectOptions rowsOptions;
        // "Part" makes the row count and skip edits visible, so they appear in the picture; with
        // "All" they would stay hidden.
        rowsOptions.LoadRowsType = QStringLiteral("Part");
        rowsOptions.LoadRows = 100;
        TConvertMiscOptions miscOptions;
        TConvertRowsSelectController rowsController;
        rowsController.SetOptions(&rowsOptions);
        rowsController.Init(&rowsPackage);
        rowsController.LoadSessionOptions();
        TConvertMiscController miscController;
        miscController.SetOptions(&miscOptions);
        miscController.Init(&miscPackage);
        TConvertSessionExecuteController executeController;
        executeController.Init(&executePackage);
        // No conversion is run here; the line is written directly so that the output area is not
        // blank.
        executeController.Outputer().Output(QStringLiteral("Converting..."));
        Shoot(page, QStringLiteral("rows-misc-execute"));
    }
    {
        // The dialogs are shown by Shoot and not through exec(), so no modal loop blocks the test.
        TSessionSaveDlg dialog;
        dialog.lblSessionDesc->setText(QStringLiteral("Save Session (orders.csv to orders.tsv)"));
        Shoot(dialog, QStringLiteral("save-session"));
        TLogonBatchFileCreateDlg batch;
        batch.SetSessionFile(QDir::homePath() + QStringLiteral("/jobs/orders.qlx"));
        Shoot(batch, QStringLiteral("create-batch-file"));
    }
    std::printf("Screenshots: %s\n", qPrintable(ShotFolder()));
}

// The destination pages of XML, JSON, HTML and SQL, each with the column map
// under it, as the wizard shows them.
TEST_F(Screenshots, DestinationPages) {
    ASSERT_TRUE(QDir().mkpath(ShotFolder()));
    uitest::TProductFactory factory;
    // The form tells apart pages of one type: Sql appears twice, once for a single file and once
    // for a set.
    const struct {
        const char* type;
        const char* form;
        const char* shot;
    } pages[] = {{"Xml", "TSaveXmlDlg", "xml-dest"},
                 {"Json", "TSaveJsonDlg", "json-dest"},
                 {"Html", "TSaveHtmlDlg", "html-dest"},
                 {"Sql", "TSaveSqlDlg", "sql-dest"},
                 {"Sql", "TSaveSqlSetDlg", "sql-dest-set"}};
    for (const auto& p : pages) {
        destpage::TDestPage page(QString::fromLatin1(p.type), QString::fromLatin1(p.form));
        page.Controller->LoadSessionOptions();
        // The three columns are made up, as no source file is read here; "note" is passed with
        // false, unlike the other two.
        page.SetFields({{true, QStringLiteral("id")}, {true, QStringLiteral("name")}, {false, QStringLiteral("note")}});
        // Tests the form and not the type, so the Sql set page is left out. The QByteArray makes
        // == compare the characters; two plain const char pointers would be compared by address.
        if (QByteArray(p.form) == "TSaveSqlDlg") {
            page.Choose("cbbDBType", QStringLiteral("PostgreSQL"));
            page.Edit("edtTable")->setText(QStringLiteral("people"));
            page.Choose("cbbMode", QStringLiteral("Upsert"));
            page.Edit("edtUpdateKey")->setText(QStringLiteral("id"));
        }
        Shoot(page.Host, QString::fromLatin1(p.shot));
    }
    std::printf("Screenshots: %s\n", qPrintable(ShotFolder()));
}
