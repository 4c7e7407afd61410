/*
 * Runs the convert pages without a wizard window, on real files in a temporary folder. Each test
 * writes a session file, loads it through the product factory, builds a UI package from the
 * session's options and binds it to page areas. A configuration then carries values from the
 * session to the pages with LoadSession, back with SaveToSession, and converts with Run. The first
 * test edits the source between loading and saving; the second stops the conversion from inside
 * Run.
 */
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QGuiApplication>
#include <QTableWidget>
#include <QTimer>

#include "framework/model/UConvertSession.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/ui/UConvertSessionViewConfiguration.h"
#include "framework/ui/UConvertUIPackage.h"
#include "framework/ui/UConvertExecuteUIPackage.h"
#include "framework/ui/UFieldMapController.h"
#include "framework/ui/UFieldMapView.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UPageAreas.h"
#include "formats/txt/ui/UTxtPageAreas.h"
#include "formats/txt/ui/UTxtSourceUIPackage.h"
#include "framework/ui/UDestFileController.h"
#include "framework/ui/USourceSetController.h"
#include "support/E2ESupport.h"
#include "support/TestSupport.h"
#include "UiTestSupport.h"

namespace {

// The pages of a one-to-one wizard, each area on its own page as a wizard has them.
struct TPages {
    TTxtSourcePageArea Source;
    TTxtDestPageArea Dest;
    QWidget ItemMap, Preview;
    TFieldMapPageArea FieldMap;
    TRowsSelectPageArea Rows;
    TExecutePageArea Execute;
    TMiscPageArea Misc;
    // Hands out the addresses of this object's members, so it has to stay in place for as long as
    // the package uses its areas.
    void Bind(TConvertUIPackage& package) {
        package.SourcePart()->Bind(&Source);
        package.DestPart()->Bind(&Dest);
        package.ItemMapPart()->Bind(&ItemMap);
        package.FieldMapPart()->Bind(&FieldMap);
        package.PreviewPart()->Bind(&Preview);
        package.RowsSelectPart()->Bind(&Rows);
        package.ExecutePart()->Bind(&Execute);
        package.MiscPart()->Bind(&Misc);
    }
};

class ViewConfiguration : public uitest::UiTest {};

}  // namespace

// A saved session is shown on the pages, a new source proposes its output and
// refills the map, and Run converts what the pages hold.
TEST_F(ViewConfiguration, ShowsChangesAndRunsASession) {
    testsupport::TempDir dir;
    const QString source = dir.File(QStringLiteral("people.csv"));
    // The copy puts the source in the temporary folder, so an output proposed beside it lands
    // there too and not among the test data.
    ASSERT_TRUE(QFile::copy(testsupport::DataPath(QStringLiteral("text/people_utf8.csv")), source));
    const QString dest = dir.File(QStringLiteral("out.csv"));
    const QString file = dir.File(QStringLiteral("s.qlx"));
    e2e::WriteSession(file, e2e::CsvSessionKeys(source, dest));

    uitest::TProductFactory factory;
    std::unique_ptr<TTaskSession> loaded = factory.Factory.LoadSession(file);
    auto* session = static_cast<TConvertSession*>(loaded.get());
    // The parts come from this session's own options, which the unchecked casts of SourcePart and
    // DestPart below rely on.
    TConvertUIPackage package(session->ConvertTypeOptions());
    package.AfterConstruction();
    TPages pages;
    pages.Bind(package);
    // Takes plain pointers to the session and the package. Declared last, it is destroyed first,
    // while the pages, package, session and factory still exist.
    TConvertSessionViewConfiguration configuration(session, &package);
    configuration.LoadSession(file);

    auto& sourcePart = static_cast<TTxtSourceUIPackage&>(*package.SourcePart());
    auto& destPart = static_cast<TFileDestUIPackage&>(*package.DestPart());
    EXPECT_EQ(sourcePart.FileChoice().edtDataFile->FileName(), source);
    EXPECT_EQ(destPart.DestFile().edtDataFile->FileName(), dest);
    EXPECT_EQ(configuration.FieldMapController()->FieldMapView()->RowCount(), 3);
    EXPECT_TRUE(configuration.ValidateAll());

    // Another source: the destination follows its name, the map its columns.
    const QString other = dir.File(QStringLiteral("Pipe Items.txt"));
    ASSERT_TRUE(QFile::copy(testsupport::DataPath(QStringLiteral("text/pipe_delimited.txt")), other));
    // Setting the text is the only trigger: destination and map are checked right after it, with
    // no event loop run between. "Pipe Items.txt" proposes "pipe items.csv", in lower case and in
    // the same folder.
    sourcePart.FileChoice().edtDataFile->setText(other);
    EXPECT_EQ(destPart.DestFile().edtDataFile->FileName(), dir.File(QStringLiteral("pipe items.csv")));
    TFieldMapView* map = configuration.FieldMapController()->FieldMapView();
    // The first source also gave 3 rows, so the count alone can't show a refill; the name in row 0
    // does.
    ASSERT_EQ(map->RowCount(), 3);
    EXPECT_EQ(map->GetDestName(0), QStringLiteral("product_id"));

    configuration.SaveToSession();
    EXPECT_TRUE(configuration.Run());
    const QString written = dir.File(QStringLiteral("pipe items.csv"));
    // Parsed records are compared, not bytes, because the source is split by "|" and the output by
    // commas.
    EXPECT_EQ(testsupport::PythonCsvRecords(written), testsupport::PythonCsvRecords(other, QStringLiteral("|")));
    auto& execute = static_cast<TConvertExecuteUIPackage&>(*package.ExecutePart());
    EXPECT_TRUE(execute.Output().memOutput->toPlainText().startsWith(QStringLiteral("Converting...")));
}

// Stop, clicked while a run goes, reaches the conversion through the window's events.
TEST_F(ViewConfiguration, StopReachesARunningConversion) {
    testsupport::TempDir dir;
    const QString source = dir.File(QStringLiteral("big.csv"));
    QByteArray text = "n,text\r\n";
    // Enough rows to keep the conversion going until the timer below fires.
    constexpr int rows = 300000;
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i) + ",row number " + QByteArray::number(i) + "\r\n";
    testsupport::WriteBytes(source, text);
    const QString dest = dir.File(QStringLiteral("big-out.csv"));
    const QString file = dir.File(QStringLiteral("big.qlx"));
    e2e::WriteSession(file, e2e::CsvSessionKeys(source, dest));

    uitest::TProductFactory factory;
    std::unique_ptr<TTaskSession> loaded = factory.Factory.LoadSession(file);
    auto* session = static_cast<TConvertSession*>(loaded.get());
    TConvertUIPackage package(session->ConvertTypeOptions());
    package.AfterConstruction();
    TPages pages;
    pages.Bind(package);
    TConvertSessionViewConfiguration configuration(session, &package);
    configuration.LoadSession(file);
    configuration.SaveToSession();

    bool stopped = false;
    // Queued before Run, this fires only once events are processed, which here means inside Run.
    // If Run handled none, stopped would still be false after it returns.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(configuration.IsRunning());
        stopped = true;
        configuration.Stop();
    });
    configuration.Run();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(configuration.IsRunning());
    auto& execute = static_cast<TConvertExecuteUIPackage&>(*package.ExecutePart());
    EXPECT_TRUE(execute.Output().memOutput->toPlainText().contains(QStringLiteral("Stopped")));
    // A complete output has at least one line for each of the 300000 rows, so fewer line ends mean
    // the run was cut short.
    EXPECT_LT(testsupport::ReadBytes(dest).count('\n'), rows);
    // The display name belongs to the whole application, so it is emptied for the tests that
    // follow.
    QGuiApplication::setApplicationDisplayName(QString());
}
