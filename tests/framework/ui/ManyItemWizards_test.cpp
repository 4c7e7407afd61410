/*
 * Drives the wizards that convert a folder of files, either into one file or into a second folder,
 * by filling named controls and pressing Next and Back as a user would. The tests create a scope
 * for temporary paths and recorded dialogs, then a product factory, and only then a wizard, so the
 * wizard is destroyed before both. Refusals and notices are read from the scope's recorder, whose
 * list keeps growing, so a test counts from a remembered size, clears it or starts a new scope.
 * The conversion tests also save the session, delete the outputs and let the program write them
 * again from the command line. The remaining tests bind single pages without a wizard or take
 * pictures of them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "framework/model/UConvertTypeOptions.h"
#include "framework/ui/UBatchFileCreator.h"
#include "framework/ui/UConvertPage.h"
#include "framework/model/UExcelFolderContainOptions.h"
#include "framework/ui/UConvertSessionViewConfiguration.h"
#include "framework/ui/UFieldMapView.h"
#include "framework/ui/UExcelFolderContainController.h"
#include "framework/ui/UFolderContainController.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UFormClasses.h"
#include "framework/ui/UNItemWizards.h"
#include "framework/ui/USessionManager.h"
#include "framework/ui/USessionSaveDlg.h"
#include "framework/ui/USummaryDlg.h"
#include "framework/ui/UWizardFrame.h"
#include "support/E2ESupport.h"
#include "support/TestSupport.h"
#include "tests/framework/ui/DeskTestScope.h"
#include "tests/framework/ui/SavePilot.h"

namespace {

// Finds a control by its object name anywhere below the page at that index, counted from 0; both
// the name and the widget type must match. The check is an EXPECT because gtest's ASSERT macros
// need a function returning void, and the printed name tells which control was not found.
template <class T>
T* On(TConvertWizard& wizard, int page, const char* name) {
    T* control = wizard.Frame().Page(page)->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Three small CSV files (one of them empty, which a folder's first file never is)
// and a file of another extension that the filter leaves out.
QString MakeCsvFolder(const TUiTestScope& scope) {
    const QString folder = scope.File("in");
    EXPECT_TRUE(QDir().mkpath(folder));
    // The IDs run from 1 to 5 across the three files, so a merged output shows the order in which
    // the files were read. "Paris, FR" and "Li, Wei" hold the delimiter and only parse right when
    // the quotes are honoured; the accented letters show whether the encoding survives.
    testsupport::WriteBytes(folder + "/a.csv", "ID,NAME,CITY\r\n1,Zoë,\"Paris, FR\"\r\n2,Renée,Köln\r\n");
    testsupport::WriteBytes(folder + "/b.csv", "ID,NAME,CITY\r\n3,Ånge,Umeå\r\n");
    testsupport::WriteBytes(folder + "/c.csv", "ID,NAME,CITY\r\n4,\"Li, Wei\",Xi'an\r\n5,Ola,Oslo\r\n");
    testsupport::WriteBytes(folder + "/notes.txt", "not a csv\r\n");
    return folder;
}

// Saves the wizard's session, then runs it from the command line.
testsupport::ProcessResult SaveAndRun(TConvertWizard& wizard, const QString& sessionFile,
                                      const QStringList& outputsToRemove) {
    {
        // The pilot must exist before the click, since click() runs the button's handler before it
        // returns. The inner block ends the pilot before the program is started.
        TSavePilot pilot(sessionFile);
        wizard.ConvertPage().btnSaveConfig->click();
    }
    // These checks do not stop the helper, because it returns a value and ASSERT can not be used
    // in it.
    EXPECT_TRUE(QFileInfo::exists(sessionFile));
    // Without this removal the files left by the wizard would satisfy the later comparison even if
    // the command line wrote nothing. QFile::remove also fails on a missing file, so it confirms
    // that the wizard had written each of them.
    for (const QString& out : outputsToRemove)
        EXPECT_TRUE(QFile::remove(out)) << out.toStdString();
    // The exit code and the error text go back to the caller, which checks them.
    return e2e::Quorlane({QStringLiteral("session=") + sessionFile});
}

}  // namespace

// The step titles of both shapes; the folder page is first and has no Back;
// the filter offers the type's masks; many-to-many views the last output.
TEST(ManyItemWizards, StepsOfEachShape) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    // One shape of the wizard: the source and target types that select it, then the window title
    // and the comment line expected on each page, in page order.
    struct TCase {
        const char* Source;
        const char* Dest;
        QStringList Steps;
        QStringList Comments;
        const char* ViewCaption;
    };
    const TCase cases[] = {
        {"CsvSet",
         "Tsv",
         {"Open Source", "Source Config", "Target", "Summary", "Convert"},
         {"Open Source Set", "Config Source", "Set Target", "Summary", "Convert Data"},
         "View"},
        {"CsvSet",
         "TsvSet",
         {"Open Source", "Config Source", "Target", "Map", "Summary", "Convert"},
         {"Open Source Set", "Config Source Set", "Set Target Set", "Map Items", "Summary", "Convert Data"},
         "View Last"},
    };
    for (const TCase& c : cases) {
        // The pair of types alone decides the shape: "Tsv" gives five pages, "TsvSet" gives six
        // with a Map page before the summary.
        std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*uitest::FileTypes(c.Source, c.Dest));
        TWizardFrame& frame = wizard->Frame();
        EXPECT_EQ(frame.StepNames(), c.Steps) << c.Dest;
        frame.show();
        for (int i = 0; i < frame.PageCount(); ++i) {
            // ShowPage goes straight to a page without the checks that Next makes, so every title
            // can be read although no folder has been chosen.
            frame.ShowPage(i);
            EXPECT_EQ(frame.windowTitle(), c.Steps[i]);
            EXPECT_EQ(frame.lblComment->text(), c.Comments[i]);
        }
        // The loop above ends on the last page, so the first one has to be shown again before its
        // Back button is looked at.
        frame.ShowPage(0);
        EXPECT_TRUE(frame.btnBack->isHidden());
        auto* filter = On<QComboBox>(*wizard, 0, "cbbFilter");
        // The whole list is compared, so the order of the masks counts as well: the type's own
        // mask comes first and is the one selected.
        QStringList items;
        for (int i = 0; i < filter->count(); ++i)
            items << filter->itemText(i);
        EXPECT_EQ(items, (QStringList{"*.csv", "*.*"}));
        EXPECT_EQ(filter->currentText(), QStringLiteral("*.csv"));
        // The first-file page shows the folder's file, chosen on the folder page.
        EXPECT_FALSE(On<TFileNameEdit>(*wizard, 1, "edtDataFile")->isEnabled());
        EXPECT_EQ(wizard->ConvertPage().btnView->text(), QString::fromLatin1(c.ViewCaption));
        // A set source gets the all-items convert page with the progress over the items.
        EXPECT_NE(dynamic_cast<TOutputAllDlg*>(&wizard->ConvertPage()), nullptr);
        // The progress bar is a pointer that a convert page may leave null; here it has to be
        // present.
        EXPECT_NE(wizard->ConvertPage().pbBatch, nullptr);
        // The summary text sits directly on its page, so the class of its parent tells which
        // summary page the wizard was built with.
        EXPECT_NE(dynamic_cast<TSimpleSummaryDlg*>(wizard->SummaryText()->parentWidget()), nullptr);
        frame.hide();
    }
}

// The first file's settings are detected as on the one-to-one page, in both
// shapes: header, delimiter and quote. The one-file output is named after the
// first file, without its extension.
TEST(ManyItemWizards, FirstFileDetectedAsInTheOneToOneWizard) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString folder = MakeCsvFolder(scope);
    // Both shapes begin with the folder page and the first-file page, so the same checks hold for
    // each up to index 1.
    for (const char* dest : {"Tsv", "TsvSet"}) {
        SCOPED_TRACE(dest);
        std::unique_ptr<TConvertWizard> wizard =
            NewConvertWizard(*uitest::FileTypes("CsvSet", QString::fromLatin1(dest)));
        TWizardFrame& frame = wizard->Frame();
        frame.show();
        On<TFileNameEdit>(*wizard, 0, "edtDataFolder")->setText(folder);
        frame.btnNext->click();
        // The later checks read what Next put on this page, so the test stops here if the folder
        // was refused; the recorded calls then show the refusal.
        ASSERT_EQ(frame.CurrentIndex(), 1) << scope.Recorder->calls.join('\n').toStdString();
        // a.csv begins with "ID,NAME,CITY" over records that start with 1 and 2, and one of its
        // values is in double quotes, so header, delimiter and quote can all be found in it.
        EXPECT_TRUE(On<QCheckBox>(*wizard, 1, "chkHeader")->isChecked());
        EXPECT_EQ(On<QComboBox>(*wizard, 1, "cbbDelimiter")->currentText(), QStringLiteral(","));
        EXPECT_EQ(On<QComboBox>(*wizard, 1, "cbbQuote")->currentText(), QStringLiteral("\""));
        // Only the one-file target has an "edtDataFile" on page 2; the folder target has an
        // "edtDataFolder" in its place.
        if (QLatin1String(dest) == QLatin1String("Tsv")) {
            // The proposed output replaces the first file's extension.
            frame.btnNext->click();
            ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target"));
            // Only the end of the path is compared, because the test does not fix the folder that
            // is proposed: a.csv has to become a.tsv.
            EXPECT_TRUE(On<TFileNameEdit>(*wizard, 2, "edtDataFile")->FileName().endsWith(QStringLiteral("/a.tsv")))
                << On<TFileNameEdit>(*wizard, 2, "edtDataFile")->FileName().toStdString();
        }
        frame.hide();
    }
}

// A folder of CSV files into one TSV file through the pages; the saved session
// run from the command line writes the same bytes.
TEST(ManyItemWizards, CsvFolderToOneTsvMatchesTheCommandLine) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString folder = MakeCsvFolder(scope);
    // The space in the name makes the path pass through the page, the session file and the
    // command-line run with a blank in it.
    const QString dest = scope.File("all people.tsv");
    std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*uitest::FileTypes("CsvSet", "Tsv"));
    // The manager is built on the creator's address, so the creator is declared first and outlives
    // it. The wizard gets the manager before its pages are used; SaveAndRun presses the save
    // button at the end.
    TLogonBatchFileCreator creator;
    TSessionManager manager(&creator);
    wizard->ViewConfiguration().SetSessionManager(&manager);
    TWizardFrame& frame = wizard->Frame();
    frame.show();

    On<TFileNameEdit>(*wizard, 0, "edtDataFolder")->setText(folder);
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Source Config")) << scope.Recorder->calls.join('\n').toStdString();
    // The first file is the first by name, shown with its full path.
    EXPECT_EQ(On<TFileNameEdit>(*wizard, 1, "edtDataFile")->FileName(), folder + "/a.csv");
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target"));
    On<TFileNameEdit>(*wizard, 2, "edtDataFile")->setText(dest);
    // The encoding is set here so that the expected accented names do not hang on the page's
    // default.
    On<QComboBox>(*wizard, 2, "cbbEncoding")->setCurrentText("UTF-8");
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Summary")) << scope.Recorder->calls.join('\n').toStdString();
    // Next on the summary page runs the conversion, and it is finished when click() returns: the
    // output is read right afterwards without waiting.
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Convert"));
    const QString output = wizard->ConvertPage().memOutput->toPlainText();
    // The bytes have to be kept now, because SaveAndRun deletes this file before the program
    // writes it again.
    const QByteArray fromWizard = testsupport::ReadBytes(dest);
    // One header and five records, two from a.csv, one from b.csv and two from c.csv: the header
    // lines of the second and third file must not turn up as records.
    EXPECT_EQ(e2e::CsvRecords(dest, "\t"),
              (QStringList{R"(["ID", "NAME", "CITY"])", R"(["1", "Zoë", "Paris, FR"])", R"(["2", "Renée", "Köln"])",
                           R"(["3", "Ånge", "Umeå"])", R"(["4", "Li, Wei", "Xi'an"])", R"(["5", "Ola", "Oslo"])"}))
        << output.toStdString();

    const testsupport::ProcessResult run = SaveAndRun(*wizard, scope.File("folder.qlx"), {dest});
    EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
    EXPECT_EQ(testsupport::ReadBytes(dest), fromWizard);
    // Two empty files would also be equal, so the comparison above means something only if the
    // wizard wrote data.
    EXPECT_FALSE(fromWizard.isEmpty());
}

// A folder of CSV files into a folder of TSV files, one per input, through the
// pages; the saved session run from the command line writes the same files.
TEST(ManyItemWizards, CsvFolderToTsvFolderMatchesTheCommandLine) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString folder = MakeCsvFolder(scope);
    const QString outFolder = scope.File("out");
    // The folder has to exist before the Target page is left, which refuses a missing one.
    ASSERT_TRUE(QDir().mkpath(outFolder));
    std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*uitest::FileTypes("CsvSet", "TsvSet"));
    // The cast to a reference throws if these types give another shape, so a wrong wizard fails
    // here rather than at MapIndex.
    auto& nToN = dynamic_cast<TNToNWizard&>(*wizard);
    TLogonBatchFileCreator creator;
    TSessionManager manager(&creator);
    wizard->ViewConfiguration().SetSessionManager(&manager);
    TWizardFrame& frame = wizard->Frame();
    frame.show();

    On<TFileNameEdit>(*wizard, 0, "edtDataFolder")->setText(folder);
    frame.btnNext->click();
    // The second click leaves the first-file page with its detected settings; the title check
    // below covers both steps.
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target")) << scope.Recorder->calls.join('\n').toStdString();
    On<TFileNameEdit>(*wizard, 2, "edtDataFolder")->setText(outFolder);
    On<QComboBox>(*wizard, 2, "cbbEncoding")->setCurrentText("UTF-8");
    On<QComboBox>(*wizard, 2, "cbbQuote")->setCurrentText("\"");
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Map")) << scope.Recorder->calls.join('\n').toStdString();
    auto* items = On<QTableWidget>(*wizard, nToN.MapIndex(), "grdTables");
    // One row for each file the filter takes; notes.txt is not among them. Column 1 holds the name
    // of the source file.
    ASSERT_EQ(items->rowCount(), 3);
    EXPECT_EQ(items->item(0, 1)->text(), QStringLiteral("a.csv"));
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Summary")) << scope.Recorder->calls.join('\n').toStdString();
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Convert"));
    const QString output = wizard->ConvertPage().memOutput->toPlainText();

    const QStringList names = {"a.tsv", "b.tsv", "c.tsv"};
    QList<QByteArray> fromWizard;
    QStringList outputs;
    // Each output takes the name of its input with the new extension, a.csv to a.tsv. The bytes
    // are kept in the order of the names, so the same index finds path and content after the
    // second run.
    for (const QString& name : names) {
        outputs << outFolder + u'/' + name;
        fromWizard << testsupport::ReadBytes(outputs.last());
        EXPECT_FALSE(fromWizard.last().isEmpty()) << name.toStdString() << output.toStdString();
    }
    // Unlike in the merged file, each output carries its own header: c.tsv has the header and the
    // two records of c.csv.
    EXPECT_EQ(e2e::CsvRecords(outputs[2], "\t"),
              (QStringList{R"(["ID", "NAME", "CITY"])", R"(["4", "Li, Wei", "Xi'an"])", R"(["5", "Ola", "Oslo"])"}));
    // entryList sorts by name unless told otherwise, so it can be compared with the list as it
    // stands. An additional file, such as one made from notes.txt, would fail here.
    EXPECT_EQ(QDir(outFolder).entryList(QDir::Files), names);

    const QString sessionFile = scope.File("folders.qlx");
    const testsupport::ProcessResult run = SaveAndRun(*wizard, sessionFile, outputs);
    EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(testsupport::ReadBytes(outputs[i]), fromWizard[i]) << names[i].toStdString();
    frame.hide();

    // The saved session opened again shows its summary with both folders
    // filled; the Map Items grid keeps its "Result" and "Rows" columns hidden.
    QString title, sourceFolder, destFolder;
    // The start value can not be a row count, so a wizard that never opened is told apart from one
    // with an empty grid.
    int itemRows = -1;
    QStringList hiddenColumns;
    // The hook is the test's only view of the reopened wizard, so it copies what the checks need
    // into the locals. The cast passes over any other dialog, and Rejected is returned so that the
    // window counts as closed without converting.
    scope.OnModal = [&](QDialog& d) {
        if (auto* shown = dynamic_cast<TWizardFrame*>(&d)) {
            title = shown->windowTitle();
            // Pages 0, 2 and 3 are the source folder, the target folder and the item map of the
            // folder-to-folder shape.
            sourceFolder = shown->Page(0)->findChild<TFileNameEdit*>("edtDataFolder")->FileName();
            destFolder = shown->Page(2)->findChild<TFileNameEdit*>("edtDataFolder")->FileName();
            const auto* grid = shown->Page(3)->findChild<QTableWidget*>("grdTables");
            itemRows = grid->rowCount();
            // The hidden columns are gathered by caption, so the check does not depend on where
            // they stand in the grid.
            for (int c = 0; c < grid->columnCount(); ++c)
                if (grid->isColumnHidden(c))
                    hiddenColumns << grid->horizontalHeaderItem(c)->text();
        }
        return int(QDialog::Rejected);
    };
    auto types = uitest::FileTypes("CsvSet", "TsvSet");
    RunConvertWizard(nullptr, *types, sessionFile);
    EXPECT_EQ(title, QStringLiteral("Summary")) << scope.Recorder->calls.join('\n').toStdString();
    EXPECT_EQ(sourceFolder, folder);
    EXPECT_EQ(destFolder, outFolder);
    EXPECT_EQ(itemRows, 3);
    // Only these two are required; further hidden columns do not fail the test.
    EXPECT_TRUE(hiddenColumns.contains("Result") && hiddenColumns.contains("Rows"))
        << hiddenColumns.join(", ").toStdString();
}

// The folder page refuses what it can not use, with its message, and stays.
TEST(ManyItemWizards, FolderPageRefusals) {
    // One input that keeps the wizard on the folder page. The marks in the folder fields are
    // replaced by real paths inside the loop, as these do not exist until the scope does.
    struct TCase {
        const char* What;
        const char* Folder;  // "@" is the scope's CSV folder
        bool MoveFiles;
        const char* MoveTo;  // "@" as above, "~" a fresh existing folder
        const char* Says;    // empty: no message
    };
    // The second case is refused without a word: the folder exists but holds no file for the
    // filter, and the test expects the page to stay and no message to be recorded.
    const TCase cases[] = {
        {"no folder", "", false, "", "Please select data folder."},
        {"no matching file", "~", false, "", ""},
        {"move without a folder", "@", true, "", "Please select Move To Folder."},
        {"move to a missing folder", "@", true, "/nonexistent/quorlane",
         "The Move To Folder \"/nonexistent/quorlane\" not exists."},
        {"move to the data folder", "@", true, "@", "The Move To Folder can not same to Data Folder."},
    };
    for (const TCase& c : cases) {
        // A new scope for each case gives an empty recorder, so a count of one below means one
        // message from this case.
        TUiTestScope scope;
        uitest::TProductFactory factory;
        const QString csv = MakeCsvFolder(scope);
        const QString empty = scope.File("empty");
        QDir().mkpath(empty);
        // Anything but the two marks is returned unchanged, which lets the empty text and the
        // missing path through as written.
        const auto resolve = [&](const char* text) {
            const QString t = QString::fromUtf8(text);
            return t == "@" ? csv : t == "~" ? empty : t;
        };
        std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*uitest::FileTypes("CsvSet", "TsvSet"));
        TWizardFrame& frame = wizard->Frame();
        frame.show();
        On<TFileNameEdit>(*wizard, 0, "edtDataFolder")->setText(resolve(c.Folder));
        On<QCheckBox>(*wizard, 0, "chkMoveFiles")->setChecked(c.MoveFiles);
        On<TFileNameEdit>(*wizard, 0, "edtMoveToFolder")->setText(resolve(c.MoveTo));
        frame.btnNext->click();
        // Staying on page 0 is expected in every case, whether or not a message comes with it.
        EXPECT_EQ(frame.CurrentIndex(), 0) << c.What;
        const QStringList calls = scope.Recorder->calls;
        // The first character of an empty C string is its terminating zero, so this asks whether
        // the case names a message.
        if (*c.Says) {
            ASSERT_EQ(calls.size(), 1) << c.What << calls.join('\n').toStdString();
            // The recorder puts the kind of the dialog before its text, so only the end is
            // compared.
            EXPECT_TRUE(calls[0].endsWith(QString::fromUtf8(c.Says))) << calls[0].toStdString();
        } else {
            EXPECT_TRUE(calls.isEmpty()) << c.What << calls.join('\n').toStdString();
        }
        frame.hide();
    }
}

// Back on the folder or first-file page, a change keeps what was set on the
// later pages; what the change made invalid is dropped and the window says
// which, once, as the one-to-one wizard does.
TEST(ManyItemWizards, BackKeepsLaterSettingsAndTellsWhatWasReset) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString folder = MakeCsvFolder(scope);
    const QString fewer = scope.File("fewer");
    ASSERT_TRUE(QDir().mkpath(fewer));
    // This second folder differs in two ways, one for each block below: its files have no CITY
    // column, and there is no b.csv.
    testsupport::WriteBytes(fewer + "/a.csv", "ID,NAME\r\n1,Zoe\r\n");
    testsupport::WriteBytes(fewer + "/c.csv", "ID,NAME\r\n2,Ola\r\n");
    // Gives the calls recorded since a remembered size, so earlier ones do not count.
    const auto told = [&](qsizetype from) { return scope.Recorder->calls.mid(from); };

    {
        SCOPED_TRACE("many-to-one: the Target page's column names");
        std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*uitest::FileTypes("CsvSet", "Tsv"));
        TWizardFrame& frame = wizard->Frame();
        frame.show();
        On<TFileNameEdit>(*wizard, 0, "edtDataFolder")->setText(folder);
        frame.btnNext->click();
        frame.btnNext->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target")) << scope.Recorder->calls.join('\n').toStdString();
        auto* grid = On<QTableWidget>(*wizard, 2, "grdFields");
        ASSERT_EQ(grid->rowCount(), 3);
        // Reads the grid anew at each call, so the same helper serves before and after the pages
        // are refilled.
        const auto destNames = [grid] {
            QStringList names;
            for (int row = 0; row < grid->rowCount(); ++row)
                names << grid->item(row, TFieldMapView::ColDest)->text();
            return names;
        };
        // NAME becomes FullName and CITY becomes Town, while ID is left alone, so both changed and
        // unchanged rows are followed through the steps.
        grid->item(1, TFieldMapView::ColDest)->setText(QStringLiteral("FullName"));
        grid->item(2, TFieldMapView::ColDest)->setText(QStringLiteral("Town"));
        qsizetype before = scope.Recorder->calls.size();

        // through both source pages unchanged: all kept, nothing said
        frame.btnBack->click();
        // Two steps back lead from Target to the folder page, and two Next clicks then pass both
        // source pages again, each of which could refill the target grid.
        frame.btnBack->click();
        frame.btnNext->click();
        frame.btnNext->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target"));
        EXPECT_EQ(destNames(), (QStringList{"ID", "FullName", "Town"}));
        EXPECT_TRUE(told(before).isEmpty()) << told(before).join('\n').toStdString();

        // a folder whose files have no CITY: told when the folder page is left
        frame.btnBack->click();
        frame.btnBack->click();
        On<TFileNameEdit>(*wizard, 0, "edtDataFolder")->setText(fewer);
        frame.btnNext->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Source Config"));
        // The one message has to name the lost column and the name given to it, "CITY" and "Town",
        // so the user can tell which setting is gone.
        QStringList said = told(before);
        ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("Message:"))) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("\"CITY\"")) && said[0].contains(QStringLiteral("\"Town\"")))
            << said[0].toStdString();
        frame.btnNext->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target"));
        EXPECT_EQ(destNames(), (QStringList{"ID", "FullName"}));
        // Still one: leaving the first-file page afterwards must not repeat what was told on
        // leaving the folder page.
        EXPECT_EQ(told(before).size(), 1) << told(before).join('\n').toStdString();

        // a first-file setting that loses NAME: told when that page is left
        before = scope.Recorder->calls.size();
        frame.btnBack->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Source Config"));
        // With ";" the line "ID,NAME" holds no delimiter and is one column, so the column NAME
        // that was renamed to FullName no longer exists.
        On<QComboBox>(*wizard, 1, "cbbDelimiter")->setCurrentText(QStringLiteral(";"));
        frame.btnNext->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target")) << told(before).join('\n').toStdString();
        said = told(before);
        ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("\"NAME\"")) && said[0].contains(QStringLiteral("\"FullName\"")))
            << said[0].toStdString();
        frame.hide();
    }
    {
        SCOPED_TRACE("many-to-many: the Map page's left-out items");
        std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*uitest::FileTypes("CsvSet", "TsvSet"));
        auto& nToN = dynamic_cast<TNToNWizard&>(*wizard);
        TWizardFrame& frame = wizard->Frame();
        frame.show();
        On<TFileNameEdit>(*wizard, 0, "edtDataFolder")->setText(folder);
        frame.btnNext->click();
        frame.btnNext->click();
        // The output folder is made first, because Next on the Target page goes on only with an
        // existing one.
        QDir().mkpath(scope.File("out"));
        On<TFileNameEdit>(*wizard, 2, "edtDataFolder")->setText(scope.File("out"));
        frame.btnNext->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Map")) << scope.Recorder->calls.join('\n').toStdString();
        auto* items = On<QTableWidget>(*wizard, nToN.MapIndex(), "grdTables");
        ASSERT_EQ(items->rowCount(), 3);
        // Lists the names in column 1 of the rows whose box in column 0 is ticked; a row without a
        // cell in column 0 is passed over.
        const auto included = [items] {
            QStringList names;
            for (int row = 0; row < items->rowCount(); ++row)
                if (items->item(row, 0) && items->item(row, 0)->checkState() == Qt::Checked)
                    names << items->item(row, 1)->text();
            return names;
        };
        ASSERT_EQ(included(), (QStringList{"a.csv", "b.csv", "c.csv"}));
        // Files b and c are left out and a stays in, so after the folder changes one left-out file
        // is still there and the other is gone.
        items->item(1, 0)->setCheckState(Qt::Unchecked);
        items->item(2, 0)->setCheckState(Qt::Unchecked);
        const qsizetype before = scope.Recorder->calls.size();

        // Goes by the page index and not by a fixed number of clicks, so it ends on the folder
        // page from wherever it is called.
        const auto backToTheFolderPage = [&] {
            while (frame.CurrentIndex() > 0)
                frame.btnBack->click();
        };
        // Three steps lead from page 0 over the first-file and Target pages to Map. The output
        // folder entered earlier has to be kept, or the third click would be refused.
        const auto onToTheMap = [&] {
            for (int i = 0; i < 3; ++i)
                frame.btnNext->click();
        };
        backToTheFolderPage();
        onToTheMap();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Map"));
        EXPECT_EQ(included(), (QStringList{"a.csv"}));
        EXPECT_TRUE(told(before).isEmpty()) << told(before).join('\n').toStdString();

        // a folder without b.csv: c.csv stays out, the window names b.csv
        backToTheFolderPage();
        On<TFileNameEdit>(*wizard, 0, "edtDataFolder")->setText(fewer);
        onToTheMap();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Map"));
        // The grid now has only a.csv and c.csv. c.csv moved from row 2 to row 1 and is still
        // unticked, as the user left it, rather than ticked like a row of a newly filled grid.
        EXPECT_EQ(included(), (QStringList{"a.csv"}));
        ASSERT_EQ(items->rowCount(), 2);
        const QStringList said = told(before);
        // Only b.csv lost a setting, its being left out, so one message is expected over all three
        // steps.
        ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("Message:")) && said[0].contains(QStringLiteral("\"b.csv\"")))
            << said[0].toStdString();
        frame.hide();
    }
}

// Preview counts the files that the filter takes and names the first one;
// editing the folder again resets the labels until the next preview.
TEST(ManyItemWizards, FolderPagePreview) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString folder = MakeCsvFolder(scope);
    std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*uitest::FileTypes("CsvSet", "Tsv"));
    auto* edit = On<TFileNameEdit>(*wizard, 0, "edtDataFolder");
    edit->setText(folder);
    On<QPushButton>(*wizard, 0, "btnPreview")->click();
    EXPECT_EQ(On<QLabel>(*wizard, 0, "lblFileCount")->text(), QStringLiteral("Files : 3"));
    EXPECT_EQ(On<QLabel>(*wizard, 0, "lblFirstFile")->text(), "First File : " + folder + "/a.csv");
    // The added slash names the same folder; the changed text alone is enough to reset both
    // labels.
    edit->setText(folder + "/");
    EXPECT_EQ(On<QLabel>(*wizard, 0, "lblFileCount")->text(), QStringLiteral("Files :"));
    EXPECT_EQ(On<QLabel>(*wizard, 0, "lblFirstFile")->text(), QStringLiteral("First File :"));
    // This mask is not in the list, so it counts only because the box takes typed text: on a list
    // that can not be edited setCurrentText would change nothing.
    On<QComboBox>(*wizard, 0, "cbbFilter")->setCurrentText("*.tsv");
    On<QPushButton>(*wizard, 0, "btnPreview")->click();
    ASSERT_FALSE(scope.Recorder->calls.isEmpty());
    EXPECT_TRUE(scope.Recorder->calls.last().endsWith(QStringLiteral("No *.tsv file in this folder.")))
        << scope.Recorder->calls.last().toStdString();
}

// The Excel folder page: the file type sets the records per sheet, a number
// above the type's limit is brought back with the type's message, and a
// loaded session shows its own limit.
TEST(ManyItemWizards, ExcelFolderPageLimits) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    // The page is made from its class name and driven through its bundle and controller, without a
    // wizard around it.
    std::unique_ptr<QWidget> page = TFormClasses::Create(QStringLiteral("TSaveExcelSetDlg"));
    TExcelFolderContainUIPackage bundle;
    bundle.Bind(page.get());
    TExcelFolderContainOptions options;
    TExcelFolderContainController controller;
    // The options are set before Init and declared before the controller, so they are there when
    // the controls are bound and outlive it.
    controller.SetOptions(&options);
    controller.Init(&bundle);
    EXPECT_TRUE(bundle.cbbEncoding->isHidden());
    auto* records = bundle.edtRecordsPerSheet;
    const QList<QRadioButton*> radios = bundle.rgFileType->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 2);
    EXPECT_EQ(radios[1]->text(), QStringLiteral("Xlsx (Excel 2007)"));
    // The larger type is chosen first, so that going back to the smaller one has to lower the
    // number from 1048576 to 65536.
    radios[1]->setChecked(true);
    EXPECT_EQ(records->value(), 1048576);
    EXPECT_EQ(options.FileType, QStringLiteral("Xlsx (Excel 2007)"));
    radios[0]->setChecked(true);
    EXPECT_EQ(records->value(), 65536);
    // 70000 is above the 65536 rows of an xls sheet, so the value has to be back at the limit once
    // setValue returns.
    records->setValue(70000);
    EXPECT_EQ(records->value(), 65536);
    // Exactly one message: neither the change of type, which also lowered the number, nor the
    // correction itself may add another.
    ASSERT_EQ(scope.Recorder->calls.size(), 1);
    EXPECT_TRUE(scope.Recorder->calls[0].endsWith(QStringLiteral("xls file sheet max records 65536.")));

    // The options are changed behind the controls, as a loaded session does. 500000 fits only the
    // xlsx type and is neither type's limit, so the check below fails if selecting the type puts
    // its own number over the loaded one.
    options.FileType = QStringLiteral("Xlsx (Excel 2007)");
    options.RecordLimit = 500000;
    controller.LoadSessionOptions();
    EXPECT_TRUE(radios[1]->isChecked());
    EXPECT_EQ(records->value(), 500000);
    bundle.edtDataFolder->setText(QString());
    // An emptied folder makes Validate return false and leave its message as the last recorded
    // call.
    EXPECT_FALSE(controller.Validate());
    EXPECT_TRUE(scope.Recorder->calls.last().endsWith(QStringLiteral("Please choice data file folder.")));
}

// Every folder destination page binds the container bundle of its format
// where that format's export part exists; the Txt set page takes its
// delimiter from the type.
TEST(ManyItemWizards, DestFolderPagesBind) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    for (const char* type : {"Txt", "Csv", "Tsv"}) {
        std::unique_ptr<QWidget> page =
            TFormClasses::Create(QStringLiteral("TSaveTxtSetDlg"), QString::fromLatin1(type));
        // The bundle is made for the same type as the page and completed by AfterConstruction
        // before it is bound.
        TFolderContainUIPackage bundle(QString::fromLatin1(type));
        bundle.AfterConstruction();
        bundle.Bind(page.get());
        const QString delimiter = page->findChild<QComboBox*>("cbbDelimiter")->currentText();
        // The letters choose the expected text: "Csv" starts with C and gives a comma, "Tsv" has s
        // as its second letter and gives TAB, and "Txt" falls through to the bar.
        EXPECT_EQ(delimiter, QString::fromLatin1(*type == 'C'                     ? ","
                                                 : *type == 'T' && type[1] == 's' ? "TAB"
                                                                                  : "|"))
            << type;
    }
    for (const char* form : {"TSaveFileSetDlg", "TSaveXmlSetDlg", "TSaveJsonSetDlg", "TSaveSqlSetDlg"}) {
        std::unique_ptr<QWidget> page = TFormClasses::Create(QString::fromLatin1(form));
        TDestFolderUIPackage folder;
        // The common folder bundle has to find its controls on every one of these pages; an
        // exception from Bind is the failure.
        EXPECT_NO_THROW(folder.Bind(page.get())) << form;
    }
    std::unique_ptr<QWidget> sql = TFormClasses::Create(QStringLiteral("TSaveSqlSetDlg"));
    EXPECT_NE(sql->findChild<QComboBox*>("cbbDBType"), nullptr);
    std::unique_ptr<QWidget> json = TFormClasses::Create(QStringLiteral("TSaveJsonSetDlg"));
    // isHidden is true only for a control that was itself hidden. isVisible would say nothing
    // here, since the page is never shown.
    EXPECT_TRUE(json->findChild<QLineEdit*>("edtArrayName")->isHidden());
}

// Pictures of the pages of the many-to-one and many-to-many wizards over a
// folder, and of every folder destination page; the folder is printed. Under
// Xvfb (the UiScreenshots test) X draws them.
TEST(ScreenshotsOfTheWizard, ManyItemPages) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString folder = MakeCsvFolder(scope);
    const QByteArray env = qgetenv("QUORLANE_SCREENSHOT_DIR");
    // The folder comes from the environment if it is set, otherwise it lies below the current
    // directory.
    const QString shots = env.isEmpty() ? QDir::current().filePath("screenshots/wizard") : QString::fromLocal8Bit(env);
    ASSERT_TRUE(QDir().mkpath(shots));
    // Shows the widget, waits until the window system has exposed it and lets events run for
    // another 50 ms, so that late painting is done before the picture is taken.
    const auto save = [&](QWidget& widget, const QString& name) {
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        QTest::qWait(50);
        const QString path = QDir(shots).filePath(name + ".png");
        EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
    };
    for (const char* dest : {"Tsv", "TsvSet"}) {
        std::unique_ptr<TConvertWizard> wizard = NewConvertWizard(*uitest::FileTypes("CsvSet", dest));
        TWizardFrame& frame = wizard->Frame();
        frame.resize(820, 600);
        On<TFileNameEdit>(*wizard, 0, "edtDataFolder")->setText(folder);
        On<QPushButton>(*wizard, 0, "btnPreview")->click();
        const QString shape = QString::fromLatin1(dest) == "Tsv" ? "nto1" : "nton";
        frame.show();
        for (int i = 0; i < frame.PageCount(); ++i) {
            // Next has usually moved here already. Where it was refused, as on the Target page of
            // the folder shape, which has no output folder here, ShowPage moves on so that this
            // page is still pictured.
            if (frame.CurrentIndex() != i)
                frame.ShowPage(i);
            // The name holds the shape, the page number from 1 and the title in small letters
            // without blanks, such as "wizard-nto1-2-sourceconfig".
            save(frame,
                 "wizard-" + shape + "-" + QString::number(i + 1) + "-" + frame.StepNames()[i].toLower().remove(' '));
            // Next is not pressed on the summary page, as that would run the conversion; the last
            // page is reached through ShowPage.
            if (i < wizard->SummaryIndex())
                frame.btnNext->click();  // fills the following page
        }
        frame.hide();
    }
    for (const char* form : {"TSaveTxtSetDlg", "TSaveFileSetDlg", "TSaveXmlSetDlg", "TSaveJsonSetDlg", "TSaveSqlSetDlg",
                             "TSaveExcelSetDlg"}) {
        // These pages stand alone, so each gets a size of its own instead of the wizard's.
        std::unique_ptr<QWidget> page = TFormClasses::Create(QString::fromLatin1(form));
        page->resize(640, 240);
        save(*page, "page-" + QString::fromLatin1(form));
    }
    std::printf("Wizard screenshots: %s\n", qPrintable(shots));
}

// The text destination page of a folder conversion starts as the one-to-one
// page does, with the same captions, for each text type.
TEST(ManyItemWizards, FolderTextTargetMatchesTheFileTarget) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString folder = MakeCsvFolder(scope);
    // Collects the captions a user would see on the page. isVisibleTo asks about the label
    // relative to the page, so it does not matter whether the page itself is on screen, and
    // sorting takes the layout out of the result.
    const auto texts = [](QWidget* page) {
        QStringList labels;
        for (const QLabel* label : page->findChildren<QLabel*>())
            if (!label->text().isEmpty() && label->isVisibleTo(page))
                labels << label->text();
        labels.sort();
        return labels;
    };
    for (const char* type : {"Txt", "Csv", "Tsv"}) {
        SCOPED_TRACE(type);
        std::unique_ptr<TConvertWizard> one = NewConvertWizard(*uitest::FileTypes("Csv", QString::fromLatin1(type)));
        one->Frame().show();
        On<TFileNameEdit>(*one, 0, "edtDataFile")->setText(folder + "/a.csv");
        one->Frame().btnNext->click();
        ASSERT_EQ(one->Frame().windowTitle(), QStringLiteral("Target"));
        // Adding "Set" to the type gives the folder form of the same target, such as "CsvSet" for
        // "Csv".
        std::unique_ptr<TConvertWizard> many =
            NewConvertWizard(*uitest::FileTypes("CsvSet", QString::fromLatin1(type) + "Set"));
        many->Frame().show();
        On<TFileNameEdit>(*many, 0, "edtDataFolder")->setText(folder);
        many->Frame().btnNext->click();
        many->Frame().btnNext->click();
        ASSERT_EQ(many->Frame().windowTitle(), QStringLiteral("Target"))
            << scope.Recorder->calls.join('\n').toStdString();
        // The folder wizard has the folder page in front of the first-file page, so its target
        // comes one index later.
        const int oneTarget = 1;
        const int manyTarget = 2;
        for (const char* combo : {"cbbDelimiter", "cbbQuote", "cbbEncoding"}) {
            // Checked on its own because two empty boxes would pass as equal.
            EXPECT_FALSE(On<QComboBox>(*many, manyTarget, combo)->currentText().isEmpty()) << combo;
            EXPECT_EQ(On<QComboBox>(*many, manyTarget, combo)->currentText(),
                      On<QComboBox>(*one, oneTarget, combo)->currentText())
                << combo;
        }
        for (const char* check : {"chkHeader", "chkReplaceCRLF"})
            EXPECT_EQ(On<QCheckBox>(*many, manyTarget, check)->isChecked(),
                      On<QCheckBox>(*one, oneTarget, check)->isChecked())
                << check;
        // The loop above only shows that both pages agree; these two lines fix what they agree on,
        // a ticked header and the double quote.
        EXPECT_TRUE(On<QCheckBox>(*one, oneTarget, "chkHeader")->isChecked());
        EXPECT_EQ(On<QComboBox>(*one, oneTarget, "cbbQuote")->currentText(), QStringLiteral("\""));
        // The same captions, but for the file or folder the page writes to.
        QStringList oneLabels = texts(one->Frame().Page(oneTarget));
        QStringList manyLabels = texts(many->Frame().Page(manyTarget));
        oneLabels.removeAll(QStringLiteral("Filename:"));
        manyLabels.removeAll(QStringLiteral("Data Folder:"));
        for (const QString& label :
             {QStringLiteral("Delimiter:"), QStringLiteral("Quoted By:"), QStringLiteral("Encoding:")}) {
            EXPECT_TRUE(oneLabels.contains(label))
                << label.toStdString() << " in " << oneLabels.join('|').toStdString();
            EXPECT_TRUE(manyLabels.contains(label))
                << label.toStdString() << " in " << manyLabels.join('|').toStdString();
        }
        EXPECT_EQ(On<QCheckBox>(*one, oneTarget, "chkHeader")->text(),
                  On<QCheckBox>(*many, manyTarget, "chkHeader")->text());
        EXPECT_EQ(On<QCheckBox>(*one, oneTarget, "chkReplaceCRLF")->text(),
                  On<QCheckBox>(*many, manyTarget, "chkReplaceCRLF")->text());
        // The quote list shows its character and more.
        EXPECT_GE(On<QComboBox>(*one, oneTarget, "cbbQuote")->width(),
                  On<QComboBox>(*one, oneTarget, "cbbQuote")->fontMetrics().horizontalAdvance("None"));
        one->Frame().hide();
        many->Frame().hide();
    }
}

// Leaving the Target page of a folder-to-folder conversion checks the output
// folder, as the one-file targets check theirs: a folder that is missing, a
// file in its place or no name is refused with a message naming it, and the
// wizard stays on the page; nothing is run to find out.
TEST(ManyItemWizards, TargetFolderCheckedOnLeavingThePage) {
    // One way of leaving the Target page. The marks stand for paths in both the input and the
    // message, since the message quotes the folder that was entered.
    struct TCase {
        const char* DestType;
        const char* Folder;  // "@" a fresh existing folder, "!" a file, "?" a missing folder
        const char* Says;    // empty: goes on to the Map page
    };
    const TCase cases[] = {
        {"TsvSet", "?", "Directory \"?\" not exists."},
        {"TsvSet", "!", "\"!\" is not a folder."},
        {"TsvSet", "", "Please choice data file folder."},
        {"TsvSet", "@", ""},
        {"ExcelSet", "?", "Directory \"?\" not exists."},
        {"ExcelSet", "!", "\"!\" is not a folder."},
        {"ExcelSet", "@", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.DestType) + " " + c.Folder);
        TUiTestScope scope;
        uitest::TProductFactory factory;
        const QString csv = MakeCsvFolder(scope);
        const QString existing = scope.File("out");
        QDir().mkpath(existing);
        const QString file = scope.File("a file");
        testsupport::WriteBytes(file, "x");
        // The parent folder is missing too, so the path can not come into being by a plain mkdir.
        const QString missing = scope.File("no such folder/out");
        // The text is taken by value because replace changes it in place. The message Directory
        // "?" not exists. thus becomes the same sentence with the full missing path between the
        // quotes.
        const auto resolve = [&](QString text) {
            return text.replace(u'@', existing).replace(u'!', file).replace(u'?', missing);
        };
        std::unique_ptr<TConvertWizard> wizard =
            NewConvertWizard(*uitest::FileTypes("CsvSet", QString::fromLatin1(c.DestType)));
        auto& nToN = dynamic_cast<TNToNWizard&>(*wizard);
        TWizardFrame& frame = wizard->Frame();
        frame.show();
        On<TFileNameEdit>(*wizard, 0, "edtDataFolder")->setText(csv);
        frame.btnNext->click();
        frame.btnNext->click();
        ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target")) << scope.Recorder->calls.join('\n').toStdString();
        const int target = frame.CurrentIndex();
        // Whatever was recorded on the way here is dropped, so the list compared below holds only
        // what leaving this page brought.
        scope.Recorder->calls.clear();
        On<TFileNameEdit>(*wizard, target, "edtDataFolder")->setText(resolve(QString::fromLatin1(c.Folder)));
        frame.btnNext->click();
        if (*c.Says) {
            EXPECT_EQ(frame.CurrentIndex(), target);
            // The whole list is compared, so one warning with this exact text is required and a
            // second dialog of any kind fails.
            EXPECT_EQ(scope.Recorder->calls,
                      QStringList{QStringLiteral("Message:Warning:") + resolve(QString::fromLatin1(c.Says))});
        } else {
            EXPECT_EQ(frame.CurrentIndex(), nToN.MapIndex()) << scope.Recorder->calls.join('\n').toStdString();
        }
        // The check must not create the folder it asks about, and in the accepted case nothing
        // else may either.
        EXPECT_FALSE(QFileInfo::exists(missing));
        frame.hide();
    }
}

// The header box is ticked by the names of the first line, any of its
// columns, alike in the one-file and the folder wizard: "qty,name" is a header
// ("NAME"), "item,qty" over numbers is not.
TEST(ManyItemWizards, HeaderGuessedAlikeInBothWizards) {
    // In the second text "qty" stands over the numbers 3 and 12, yet the box has to stay clear; in
    // the first, "name" is enough to tick it although it is the second column.
    for (const auto& [text, header] :
         {std::pair{"qty,name\r\n3,bolt\r\n", true}, std::pair{"item,qty\r\nbolt,3\r\nnut,12\r\n", false}}) {
        SCOPED_TRACE(text);
        TUiTestScope scope;
        uitest::TProductFactory factory;
        const QString folder = scope.File("parts");
        QDir().mkpath(folder);
        // The folder holds this one file, so it is also the folder's first file and both wizards
        // judge the same bytes.
        testsupport::WriteBytes(folder + "/part1.csv", text);
        std::unique_ptr<TConvertWizard> one = NewConvertWizard(*uitest::FileTypes("Csv", "Tsv"));
        one->Frame().show();
        On<TFileNameEdit>(*one, 0, "edtDataFile")->setText(folder + "/part1.csv");
        // Read straight after the name is set, without Next: the one-file page detects as soon as
        // it has a file.
        EXPECT_EQ(On<QCheckBox>(*one, 0, "chkHeader")->isChecked(), header);
        one->Frame().hide();
        std::unique_ptr<TConvertWizard> many = NewConvertWizard(*uitest::FileTypes("CsvSet", "Tsv"));
        many->Frame().show();
        On<TFileNameEdit>(*many, 0, "edtDataFolder")->setText(folder);
        many->Frame().btnNext->click();
        // The folder wizard detects on the way to its second page, so the box is read only once
        // that page is reached.
        ASSERT_EQ(many->Frame().CurrentIndex(), 1) << scope.Recorder->calls.join('\n').toStdString();
        EXPECT_EQ(On<QCheckBox>(*many, 1, "chkHeader")->isChecked(), header);
        many->Frame().hide();
    }
}
