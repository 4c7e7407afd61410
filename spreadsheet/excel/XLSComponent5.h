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

enum class TWorkbookFileKind { wfkUnknown, wfkXls, wfkXlsx, wfkXlsb };

// What the first bytes of a file say it holds: a compound file (.xls), an OPC
// package with a binary workbook part (.xlsb) or another zip package (.xlsx).
TWorkbookFileKind SniffWorkbookBytes(const QByteArray& bytes);

// Owns the model; a base of its own so that it exists before the workbook base.
struct TXLSModelHolder {
    TXLSModelHolder();
    ~TXLSModelHolder();
    TXLSClassFactory Factory;
    // The numbered messages of the model's readers and writers.
    TXLSErrorManagerPtr Errors;
    std::unique_ptr<TXc12Manager> Model;
};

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

    void Read() { LoadFromFile(Filename()); }
    void Write() { SaveToFile(Filename()); }
    void LoadFromFile(const QString& fileName);
    void LoadFromBytes(const QByteArray& bytes);
    // Writes through a temporary file renamed on success; an existing file is
    // kept as its name with ".bak" appended. An .xlsb name is refused; an .xlsm
    // name gets the macro-enabled workbook content type.
    void SaveToFile(const QString& fileName);
    QByteArray SaveToBytes();
    // Empties the workbook and adds that many default worksheets (0 to 255).
    void Clear(int count);
    // A PNG or JPEG picture on a sheet. Raises for other image data, for an
    // .xlsx sheet with a drawing read from its file and for an .xls workbook
    // read with drawings (pictures, notes, charts) of its own.
    bool InsertPicture(const TXLSPicture& picture, int sheet) override;

    std::function<bool(QString&)> OnPassword;
    // The share of SaveToFile done, from 0 to 1; it may raise to end the save,
    // which then leaves the file as it was.
    std::function<void(double)> OnSaveProgress;
    // The share of LoadFromFile done, from 0 to 1; it may raise to end the read.
    std::function<void(double)> OnReadProgress;

private:
    void LoadBiffFromBytes(const QByteArray& bytes, bool fromTemplate = false);
    void LoadXlsxFromBytes(const QByteArray& bytes);
    void SaveXlsxToStream(QIODevice& stream);
    void AfterLoad();
    void TakeBiffDrawings();
    // The BIFF workbook with the pictures placed since the load.
    QByteArray WriteBiffWithPictures();
};
