#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "framework/model/UConvertTypeOptions.h"
#include "framework/ui/U1To1Wizard.h"
#include "framework/ui/UConvertPage.h"
#include "framework/ui/ULogonBatchFileCreateDlg.h"
#include "framework/ui/USessionSaveDlg.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UNItemWizards.h"
#include "framework/ui/UWizardFrame.h"
#include "support/TestSupport.h"
#include "tests/framework/ui/DeskTestScope.h"

namespace {

// The frame's width on each of its pages, shown as a person sees it.
QList<int> PageWidths(TWizardFrame& frame) {
    QList<int> widths;
    frame.show();
    for (int i = 0; i < frame.PageCount(); ++i) {
        frame.ShowPage(i);
        QCoreApplication::processEvents();
        widths << frame.width();
    }
    frame.hide();
    return widths;
}

}  // namespace

// Every format's wizard, of all three shapes, has one width on every page, so
// its buttons never move.
TEST(WizardLayout, EveryFormatsWizardHasOneWidth) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    // Each source format to text, and text to each destination format.
    QList<QPair<QString, QString>> pairs;
    for (const char* source : {"Csv", "Tsv", "Txt", "Ini", "Excel", "Xml", "Json", "Rdf"})
        pairs.append({QString::fromLatin1(source), QStringLiteral("Tsv")});
    for (const char* dest : {"Csv", "Txt", "Excel", "Xml", "Json", "Html", "Sql"})
        pairs.append({QStringLiteral("Csv"), QString::fromLatin1(dest)});
    QStringList wrong;
    int wizards = 0;
    auto check = [&](TConvertWizard& wizard, const QString& name) {
        ++wizards;
        for (int w : PageWidths(wizard.Frame()))
            if (w != TWizardFrame::kWidth)
                wrong << QStringLiteral("%1: %2").arg(name).arg(w);
    };
    for (const auto& [source, dest] : pairs) {
        T1To1Wizard one(*uitest::FileTypes(source, dest));
        one.AfterConstruction();
        check(one, source + " to " + dest);
        TNTo1Wizard folderToFile(*uitest::FileTypes(source + "Set", dest));
        folderToFile.AfterConstruction();
        check(folderToFile, source + "Set to " + dest);
        TNToNWizard folderToFolder(*uitest::FileTypes(source + "Set", dest + "Set"));
        folderToFolder.AfterConstruction();
        check(folderToFolder, source + "Set to " + dest + "Set");
    }
    EXPECT_GT(wizards, 40);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
}

// A new SQL destination shows an encoding and asks for the database rather
// than showing two empty lists.
TEST(WizardLayout, SqlTargetShowsItsDefaults) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString source = scope.File("in.csv");
    testsupport::WriteBytes(source, "a,b\r\n1,2\r\n");
    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Sql"));
    wizard.AfterConstruction();
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    frame.Page(T1To1Wizard::SourceIndex)->findChild<TFileNameEdit*>("edtDataFile")->setText(source);
    frame.btnNext->click();
    ASSERT_EQ(frame.windowTitle(), QStringLiteral("Target")) << scope.Recorder->calls.join('\n').toStdString();
    QWidget* target = frame.Page(T1To1Wizard::TargetIndex);
    EXPECT_EQ(target->findChild<QComboBox*>("cbbEncoding")->currentText(), QStringLiteral("UTF-8"));
    auto* dbType = target->findChild<QComboBox*>("cbbDBType");
    EXPECT_EQ(dbType->currentIndex(), -1);
    EXPECT_EQ(dbType->placeholderText(), QStringLiteral("(choose the database)"));
    frame.hide();
}

// Each progress bar of the convert page says what it counts.
TEST(WizardLayout, ProgressBarsHaveCaptions) {
    TUiTestScope scope;
    for (const bool forSet : {false, true}) {
        TConvertPage page(forSet);
        EXPECT_EQ(page.findChild<QLabel*>("lblConvertCaption")->text(), QStringLiteral("Records:"));
        auto* batch = page.findChild<QLabel*>("lblBatchCaption");
        EXPECT_EQ(batch != nullptr, forSet);
        if (batch) {
            EXPECT_EQ(batch->text(), QStringLiteral("Items:"));
        }
    }
}

// The save-session and batch-file dialogs keep their fields together: made
// larger, they stay as tall as their fields.
TEST(WizardLayout, SaveAndBatchDialogsStayCompact) {
    TUiTestScope scope;
    TSessionSaveDlg save;
    TLogonBatchFileCreateDlg batch;
    for (QDialog* dialog : {static_cast<QDialog*>(&save), static_cast<QDialog*>(&batch)}) {
        dialog->show();
        const int tall = dialog->sizeHint().height();
        dialog->resize(900, 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->height(), tall) << dialog->objectName().toStdString();
        dialog->hide();
    }
}
