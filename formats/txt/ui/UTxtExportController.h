#pragma once
#include <QPointer>
#include <QString>
#include <optional>

#include "framework/ui/UFileExportController.h"
#include "framework/ui/UUIPackage.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class TTxtExportOptions;

// The settings of a delimited text destination.
class TTxtExportUIPackage : public TPartUIPackage {
    QUORLANE_CLASS(TTxtExportUIPackage)
public:
    void Bind(QWidget* form) override;
    QComboBox* cbbDelimiter = nullptr;
    QComboBox* cbbQuote = nullptr;
    QCheckBox* chkHeader = nullptr;
    QCheckBox* chkReplaceCRLF = nullptr;
    QPushButton* btnDelimiterCustom = nullptr;
    QPushButton* btnQuoteCustom = nullptr;
    QCheckBox* chkQuotedNumber = nullptr;        // optional
    QCheckBox* chkAppendTrailing = nullptr;      // optional
    QPushButton* btnBlobFieldSetting = nullptr;  // optional
};

// Starts from the delimiter and quote chosen last and remembers the new ones.
class TTxtExportView : public TDataConvertView {
    QUORLANE_CLASS(TTxtExportView)
public:
    explicit TTxtExportView(TTxtExportUIPackage& package);
    ~TTxtExportView() override;

    QString Delimiter() const;
    void SetDelimiter(const QString& text);
    QString Quote() const;
    void SetQuote(const QString& text);
    bool Header() const;
    void SetHeader(bool on);
    bool ReplaceCRLF() const;
    void SetReplaceCRLF(bool on);
    bool QuotedNumber() const;
    void SetQuotedNumber(bool on);
    bool Trailing() const;
    void SetTrailing(bool on);

    QString DefaultExt;

private:
    static void SelectText(QComboBox* combo, const QString& text);
    void AddCustom(QComboBox* combo, const QString& caption, const QString& prompt);
    TTxtExportUIPackage& FPackage;
    QPointer<QComboBox> FDelimiterBox, FQuoteBox;  // remembered at the end when still there
    // The settings of absent boxes, as the session holds them.
    bool FQuotedNumber = true;
    bool FTrailing = false;
};

class TTxtExportController : public TFileExportController {
    QUORLANE_CLASS(TTxtExportController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;
    void SourceChanged(TSourceOptions* source) override;
    TTxtExportView* ExportView() const { return FExportView; }

private:
    TTxtExportOptions* FTxtOptions = nullptr;
    TTxtExportView* FExportView = nullptr;
    // The source's header setting the header box last followed: another
    // change of the source keeps what the user ticked.
    std::optional<bool> FFollowedHeader;
};
