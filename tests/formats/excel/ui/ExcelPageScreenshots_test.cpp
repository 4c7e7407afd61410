// Pictures of the Excel pages filled from real workbooks, for a person to look
// at; run under a virtual X display by the ExcelPageScreenshots test.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include "ExcelWorkbooks.h"
#include "formats/excel/UExcelExportOptions.h"
#include "formats/excel/UExcelSourceOptions.h"
#include "formats/excel/ui/UExcelExportController.h"
#include "formats/excel/ui/UExcelSourceController.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UFormClasses.h"
#include "support/TestSupport.h"
#include "framework/ui/UiTestSupport.h"

namespace {

// An unset variable and an empty one both read as empty, so either gives the default folder. A
// relative path is resolved against the working directory of the run.
QString ShotFolder() {
    const QString named = qEnvironmentVariable("QUORLANE_SCREENSHOT_DIR");
    return QDir(named.isEmpty() ? QStringLiteral("screenshots/pages") : named).absolutePath();
}

// A failed ASSERT here returns from this helper only: the calling test is marked failed but
// carries on to its next page.
void Shoot(QWidget& widget, const QString& name) {
    // The larger of hint and minimum is taken for width and height separately: a hint of 500x400
    // gives 640x400.
    widget.resize(widget.sizeHint().expandedTo(QSize(640, 360)));
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Runs the event loop a little longer, so that layout and paint events still queued after
    // exposure are handled before the grab.
    QTest::qWait(50);
    const QString file = ShotFolder() + u'/' + name + QStringLiteral(".png");
    ASSERT_TRUE(widget.grab().save(file)) << file.toStdString();
    EXPECT_GT(QFileInfo(file).size(), 1000) << file.toStdString();
}

class Screenshots : public uitest::UiTest {};

}  // namespace

TEST_F(Screenshots, ExcelPages) {
    // Saving a picture does not create its folder; mkpath also succeeds when the folder already
    // exists.
    ASSERT_TRUE(QDir().mkpath(ShotFolder()));
    testsupport::TempDir dir;
    const QString book = dir.File(QStringLiteral("people.xls"));
    exceltest::WritePeopleWorkbook(book);
    {
        auto options =
            TRttiUtil::CreateObjectAs<TExcelSourceOptions>(QStringLiteral("UExcelSourceOptions.TExcelSourceOptions"));
        auto page = TFormClasses::Create(QStringLiteral("TOpenExcelDlg"));
        TExcelSourceUIPackage package;
        package.Bind(page.get());
        // Declared after the options, page and package it is given by pointer, so it is destroyed
        // before them.
        TExcelSourceController controller;
        controller.SetOptions(options.get());
        controller.Init(&package);
        controller.SetSourceFile(book);
        Shoot(*page, QStringLiteral("excel-source"));
    }
    {
        auto options =
            TRttiUtil::CreateObjectAs<TExcelExportOptions>(QStringLiteral("UExcelExportOptions.TExcelExportOptions"));
        options->FileName = book;
        auto page = TFormClasses::Create(QStringLiteral("TSaveExcelDlg"));
        TExcelExportUIPackage package;
        package.Bind(page.get());
        TExcelExportController controller;
        controller.SetOptions(options.get());
        controller.Init(&package);
        // Must come before DestFileChanged: with replace ticked no sheets are listed, and the
        // picture would show an empty sheet box.
        controller.ExportView()->SetReplaceExistFile(false);
        page->findChild<QLineEdit*>(QStringLiteral("edtDataFile"))->setText(book);
        controller.DestFileChanged(book);
        Shoot(*page, QStringLiteral("excel-dest"));
    }
}
