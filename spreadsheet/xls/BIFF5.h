#pragma once
// Root of a workbook held in an .xls file: BIFF version, the record lists of
// the workbook globals and of every worksheet (parallel to the model's
// worksheets), the other elements of the compound file and the password.
#include "spreadsheet/model/Xc12Manager.h"
#include "spreadsheet/xls/BIFF_DirectCells5.h"
#include "spreadsheet/xls/BIFF_RecordStorage5.h"
#include "spreadsheet/xls/BIFF_Sheet5.h"
#include "spreadsheet/xls/XLSFormulaHandler5.h"

#include <functional>
#include <memory>
#include <vector>

class TXLSReadII;

// Raw STYLE record bodies as read, each with the STYLEEXT body that followed it.
class TStyles {
public:
    struct TStyle {
        QByteArray Body, Ext;
    };
    void Add(const QByteArray& body) { FItems.push_back({body, {}}); }
    void AddExt(const QByteArray& body) {
        if (!FItems.empty())
            FItems.back().Ext = body;
    }
    int Count() const { return int(FItems.size()); }
    const TStyle& GetItems(int index) const { return FItems.at(size_t(index)); }
    void Clear() { FItems.clear(); }

private:
    std::vector<TStyle> FItems;
};

// Sheets of the file that are not worksheets (chart sheets, macro sheets, VB
// modules), each kept as its whole substream with its place among all sheets.
class TSheetCharts {
public:
    struct TSheetChart {
        QString Name;
        uint8_t State = 0, Type = 0;  // BOUNDSHEET state and sheet type
        int TabIndex = 0;             // its position among the file's sheets
        TBaseRecordStorage Records;
    };
    TSheetChart& Add() {
        FItems.push_back(std::make_unique<TSheetChart>());
        return *FItems.back();
    }
    int Count() const { return int(FItems.size()); }
    TSheetChart& GetItems(int index) const { return *FItems.at(size_t(index)); }
    void Delete(int index) { FItems.erase(FItems.begin() + index); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TSheetChart>> FItems;
};

// The macro project of a workbook: the "_VBA_PROJECT_CUR" storage of its file.
class TXLSVBA {
public:
    static bool Present(const TExtraObjects& extra);
    // Takes the project's storage out of the elements read with the file.
    void Take(TExtraObjects& extra);
    // Puts a copy among the elements to write, where it was read from.
    void Give(TExtraObjects& extra) const;
    bool Empty() const { return !FStorage; }
    void Clear() { FStorage.reset(); }

private:
    std::unique_ptr<TCompoundEntry> FStorage;
    size_t FPosition = 0;
};

class TBIFF5 {
public:
    explicit TBIFF5(TXc12Manager& manager);
    ~TBIFF5();
    TBIFF5(const TBIFF5&) = delete;
    TBIFF5& operator=(const TBIFF5&) = delete;

    void Clear();
    void SetVersion(int version);
    int Version() const { return FVersion; }
    int VersionRead() const { return FVersionRead; }
    int MaxRecordBody() const { return FVersion < 6 ? 2080 : 8224; }
    void SetFilename(const QString& name) { FFileName = name; }
    const QString& Filename() const { return FFileName; }

    // Reads the file (or the given image of it) into the model and this root.
    void Read();
    void ReadFromStream(const QByteArray& bytes);
    // Called once a read's records are all in the model and this root.
    std::function<void(TBIFF5&)> OnAfterRead;
    // Reports the progress of a read or write (the position among the steps
    // the manager was given) to the model's progress event.
    void OnProgress(int position);
    // Set before a direct read of a BIFF5 or BIFF8 workbook: the reader and
    // the record stream stay after it, so that ReadSheetCells hands a sheet's
    // cells to the read-cell event again from that sheet's substream alone.
    bool KeepReader = false;
    bool HoldsReader() const { return bool(FReader); }
    // False when no reader is held.
    bool ReadSheetCells(int index);
    // Writes the model as a BIFF8 workbook, through a temporary file renamed on success.
    void Write();
    QByteArray WriteToStream();
    // Refuses the versions that can not be written; sizes the references to
    // other workbooks for the formulas.
    void PrepareWrite();

    int SheetCount() const { return FSheets.Count(); }
    TSheet& GetSheet(int index) { return FSheets.GetSheet(index); }
    TSheets& Sheets() { return FSheets; }
    // The sheet of that name in any case (-1 for none), and the name of the
    // sheet at an index (empty for none): how formula texts name the sheets.
    int SheetIndexByName(const QString& name) const;
    QString SheetNameByIndex(int index) const;
    // Tells every sheet's drawing objects that delta sheets were inserted at
    // index (delta < 0: deleted).
    void NotifyControls(int index, int delta);
    TSheet& AddSheet();
    // A root sheet inserted or removed at a position, keeping the others' records.
    TSheet& InsertSheet(int index);
    void DeleteSheet(int index);
    // An empty sheet in place of the one at a position, at its place among the file's sheets.
    TSheet& ReplaceSheet(int index);
    // Keeps one root sheet per model worksheet, in the same order.
    void SyncSheets();
    int NextTabIndex() const;

    TXc12Manager& Manager() { return FManager; }
    TRecordStorageGlobals& Globals() { return FGlobals; }
    TExtraObjects& ExtraObjects() { return FExtra; }
    // The macro project: present while switched on; written back with OBPROJ
    // while macros are preserved.
    void SetVBAEnabled(bool value);
    TXLSVBA* VBA() { return FVBA.get(); }
    bool PreserveMacros = true;
    // References to other workbooks that the formulas of the file use.
    TXLSFormulaHandler& Formulas() { return FFormulas; }
    // The held reference index of sheets First to Last of external link Link
    // of the model (from 0), adding the reference (and the link's SUPBOOK,
    // built by SyncExternBooks) when the file has none yet.
    int ExternSheetRef(int link, int first, int last);
    // Records for each external workbook link of the model that has none or
    // changed since its records were read or built; the others stay as read.
    // Raises naming the link the records can not hold.
    void SyncExternBooks();
    TStyles& Styles() { return FStyles; }
    // Until a file is read: the writer writes the six built-in styles, not the styles read.
    bool DefaultStyles = true;
    // By XF of the file read: the word of its type, protection and parent
    // (bit 2 set for a style format), which the writer writes again.
    std::vector<uint16_t> XFTypeWords;
    // The FILESHARING body read with the file (read-only recommendation,
    // reservation password hash and user name); the record itself stays among
    // the kept ones and is written back.
    void SetFileSharing(const QByteArray& body) { FFileSharing = body; }
    const QByteArray& FileSharing() const { return FFileSharing; }
    TSheetCharts& SheetCharts() { return FSheetCharts; }
    // The MSODRAWINGGROUP record and its CONTINUE records (pictures shared by the sheets).
    TBaseRecordStorage& DrawingGroup() { return FDrawingGroup; }
    // Kept chart records hold sheet references: the writer gives them the EXTERNSHEET they need.
    bool KeptSheetRefs = false;
    // Moves the sheet references of the kept chart records as TXLSFormulaHandler::AdjustHeld does.
    void AdjustKeptSheetRefs(int index, int delta);

    // Cells of some sheets made ahead as records: the next write takes them in
    // place of those sheets' stored cells.
    void SetDirectCells(std::unique_ptr<TBiffDirectCells> cells) { FDirectCells = std::move(cells); }
    std::unique_ptr<TBiffDirectCells> TakeDirectCells() { return std::move(FDirectCells); }

    // A password read with the file (or set for writing) makes the writer encrypt.
    QString Password;
    // Asked for a password when the file is encrypted; none given tries the default.
    std::function<bool(QString&)> OnPassword;
    // Warnings of the reader (cells outside the grid, skipped records).
    std::function<void(const QString&)> OnWarning;
    bool Aborted = false;
    int CodePage = 1252;

private:
    TXc12Manager& FManager;
    QString FFileName;
    int FVersion = 6;
    int FVersionRead = 0;
    TRecordStorageGlobals FGlobals;
    TSheets FSheets;
    TExtraObjects FExtra;
    std::unique_ptr<TXLSVBA> FVBA;
    TXLSFormulaHandler FFormulas;
    TStyles FStyles;
    TSheetCharts FSheetCharts;
    TBaseRecordStorage FDrawingGroup;
    QByteArray FFileSharing;
    std::unique_ptr<TBiffDirectCells> FDirectCells;
    std::unique_ptr<TXLSReadII> FReader;  // the reader KeepReader holds
};
