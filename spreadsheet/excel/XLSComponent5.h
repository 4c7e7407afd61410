#pragma once
// The one object through which a workbook is opened, edited and saved: owns
// the workbook model and, while the workbook is an .xls workbook, its BIFF root.
// The file's format is told by its first bytes, not by its name.
#include "spreadsheet/excel/XLSSheetData5.h"
#include "spreadsheet/excel/XLSClassFactory5.h"
#include "spreadsheet/package/XLSErrorSink.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

enum class TWorkbookFileKind { wfkUnknown, wfkXls, wfkXlsx, wfkXlsb };

// What a file holds, by its first bytes and, for a zip package, by its member
// names and content types: a compound file (.xls), an OPC package with a
// binary workbook part (.xlsb) or another zip package (.xlsx).
TWorkbookFileKind SniffWorkbookBytes(const QByteArray& bytes);
// The same of an open file; its position is kept.
TWorkbookFileKind SniffWorkbookFile(QIODevice& file);

// Owns the model; a base of its own so that it exists before the workbook base.
struct TXLSModelHolder {
    TXLSModelHolder();
    ~TXLSModelHolder();
    TXLSClassFactoryImpl Factory;
    // The numbered messages of the model's readers and writers.
    TXLSErrorManagerPtr Errors;
    std::unique_ptr<TXc12Manager> Model;
};

class TFileReplacement;
class TXLSComponent5;
class TXLSReadXLSX;

// A value handed to or returned from a worksheet function.
struct TFormulaValue {
    enum TKind { fvNone, fvFloat, fvString, fvBoolean, fvError };
    TKind Kind = fvNone;
    double Float = 0;
    QString String;
    bool Boolean = false;
    TXc12CellError Error = errNull;
};

// The arguments and the result of a user-defined function.
struct TXLSUserFuncData {
    std::vector<TFormulaValue> Args;
    TFormulaValue Result;
};

// The password of an encrypted workbook, in and out.
using TPasswordEvent = std::function<void(TXLSComponent5& Sender, QString& Password)>;
using TFunctionEvent = std::function<void(TXLSComponent5& Sender, const QString& FuncName,
                                          const std::vector<TFormulaValue>& Args, TFormulaValue& Result)>;
using TUserFunctionEvent = std::function<void(const QString& AName, TXLSUserFuncData& AData)>;

class TXLSComponent5 : private TXLSModelHolder, public TXLSWorkbook {
public:
    TXLSComponent5();
    ~TXLSComponent5() override;

    static QString ComponentVersion() { return QStringLiteral("5.20.46"); }
    // 6 while a BIFF root exists (an .xls workbook), else 7.
    TExcelVersion Version() const { return FBiff ? xvExcel97 : xvExcel2007; }
    // 6 makes a new .xls workbook from the built-in template (a workbook that
    // is not empty warns 6003 and loses its data); any other value an .xlsx one.
    void SetVersion(TExcelVersion value);

    QString Filename() const { return FManager.Filename; }
    void SetFilename(const QString& name) { FManager.Filename = name; }
    // The class factory the workbook model asks for its objects.
    TXLSClassFactory& ClassFactory() { return Factory; }

    // With DirectRead set, reading hands every cell with a value to OnReadCell
    // instead of keeping it; with DirectWrite set, writing takes the cells of
    // the event cell's sheet (or of the sheets the model's OnDirectWriteSheet
    // names) from OnWriteCell.
    bool DirectRead() const { return FManager.DirectRead; }
    void SetDirectRead(bool value) { FManager.DirectRead = value; }
    bool DirectWrite() const { return FManager.DirectWrite; }
    void SetDirectWrite(bool value) { FManager.DirectWrite = value; }
    const TCellReadWriteEvent& OnReadCell() const { return FManager.OnReadCell; }
    void SetOnReadCell(TCellReadWriteEvent event) { FManager.OnReadCell = std::move(event); }
    const TCellReadWriteEvent& OnWriteCell() const { return FManager.OnWriteCell; }
    void SetOnWriteCell(TCellReadWriteEvent event) { FManager.OnWriteCell = std::move(event); }
    const TXLSProgressEvent& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TXLSProgressEvent event) { FOnProgress = std::move(event); }
    // Worksheet functions are not calculated here: no handler is ever kept.
    TFunctionEvent OnFunction() const { return nullptr; }
    void SetOnFunction(const TFunctionEvent&) {}
    const TUserFunctionEvent& OnUserFunction() const { return FOnUserFunction; }
    void SetOnUserFunction(TUserFunctionEvent event) { FOnUserFunction = std::move(event); }

    void Read() { LoadFromFile(Filename()); }
    // With DirectRead and KeepOpen set, an .xlsx or BIFF5/BIFF8 .xls workbook
    // stays open after a read: ReadSheetAgain hands the cells of the sheet of
    // that index to OnReadCell once more without opening the file or reading
    // its styles and shared strings again (an .xls: from that sheet's records
    // alone). False when no workbook is held open (an older .xls).
    bool KeepOpen = false;
    bool HoldsOpen() const;
    bool ReadSheetAgain(int sheetIndex);
    void Write() { SaveToFile(Filename()); }
    void LoadFromFile(const QString& fileName);
    // A workbook from the stream's position to its end. With sniffZip, a
    // stream that does not begin with a zip's local header is read as a
    // compound file (LoadBiffFromStream); else it is read as a package (an
    // .xlsb package is refused).
    void LoadFromStream(QIODevice& stream, bool sniffZip = true);
    // An .xls workbook (a compound file) from the stream.
    void LoadBiffFromStream(QIODevice& stream);
    // The same from bytes in memory.
    void LoadFromBytes(const QByteArray& bytes);
    // Writes through a temporary file renamed on success; an existing file is
    // kept as its name with ".bak" appended (OnReplaceFile may take that step
    // instead). An .xlsb name is refused; an .xlsm name gets the macro-enabled
    // workbook content type.
    void SaveToFile(const QString& fileName);
    // The workbook in the format of its state (a compound file with a BIFF
    // root, else a package) into the stream.
    void SaveToStream(QIODevice& stream);
    QByteArray SaveToBytes();
    // Puts the written file in place of the former one at the end of
    // SaveToFile (TFileReplacement::Commit); by default the former file is
    // kept as ".bak".
    std::function<void(TFileReplacement&)> OnReplaceFile;
    // Empties the workbook and adds that many default worksheets (0 to 255).
    void Clear(int count);
    // A PNG or JPEG picture on a sheet, placed in the sheet's drawing beside
    // what the drawing read with the file holds. Raises for other image data,
    // for an .xlsx sheet whose drawing part could not be read and for an .xls
    // workbook read with drawings (pictures, notes, charts) of its own.
    bool InsertPicture(const TXLSPicture& picture, int sheet) override;

    // Asked when an encrypted workbook does not open with the password given.
    TPasswordEvent OnPassword;
    // The password tried first on an encrypted .xls workbook.
    QString Password;
    // The share of SaveToFile done, from 0 to 1; it may raise to end the save,
    // which then leaves the file as it was.
    std::function<void(double)> OnSaveProgress;
    // The share of LoadFromFile done, from 0 to 1; it may raise to end the read.
    std::function<void(double)> OnReadProgress;

private:
    void LoadXlsx(const std::function<void(TXLSReadXLSX&, const QString&, bool)>& read);
    void SaveXlsxToStream(QIODevice& stream);
    // The bytes of the BIFF workbook as a save writes them.
    QByteArray BuildBiffBytes();
    void AfterLoad();
    // The validations and conditional formats of the BIFF sheets into the
    // model after a load (intoModel), and back into records before a write.
    void MoveBiffSheetItems(bool intoModel);
    // The BIFF workbook with the pictures placed since the load.
    QByteArray WriteBiffWithPictures();

    // Progress of the model to OnProgress and to the read or save share.
    void BindProgress(const std::function<void(TXLSProgressType, double)>& share);

    TXLSProgressEvent FOnProgress;
    TUserFunctionEvent FOnUserFunction;
    std::unique_ptr<TXLSReadXLSX> FOpenXlsx;  // the package KeepOpen holds
    bool FLoadingTemplate = false;            // SetVersion reads the built-in .xls workbook
};
