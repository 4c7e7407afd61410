#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include "framework/ui/UWizardFrame.h"
#include "tests/framework/ui/DeskTestScope.h"

namespace {

// A wizard of the one-to-one shape with a plain label for each page.
void AddFourPages(TWizardFrame& w) {
    const char* steps[][2] = {
        {"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}};
    for (const auto& s : steps)
        w.AddPage(QString::fromLatin1(s[0]), QString::fromLatin1(s[1]), new QLabel(QString::fromLatin1(s[0])));
}

}  // namespace

// Each page's window title is its step; the step list shows every step with
// the page's own marked; Back is hidden on the first page; the last page finishes.
TEST(WizardFrame, StepsTitlesAndNavigation) {
    TUiTestScope scope;
    TWizardFrame w;
    AddFourPages(w);
    EXPECT_EQ(w.StepNames(), (QStringList{"Source", "Target", "Summary", "Convert"}));
    const char* titles[] = {"Source", "Target", "Summary", "Convert"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.CurrentIndex(), i);
        EXPECT_EQ(w.windowTitle(), QString::fromLatin1(titles[i]));
        EXPECT_EQ(w.wimg1->count(), 4);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(w.wimg1->item(j)->font().bold(), i == j) << i << "/" << j;
        EXPECT_EQ(w.btnBack->isHidden(), i == 0);
        EXPECT_EQ(w.btnNext->text(), i == 3 ? QStringLiteral("Finish") : QStringLiteral("Next"));
        if (i < 3)
            w.btnNext->click();
    }
    w.btnBack->click();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Summary"));
    w.btnNext->click();
    int closed = 0;
    w.OnClosed = [&] { ++closed; };
    w.btnNext->click();  // Finish
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(closed, 1);
}

// A page that refuses Next keeps the wizard where it is; Back never asks.
TEST(WizardFrame, NextHandlerCanRefuse) {
    TUiTestScope scope;
    TWizardFrame w;
    AddFourPages(w);
    bool valid = false;
    int asked = 0;
    w.SetNextHandler(1, [&] {
        ++asked;
        return valid;
    });
    w.btnNext->click();
    w.btnNext->click();
    EXPECT_EQ(w.CurrentIndex(), 1);
    valid = true;
    w.btnNext->click();
    EXPECT_EQ(w.CurrentIndex(), 2);
    w.btnBack->click();
    w.btnBack->click();
    EXPECT_EQ(w.CurrentIndex(), 0);
    EXPECT_EQ(asked, 2);
    w.SetBackVisible(1, false);
    w.ShowPage(1);
    EXPECT_TRUE(w.btnBack->isHidden());
}

// Cancel closes the wizard once; a close refused by the close query keeps it
// open (a conversion is running); a second close during the closing is ignored.
TEST(WizardFrame, CancelClosesOnce) {
    TUiTestScope scope;
    TWizardFrame w;
    AddFourPages(w);
    w.show();
    bool running = true;
    int closed = 0;
    w.OnCloseQuery = [&] { return !running; };
    w.OnClosed = [&] {
        ++closed;
        w.reject();  // a page closing again while the wizard closes
    };
    w.btnCancel->click();
    EXPECT_TRUE(w.isVisible());
    running = false;
    w.btnCancel->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
    EXPECT_EQ(closed, 1);
}

// Run shows the first page modally, also after the wizard was left elsewhere.
TEST(WizardFrame, RunStartsOnTheFirstPage) {
    TUiTestScope scope;
    TWizardFrame w;
    AddFourPages(w);
    w.ShowPage(2);
    QString title;
    scope.OnModal = [&](QDialog& d) {
        title = d.windowTitle();
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(w.Run(), int(QDialog::Rejected));
    EXPECT_EQ(title, QStringLiteral("Source"));
    EXPECT_EQ(scope.Shown, QStringList{"WizardFrame"});
}
