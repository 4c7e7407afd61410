/*
 * Shows a running count on a progress bar, a message label and a percent label, with a further
 * label for notices. SetControls comes first and resets the display; SetTotal then decides between
 * real percentages and an open-ended bar. Progress redraws only when the count reaches or passes a
 * multiple of Step, and Finish sets the closing position. Missing controls are skipped, and
 * present ones are repainted at once, without waiting for the event loop.
 */
#include "framework/ui/UGUIProgressMonitor.h"

#include <QLabel>
#include <QProgressBar>

#include "framework/core/UConvertStatus.h"
#include "framework/core/UTimeUtil.h"

void TGUIProgressMonitor::SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent) {
    FBar = bar;
    FMessage = message;
    FNotify = notify;
    FPercent = percent;
    if (FNotify) {
        QPalette palette = FNotify->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        FNotify->setPalette(palette);
    }
    UnitName = QStringLiteral("records");
    Reset();
}

// A count of -1 means an unknown total. The bar then gets the maximum 0, which with its default
// minimum of 0 makes Qt draw a busy indicator.
void TGUIProgressMonitor::SetTotal(int count) {
    TotalUnknown = count == -1;
    Total = TotalUnknown ? -1 : count;
    if (FBar)
        FBar->setMaximum(TotalUnknown ? 0 : count);
}

void TGUIProgressMonitor::SetPosition(int count) {
    if (!FBar)
        return;
    // With no known total the maximum stays one ahead, so the bar never looks full while work goes
    // on: count 50 gives 50 of 51.
    if (TotalUnknown)
        FBar->setMaximum(count + 1);
    FBar->setValue(qBound(0, count, FBar->maximum()));
    FBar->repaint();
}

void TGUIProgressMonitor::ShowPercent(int count) {
    if (Total > 0)
        ShowPercentText(PercentOf(count, Total));
}

void TGUIProgressMonitor::ShowPercentText(int percent) {
    const QString text = QString::number(percent) + QStringLiteral(" %");
    if (FBar)
        FBar->setFormat(text);
    if (FPercent) {
        FPercent->setText(text);
        FPercent->repaint();
    }
}

void TGUIProgressMonitor::Progress(int count) {
    // Step divides below, so zero must not get through.
    if (Step == 0)
        Step = 1;
    // The count may come in batches that seldom land on a multiple of Step:
    // a count that has passed another multiple since the last drawing draws too.
    if (count % Step != 0 && count / Step == FDrawnSteps)
        return;
    // With Step 100 after a reset, 95 is skipped, 130 draws and stores 1, 180 is skipped and 205
    // draws again.
    FDrawnSteps = count / Step;
    SetPosition(count);
    QString totalText;
    if (Total > 0) {
        ShowPercent(count);
        totalText = Estimated ? QString::number(Total) + QStringLiteral(" (estimated) ") + UnitName : UnitCount(Total);
    } else {
        totalText = QStringLiteral("> ") + UnitCount(count);
    }
    const double elapsed = double(TickCount()) - StartTick;
    const double remaining = Total > 0 ? EstimateRemainingTime(elapsed, count, Total) : 0;
    SetMessageText(UnitCount(count) + QStringLiteral(" / ") + totalText + QStringLiteral("    Elapsed: ") +
                   ElapsedTimeText(elapsed, false) + QStringLiteral("    Remaining: ") +
                   ElapsedTimeText(remaining, false));
}

void TGUIProgressMonitor::Finish(int count) {
    SetPosition(count);
    // SetPosition has just left the maximum at count + 1; lowering it to the count fills the bar.
    if (TotalUnknown && FBar)
        FBar->setMaximum(count);
    ShowPercent(count);
}

void TGUIProgressMonitor::Reset() {
    FDrawnSteps = 0;
    if (FBar) {
        // ShowPercentText replaces the format with fixed text, so Qt's own percent placeholder has
        // to be put back.
        FBar->setFormat(QStringLiteral("%p %"));
        FBar->setValue(0);
        FBar->repaint();
    }
    for (QLabel* label : {FMessage, FPercent, FNotify})
        if (label) {
            label->clear();
            label->repaint();
        }
}

void TGUIProgressMonitor::SetNotifyText(const QString& text) {
    if (!FNotify)
        return;
    FNotify->setText(text);
    FNotify->setToolTip(text);
    FNotify->repaint();
}

void TGUIProgressMonitor::SetMessageText(const QString& text) {
    if (!FMessage)
        return;
    FMessage->setText(text);
    FMessage->setToolTip(text);
    FMessage->repaint();
}

void TGUIProgressMonitor::AppendMessageText(const QString& text) {
    if (FMessage)
        SetMessageText(FMessage->text() + QStringLiteral("    ") + text);
}
