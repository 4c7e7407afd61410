#pragma once
#include "framework/ui/UUIPackage.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The convert page's progress bar, labels and output memo.
class TOutputUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TOutputUIPackage)
public:
    void Bind(QWidget* form) override;
    QProgressBar* pbConvert = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblNotify = nullptr;
    QLabel* lblPercent = nullptr;
    QPlainTextEdit* memOutput = nullptr;
};

// The execute area: the output part and the view button.
class TConvertExecuteUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TConvertExecuteUIPackage)
public:
    TConvertExecuteUIPackage();
    ~TConvertExecuteUIPackage() override;
    void Bind(QWidget* form) override;
    // "View Last" on the page of many items.
    void SetViewButtonCaption();

    TOutputUIPackage& Output() const { return *FOutput; }
    QPushButton* btnView = nullptr;

private:
    std::unique_ptr<TOutputUIPackage> FOutput;
};

class QTableWidget;
class TItemMapColumnConfig;

// The item grid of a run over many items.
class TGridBatchOutputUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TGridBatchOutputUIPackage)
public:
    void Bind(QWidget* form) override;
    QTableWidget* grdTables = nullptr;
    TItemMapColumnConfig* ColumnConfig = nullptr;  // the item map's, handed over
};

// The second progress bar of a run over many items.
class TProgressBatchOutputUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TProgressBatchOutputUIPackage)
public:
    void Bind(QWidget* form) override;
    QProgressBar* pbBatch = nullptr;
    QLabel* lblBatchMessage = nullptr;
    QLabel* lblBatchNotify = nullptr;
    QLabel* lblBatchPercent = nullptr;
};

// The execute area of many items: the item grid when the page has one, else the batch bar.
class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
    QUORLANE_CLASS(TNItemConvertExecuteUIPackage)
public:
    TNItemConvertExecuteUIPackage();
    ~TNItemConvertExecuteUIPackage() override;
    void Bind(QWidget* form) override;
    TGridBatchOutputUIPackage& GridPart() const { return *FGrid; }
    TProgressBatchOutputUIPackage& ProgressPart() const { return *FProgress; }
    bool UsesGrid() const { return FUsesGrid; }

private:
    std::unique_ptr<TGridBatchOutputUIPackage> FGrid;
    std::unique_ptr<TProgressBatchOutputUIPackage> FProgress;
    bool FUsesGrid = false;
};
