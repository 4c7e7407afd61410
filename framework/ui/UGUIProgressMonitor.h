#pragma once
#include "framework/core/UProgressMonitor.h"

class QLabel;
class QProgressBar;

// Draws progress on a bar and three labels of a page.
class TGUIProgressMonitor : public TProgressMonitor {
    QUORLANE_CLASS(TGUIProgressMonitor)
public:
    void SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent);
    void SetTotal(int count) override;
    void Progress(int count) override;
    void Finish(int count) override;
    void Reset() override;
    void SetNotifyText(const QString& text) override;
    void SetMessageText(const QString& text) override;
    void SetPosition(int count);
    // The bar's own text and the percent label, both this whole percent.
    void ShowPercentText(int percent);
    void AppendMessageText(const QString& text);

    int Total = -1;
    bool TotalUnknown = true;

private:
    void ShowPercent(int count);
    QProgressBar* FBar = nullptr;
    QLabel* FMessage = nullptr;
    QLabel* FNotify = nullptr;
    QLabel* FPercent = nullptr;
    int FDrawnSteps = 0;  // the count divided by Step at the last drawing
};
