/*
 * Declares the view that ties the parse controls to a detector, and the controller that links this
 * view to the parse options. The view can work on its own once it has a file name; the controller
 * needs InitUI before LoadFile, since it passes the file straight to the view.
 */
#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "formats/txt/UTxtReadParser.h"
#include "framework/ui/UDataConvertController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TTxtParseOptions;
class TTxtParseUIPackage;

// The parse settings of a delimited text file with the preview of its first
// lines; every change runs the detector again and shows what it finds.
class TTxtParseView : public TDataConvertView {
    QUORLANE_CLASS(TTxtParseView)
public:
    // Also bounds the start row, whose maximum follows the number of lines read.
    static constexpr int PreviewLines = 100;
    explicit TTxtParseView(TTxtParseUIPackage& package);
    ~TTxtParseView() override;

    void Reset();
    void LoadFile(const QString& fileName);
    void ReloadPreview();
    void Detect();
    void CustomDelimiter();
    void CustomQuote();

    // Empty until a file is loaded; until then changed settings start no detection.
    QString FileName;
    // The delimiter shown when the view was created, to which Reset returns.
    QString InitialDelimiter;
    TTxtReadParser& Detector() const { return *FDetector; }

    QString EncodingText() const;
    void SetEncodingText(const QString& text);
    int StartRow() const;
    void SetStartRow(int row);
    bool Header() const;
    void SetHeader(bool on);
    bool MultiLine() const;
    void SetMultiLine(bool on);
    QString DelimiterText() const;
    void SetDelimiterText(const QString& text);
    QString QuoteText() const;
    void SetQuoteText(const QString& text);
    int ColumnCount() const;
    void SetColumnCount(int count);
    QPlainTextEdit* Preview() const { return FPreview; }

private:
    void EncodingChanged(QObject* sender);
    void StartRowChanged(QObject* sender);
    void SettingChanged(QObject* sender);
    // True if the count was refused and put back; the caller then stops.
    bool RefusedColumnCount();
    void AddCustom(QComboBox* combo, const QString& caption, const QString& prompt, int maxLength);

    // The controls come from the package as plain pointers; only the detector is owned here.
    QPlainTextEdit* FPreview;
    QComboBox* FDelimiter;
    QComboBox* FQuote;
    QComboBox* FEncoding;
    QSpinBox* FStartRow;
    QCheckBox* FHeader;
    QCheckBox* FMultiLine;
    QLabel* FFieldCountLabel;
    QSpinBox* FFieldCount;
    std::unique_ptr<TTxtReadParser> FDetector;
};

class TTxtParseController : public TDataConvertController {
    QUORLANE_CLASS(TTxtParseController)
public:
    void SetOptions(TDataConvertModel* options) override;
    void InitUI(TPartUIPackage* package) override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;
    void LoadFile(const QString& fileName);
    TTxtParseView* ParseView() const { return FParseView; }

private:
    TTxtParseOptions* FParseOptions = nullptr;
    // Null until InitUI, which hands the view itself to the base class.
    TTxtParseView* FParseView = nullptr;
};
