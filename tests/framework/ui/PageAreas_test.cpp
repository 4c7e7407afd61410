/*
 * Puts eight conversion pages through the same two checks, driven by a table whose entries each
 * build a widget, the bundle of its controls, a controller and mostly some options. The round trip
 * fills the options, loads them into the page, empties them and saves, so the values that Check
 * finds must have come back through the page and its controller. The other check binds each bundle
 * to a bare widget and expects an error naming the control it could not find. Controllers and
 * closures work on plain pointers to options that the TArea owns, so the area has to stay alive
 * for the whole test.
 */
#include <QDir>
#include <QTableWidget>
#include <functional>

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
#include "formats/ini/ui/UIniPageAreas.h"
#include "formats/ini/ui/UIniSourceController.h"
#include "framework/ui/UDestFileController.h"
#include "framework/ui/UFileDestController.h"
#include "framework/model/UDestFileOptions.h"
#include "formats/txt/UTxtExportOptions.h"
#include "framework/core/URttiUtil.h"
#include "formats/ini/UIniSourceOptions.h"
#include "framework/ui/UPageAreas.h"
#include "formats/txt/ui/UTxtPageAreas.h"
#include "formats/txt/ui/UTxtSourceController.h"
#include "formats/txt/ui/UTxtSourceUIPackage.h"
#include "support/TestSupport.h"
#include "UiTestSupport.h"

namespace {

// Everything one page area needs: its widget, bundle, controller and options.
struct TArea {
    // Members are destroyed in reverse order, so the controller goes before the bundle, and the
    // bundle before the widget it was bound to. Keep this order when adding members.
    std::unique_ptr<QWidget> Page;
    std::unique_ptr<TPartUIPackage> Package;
    std::unique_ptr<TDataConvertController> Controller;
    // Holds options of different classes through their common base. Returning a TArea moves the
    // pointers in this list but not the objects they point to, so the raw pointers held by the
    // closures and the controller stay valid.
    std::vector<std::unique_ptr<TObject>> Owned;
    // Fills the options with values that differ from a fresh page's.
    std::function<void()> Fill;
    // Empties the options so that a save must bring the values back.
    std::function<void()> Clear;
    // The options hold the filled values again.
    std::function<void()> Check;
};

// Holds a function instead of a finished area, because a TArea can only be moved while test
// parameters get copied. It also means that no widget is created until a test body calls make.
struct AreaCase {
    const char* name;
    std::function<TArea(uitest::TProductFactory&)> make;
};

// GoogleTest finds this by argument lookup and prints the case name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

// Hands ownership to the area and returns the pointer with its concrete type, which the list of
// TObject would lose. The pointer must be taken before the move, which leaves object null.
template <class T>
T* Keep(TArea& area, std::unique_ptr<T> object) {
    T* raw = object.get();
    area.Owned.push_back(std::move(object));
    return raw;
}

const QString Sample() { return testsupport::DataPath(QStringLiteral("text/people_utf8.csv")); }

TTxtSourceOptions* TxtSource(TArea& area, uitest::TProductFactory& factory) {
    // The factory returns a pointer to a base type, so it is released and wrapped again as the
    // concrete class. The cast is unchecked and relies on "Csv" producing a TTxtSourceOptions.
    auto* source = Keep(area, std::unique_ptr<TTxtSourceOptions>(static_cast<TTxtSourceOptions*>(
                                  factory.Factory.NewSourceOptions(QStringLiteral("Csv")).release())));
    // The path is held in two places, the file choice and the parse options, and both have to name
    // the same file.
    source->FileChoice().SourceFile = Sample();
    source->Parse().FileName = Sample();
    source->Parse().Delimiter = u',';
    source->Parse().QuoteChar = u'"';
    source->Parse().Header = true;
    // Comes last, after the path, delimiter, quote and header settings are in place for reading
    // the sample.
    source->ReadSourceSample();
    return source;
}

std::vector<AreaCase> Cases() {
    return {
        {"RowsSelect",
         [](uitest::TProductFactory&) {
             TArea area;
             area.Page = std::make_unique<TRowsSelectPageArea>();
             area.Package = std::make_unique<TConvertRowsSelectUIPackage>();
             auto* options = Keep(area, std::make_unique<TConvertRowsSelectOptions>());
             area.Controller = std::make_unique<TConvertRowsSelectController>();
             area.Controller->SetOptions(options);
             // The closures run after this function has returned, so they capture by value. That
             // copies the options pointer, whose object lives in Owned; capturing the local by
             // reference would leave it dangling.
             area.Fill = [=] {
                 options->LoadRowsType = QStringLiteral("Part");
                 // The two counts differ, so a controller that swapped loaded and skipped rows
                 // would fail the check.
                 options->LoadRows = 25;
                 options->SkipRows = 4;
             };
             area.Clear = [=] {
                 options->LoadRowsType.clear();
                 options->LoadRows = options->SkipRows = 0;
             };
             area.Check = [=] {
                 EXPECT_EQ(options->LoadRowsType, QStringLiteral("Part"));
                 EXPECT_EQ(options->LoadRows, 25);
                 EXPECT_EQ(options->SkipRows, 4);
             };
             return area;
         }},
        {"Misc",
         [](uitest::TProductFactory&) {
             TArea area;
             area.Page = std::make_unique<TMiscPageArea>();
             area.Package = std::make_unique<TConvertMiscUIPackage>();
             auto* options = Keep(area, std::make_unique<TConvertMiscOptions>());
             area.Controller = std::make_unique<TConvertMiscController>();
             area.Controller->SetOptions(options);
             // The name contains a space, which must survive the trip through the page unchanged.
             const QString log = QDir::homePath() + QStringLiteral("/misc area.log");
             area.Fill = [=] {
                 options->ErrorsToAllow = 12;
                 options->LogFile = log;
             };
             area.Clear = [=] {
                 options->ErrorsToAllow = 0;
                 options->LogFile.clear();
             };
             area.Check = [=] {
                 EXPECT_EQ(options->ErrorsToAllow, 12);
                 EXPECT_EQ(options->LogFile, log);
             };
             return area;
         }},
        {"TxtSource",
         [](uitest::TProductFactory& factory) {
             TArea area;
             area.Page = std::make_unique<TTxtSourcePageArea>();
             area.Package = std::make_unique<TTxtSourceUIPackage>();
             TTxtSourceOptions* options = TxtSource(area, factory);
             area.Controller = std::make_unique<TTxtSourceController>();
             area.Controller->SetOptions(options);
             area.Fill = [=] {
                 // Only these three values are set here; the path and the comma delimiter were
                 // already set by TxtSource, and Check expects them back as well.
                 options->Parse().EncodingName = QStringLiteral("UTF-8");
                 options->Parse().StartRow = 2;
                 options->Parse().Header = false;
             };
             area.Clear = [=] {
                 options->FileChoice().SourceFile.clear();
                 options->Parse().FileName.clear();
                 options->Parse().EncodingName.clear();
                 // Emptying means moving away from the filled value, not always to zero: StartRow
                 // goes from 2 to 1 and Header from false to true, so a save that skipped either
                 // one would be noticed.
                 options->Parse().StartRow = 1;
                 options->Parse().Header = true;
                 options->Parse().Delimiter = QChar();
             };
             area.Check = [=] {
                 EXPECT_EQ(options->FileChoice().SourceFile, Sample());
                 EXPECT_EQ(options->Parse().FileName, Sample());
                 EXPECT_EQ(options->Parse().EncodingName, QStringLiteral("UTF-8"));
                 EXPECT_EQ(options->Parse().StartRow, 2);
                 EXPECT_FALSE(options->Parse().Header);
                 EXPECT_EQ(options->Parse().Delimiter, QChar(u','));
             };
             return area;
         }},
        {"IniSource",
         [](uitest::TProductFactory&) {
             TArea area;
             area.Page = std::make_unique<TIniSourcePageArea>();
             area.Package = std::make_unique<TIniSourceUIPackage>();
             // Created through its registered name, in the form unit, dot, class, so this case
             // also depends on that name being known to TRttiUtil.
             auto* options = Keep(area, TRttiUtil::CreateObjectAs<TIniSourceOptions>(
                                            QStringLiteral("UIniSourceOptions.TIniSourceOptions")));
             area.Controller = std::make_unique<TIniSourceController>();
             area.Controller->SetOptions(options);
             // An existing data file is used because Validate has to accept the page after the
             // save.
             const QString file = testsupport::DataPath(QStringLiteral("ini-source/shops.ini"));
             area.Fill = [=] {
                 options->SetFileName(file);
                 options->SetDataSection(QStringLiteral("B"));
             };
             area.Clear = [=] {
                 options->SetFileName(QString());
                 options->SetDataSection(QString());
             };
             area.Check = [=] {
                 EXPECT_EQ(options->GetFileName(), file);
                 EXPECT_EQ(options->DataSection(), QStringLiteral("B"));
             };
             return area;
         }},
        {"TxtDest",
         [](uitest::TProductFactory& factory) {
             TArea area;
             area.Page = std::make_unique<TTxtDestPageArea>();
             // Bundle and controller are both made for the same format name as the options.
             // AfterConstruction is called on each by hand while the local still has its concrete
             // type, before the object moves into the area.
             auto package = std::make_unique<TFileDestUIPackage>(QStringLiteral("Csv"));
             package->AfterConstruction();
             area.Package = std::move(package);
             auto* dest =
                 static_cast<TFileDestOptions*>(Keep(area, factory.Factory.NewDestOptions(QStringLiteral("Csv"))));
             auto controller = std::make_unique<TFileDestController>(QStringLiteral("Csv"));
             controller->AfterConstruction();
             controller->SetOptions(dest);
             area.Controller = std::move(controller);
             // Reached through dest and not kept in Owned itself, so it is used only while dest is
             // alive. The cast relies on the Csv destination having text export options.
             auto* text = static_cast<TTxtExportOptions*>(dest->ExportOptions());
             const QString file = QDir::homePath() + QStringLiteral("/dest area.csv");
             area.Fill = [=] {
                 dest->DestFileOptions()->DestFile = file;
                 dest->DestFileOptions()->Encoding = QStringLiteral("UTF-8");
                 // Differs from the comma that the source side uses, so the check cannot pass on a
                 // separator taken from there.
                 text->Delimiter = QStringLiteral("|");
                 text->QuotedBy = QStringLiteral("None");
                 text->Header = true;
             };
             area.Clear = [=] {
                 dest->DestFileOptions()->DestFile.clear();
                 dest->DestFileOptions()->Encoding.clear();
                 text->Delimiter.clear();
                 text->QuotedBy.clear();
                 text->Header = false;
             };
             area.Check = [=] {
                 EXPECT_EQ(dest->GetDestFile(), file);
                 EXPECT_EQ(dest->DestFileOptions()->Encoding, QStringLiteral("UTF-8"));
                 EXPECT_EQ(text->Delimiter, QStringLiteral("|"));
                 EXPECT_EQ(text->QuotedBy, QStringLiteral("None"));
                 EXPECT_TRUE(text->Header);
                 // Neither Fill nor Clear touches the extension, so this shows that it is still
                 // csv once the page has been loaded and saved.
                 EXPECT_EQ(text->FileExt, QStringLiteral("csv"));
             };
             return area;
         }},
        {"FieldMap",
         [](uitest::TProductFactory& factory) {
             TArea area;
             area.Page = std::make_unique<TFieldMapPageArea>();
             area.Package = std::make_unique<TFieldMapUIPackage>();
             TTxtSourceOptions* source = TxtSource(area, factory);
             auto* dest = Keep(area, factory.Factory.NewDestOptions(QStringLiteral("Csv")));
             // This controller takes a source and a destination instead of one options object.
             // Both are set through the concrete type before the pointer is moved into the area.
             auto controller = std::make_unique<TFileColumnMapController>();
             controller->SetSourceOptions(source);
             controller->SetDestOptions(dest);
             area.Controller = std::move(controller);
             // A session's own map: a session without Fields keeps its map as it is.
             area.Fill = [=] {
                 source->MapColumns = true;
                 // Only the field names are given; the other two strings of each item stay empty.
                 for (const char* name : {"ID", "NAME", "CITY"})
                     dest->AddDestItemInfo({QString::fromLatin1(name), QString(), QString()});
             };
             area.Clear = [=] {
                 // Both halves of the map are emptied, the chosen source columns and the
                 // destination fields, so the save has to restore them together.
                 source->ClearSelection();
                 dest->ClearFields();
             };
             area.Check = [=] {
                 // Fill never sets Columns itself. The three names pair with the source columns by
                 // position, so ID, NAME and CITY give the indexes 0, 1 and 2, stored as text.
                 EXPECT_EQ(source->Columns, (QStringList{"0", "1", "2"}));
                 EXPECT_EQ(dest->FieldNames, (QStringList{"ID", "NAME", "CITY"}));
             };
             return area;
         }},
        {"GridPreview",
         [](uitest::TProductFactory& factory) {
             TArea area;
             area.Page = std::make_unique<TGridPreviewPageArea>();
             area.Package = std::make_unique<TGridPreviewUIPackage>();
             TTxtSourceOptions* source = TxtSource(area, factory);
             // Selects the columns and names the fields up front, since this page only displays
             // data: Fill and Clear do nothing, and Check looks at the grid instead of the
             // options.
             source->SelectAllColumns();
             auto* dest = Keep(area, factory.Factory.NewDestOptions(QStringLiteral("Csv")));
             dest->FieldNames = QStringList{"Id", "Name", "City"};
             auto controller = std::make_unique<TGridPreviewController>();
             controller->SetSourceOptions(source);
             controller->SetDestOptions(dest);
             // Points into the object owned by Package, so it stays valid when the area is moved
             // out of this function.
             auto* grid = &static_cast<TGridPreviewUIPackage&>(*area.Package);
             area.Fill = [] {};
             area.Clear = [] {};
             area.Check = [=] {
                 // Column 0 holds the row number, so three fields make four columns and Name, the
                 // second field, is in column 2. Row 0 shows the field names and the data starts
                 // in row 1. The count is asserted first because item returns null outside the
                 // grid; a failed assert leaves only this closure, and the test body carries on.
                 ASSERT_EQ(grid->grdPreview->columnCount(), 4);
                 EXPECT_EQ(grid->grdPreview->item(0, 2)->text(), QStringLiteral("Name"));
                 EXPECT_EQ(grid->grdPreview->item(1, 2)->text(), QStringLiteral("Zoë"));
                 EXPECT_EQ(grid->grdPreview->item(1, 0)->text(), QStringLiteral("1"));
             };
             area.Controller = std::move(controller);
             return area;
         }},
        {"Execute",
         [](uitest::TProductFactory&) {
             TArea area;
             area.Page = std::make_unique<TExecutePageArea>();
             area.Package = std::make_unique<TConvertExecuteUIPackage>();
             area.Controller = std::make_unique<TConvertSessionExecuteController>();
             // This page has no options to compare, but the three closures still need a target,
             // since calling an empty std::function throws.
             area.Fill = area.Clear = area.Check = [] {};
             return area;
         }},
    };
}

// The parameter interface is added on its own because UiTest already brings the GoogleTest base
// class; TestWithParam would bring it in a second time.
class PageAreas : public uitest::UiTest, public ::testing::WithParamInterface<AreaCase> {};

}  // namespace

// Every page area binds to its options, loads them, saves them back and validates.
TEST_P(PageAreas, BindLoadSaveValidate) {
    // Declared before the area, so it is destroyed after the options it created.
    uitest::TProductFactory factory;
    TArea area = GetParam().make(factory);
    // The bundle has to find its controls before the controller is given it in Init. Filling comes
    // after Init, so the values can reach the page only through LoadSessionOptions.
    area.Package->Bind(area.Page.get());
    area.Controller->Init(area.Package.get());
    area.Fill();
    area.Controller->LoadSessionOptions();
    // Without this step Check would pass even if saving did nothing, because the filled values
    // would still be in the options.
    area.Clear();
    area.Controller->SaveSessionOptions();
    area.Check();
    EXPECT_TRUE(area.Controller->Validate());
    // A valid page must pass silently, so any recorded message fails the test and is printed.
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
}

// The case name becomes the end of the test name, as in All/PageAreas.BindLoadSaveValidate/Misc,
// so it must be unique and made of letters, digits or underscores. The instantiation covers both
// parameterized tests, including the one defined below it.
INSTANTIATE_TEST_SUITE_P(All, PageAreas, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

// A bundle bound to a page without its controls names the missing control.
TEST_P(PageAreas, MissingControlsAreNamed) {
    uitest::TProductFactory factory;
    TArea area = GetParam().make(factory);
    QWidget empty;
    // The error quotes the object name of the page, so the bare widget needs one for the ending to
    // be checked.
    empty.setObjectName(QStringLiteral("EmptyPage"));
    const QString message = testsupport::ExceptionMessage([&] { area.Package->Bind(&empty); });
    // Only the start and the end are compared, as the control named in between differs from page
    // to page. Each bundle, even the one without options, must therefore look up at least one
    // control in Bind.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Can not find '"))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("' in 'EmptyPage'"))) << message.toStdString();
}
