#include "spreadsheet/excel/XLSComponent5.h"

#include "common/src/base/UException.h"
#include "platform/USafeFile.h"
#include "spreadsheet/excel/XLSBiffSheetItems5.h"
#include "spreadsheet/package/XLSUtils5.h"
#include "spreadsheet/package/XLSZip5.h"
#include "spreadsheet/package/Xc12FileData5.h"
#include "spreadsheet/xls/XLSFormulaCompiler5.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_Template5.h"
#include "spreadsheet/xlsx/XLSReadXLSX.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"

#include <QFile>
#include <QBuffer>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace {

constexpr qint64 MaxWorkbookBytes = qint64(2) * 1024 * 1024 * 1024 - 1;

// Whether an Override of the content types names a part of the binary workbook's
// type. A Default entry only maps an extension (producers of .xlsx files list the
// binary type for ".bin" without holding such a part), so it does not count.
bool OverridesBinaryWorkbook(const QByteArray& types) {
    static const QByteArray binary = QByteArrayLiteral("application/vnd.ms-excel.sheet.binary.macroEnabled.main");
    for (qsizetype at = types.indexOf("<Override"); at >= 0; at = types.indexOf("<Override", at + 1)) {
        const qsizetype end = types.indexOf('>', at);
        if (QByteArrayView(types).sliced(at, (end < 0 ? types.size() : end) - at).contains(binary))
            return true;
    }
    return false;
}

// A zip package is a binary workbook when it holds the binary workbook part or
// its content types name a part of that type. Its other members' content is
// never looked at; an archive that can not be read is left to the package
// reader, which says what is wrong with it.
bool IsBinaryWorkbookPackage(QIODevice& device) {
    constexpr qint64 MaxContentTypesBytes = 16 * 1024 * 1024;
    const qint64 position = device.pos();
    bool binary = false;
    try {
        TXLSZipArchive zip;
        zip.LoadFromStream(device);
        binary = zip.IndexOf(QStringLiteral("xl/workbook.bin")) >= 0;
        const int types = zip.IndexOf(QStringLiteral("[Content_Types].xml"));
        if (!binary && types >= 0 && qint64(zip.GetItems(types)->UncompressedSize) <= MaxContentTypesBytes)
            binary = OverridesBinaryWorkbook(zip.ReadEntry(QStringLiteral("[Content_Types].xml")));
    } catch (const std::exception&) {
        binary = false;
    }
    device.seek(position);
    return binary;
}

// What the first bytes say: a compound file, a zip package or neither.
TWorkbookFileKind HeadKind(const QByteArray& head) {
    static const char cfb[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (head.startsWith(QByteArray::fromRawData(cfb, 8)))
        return TWorkbookFileKind::wfkXls;
    if (head.startsWith("PK\x03\x04"))
        return TWorkbookFileKind::wfkXlsx;
    return TWorkbookFileKind::wfkUnknown;
}

}  // namespace

TWorkbookFileKind SniffWorkbookBytes(const QByteArray& bytes) {
    if (HeadKind(bytes) != TWorkbookFileKind::wfkXlsx)
        return HeadKind(bytes);
    QByteArray data = QByteArray::fromRawData(bytes.constData(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return IsBinaryWorkbookPackage(buffer) ? TWorkbookFileKind::wfkXlsb : TWorkbookFileKind::wfkXlsx;
}

TWorkbookFileKind SniffWorkbookFile(QIODevice& file) {
    const TWorkbookFileKind kind = HeadKind(file.peek(8));
    if (kind == TWorkbookFileKind::wfkXlsx && !file.isSequential() && IsBinaryWorkbookPackage(file))
        return TWorkbookFileKind::wfkXlsb;
    return kind;
}

TXLSModelHolder::TXLSModelHolder()
    : Errors(NewXLSErrorManager()), Model(std::make_unique<TXc12Manager>(Factory, u'.', u',', -1, Errors.get())) {
    Factory.Bind(Model.get());
    Model->CreateData();
}

TXLSModelHolder::~TXLSModelHolder() = default;

TXLSComponent5::TXLSComponent5() : TXLSWorkbook(*Model) {
    InitWorkbook();
    // Warnings go to the workbook's listener; errors raise.
    SetXLSErrorListener(
        *Errors, [this](int code, bool, const QString& text) { Warning(code, text); }, false);
    // The holder has just made the model's data as a new workbook has it: only the first sheet is missing.
    ClearSheets();
    Add();
}

TXLSComponent5::~TXLSComponent5() {
    SetXLSErrorListener(*Errors, nullptr);
    ClearSheets();
}

void TXLSComponent5::Clear(int count) {
    ClearSheets();
    FManager.ClearForNewWorkbook();
    FHeldRefs.reset();
    count = std::clamp(count, 0, 255);
    for (int i = 0; i < count; ++i)
        Add();
}

void TXLSComponent5::SetVersion(TExcelVersion value) {
    if (value == Version())
        return;
    if (value == xvExcel97) {
        if (GetCount() > 1 || (GetCount() == 1 && !GetItems(0).IsEmpty()))
            Warning(6003, QStringLiteral("Workbook not empty. Data will be discarded when changing filetype."));
        Clear(1);
        FManager.SetVersion(xvExcel97);
        QByteArray image = XlsTemplateBytes();
        QBuffer stream(&image);
        stream.open(QIODevice::ReadOnly);
        FLoadingTemplate = true;
        try {
            LoadBiffFromStream(stream);
        } catch (...) {
            FLoadingTemplate = false;
            throw;
        }
        FLoadingTemplate = false;
        return;
    }
    // Formulas keep their references to other workbooks and ranges of sheets.
    HoldKeptRefs();
    FBiff.reset();
    FManager.SetVersion(xvExcel2007);
}

void TXLSComponent5::LoadFromFile(const QString& fileName) {
    SetFilename(fileName);
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Can not open file \"%1\": %2").arg(fileName, f.errorString()));
    if (f.size() > MaxWorkbookBytes)
        throw Exception(QStringLiteral("The file \"%1\" is too large for a workbook").arg(fileName));
    // A workbook held open for direct reads is read from the file as its
    // parts are needed, not loaded whole.
    const bool streamed = KeepOpen && FManager.DirectRead && SniffWorkbookFile(f) == TWorkbookFileKind::wfkXlsx;
    struct TProgressScope {
        TXc12Manager& Manager;
        ~TProgressScope() { Manager.OnProgress = nullptr; }
    } progressScope{FManager};
    std::function<void(TXLSProgressType, double)> share;
    if (OnReadProgress) {
        OnReadProgress(0);
        share = [this](TXLSProgressType type, double done) {
            if (type == xptReadFile)
                OnReadProgress(done);
        };
    }
    BindProgress(share);
    if (!streamed) {
        f.seek(0);
        LoadFromStream(f, true);
        return;
    }
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Can not open file \"%1\": %2").arg(fileName, file->errorString()));
    LoadXlsx([&](TXLSReadXLSX& reader, const QString& name, bool keep) { reader.Read(std::move(file), name, keep); });
}

namespace {

// The stream from its position to its end; raises naming the file when it can not be read whole.
QByteArray ReadWholeStream(QIODevice& stream, const QString& fileName) {
    const QString name = fileName.isEmpty() ? QStringLiteral("workbook") : fileName;
    if (!stream.isSequential() && stream.size() - stream.pos() > MaxWorkbookBytes)
        throw Exception(QStringLiteral("The file \"%1\" is too large for a workbook").arg(name));
    const qint64 expected = stream.isSequential() ? -1 : stream.size() - stream.pos();
    QByteArray bytes = stream.readAll();
    if (expected >= 0 && bytes.size() != expected)
        throw Exception(QStringLiteral("Can not read file \"%1\": %2").arg(name, stream.errorString()));
    return bytes;
}

}  // namespace

void TXLSComponent5::LoadFromStream(QIODevice& stream, bool sniffZip) {
    if (sniffZip && !IsZipStream(stream)) {
        // Anything else goes to the compound-file reader, which tells what is wrong.
        LoadBiffFromStream(stream);
        return;
    }
    const QByteArray bytes = ReadWholeStream(stream, Filename());
    if (SniffWorkbookBytes(bytes) == TWorkbookFileKind::wfkXlsb)
        throw Exception(QStringLiteral("Excel binary (.xlsb) workbooks are not supported yet: ") + Filename());
    LoadXlsx([&](TXLSReadXLSX& reader, const QString& name, bool keep) { reader.Read(bytes, name, keep); });
}

void TXLSComponent5::LoadFromBytes(const QByteArray& bytes) {
    QByteArray data = bytes;
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    LoadFromStream(stream, true);
}

void TXLSComponent5::LoadXlsx(const std::function<void(TXLSReadXLSX&, const QString&, bool)>& read) {
    FOpenXlsx.reset();
    FBiff.reset();
    FManager.SetVersion(xvExcel2007);
    Clear(0);
    FManager.BeginRead();
    // Its warnings go through the manager's error manager.
    auto reader = std::make_unique<TXLSReadXLSX>(FManager);
    const bool keep = KeepOpen && FManager.DirectRead;
    try {
        read(*reader, Filename().isEmpty() ? QStringLiteral("workbook") : Filename(), keep);
    } catch (...) {
        FManager.AfterRead();
        BuildSheetObjects();
        throw;
    }
    if (keep)
        FOpenXlsx = std::move(reader);
    AfterLoad();
}

bool TXLSComponent5::HoldsOpen() const { return FOpenXlsx || (FBiff && FBiff->HoldsReader()); }

bool TXLSComponent5::ReadSheetAgain(int sheetIndex) {
    if (!FManager.DirectRead)
        return false;
    if (FOpenXlsx) {
        FOpenXlsx->ReadSheetCells(sheetIndex);
        return true;
    }
    return FBiff && FBiff->ReadSheetCells(sheetIndex);
}

void TXLSComponent5::LoadBiffFromStream(QIODevice& stream) {
    const QByteArray bytes = ReadWholeStream(stream, Filename());
    const bool fromTemplate = FLoadingTemplate;
    FOpenXlsx.reset();
    FManager.SetVersion(xvExcel97);
    Clear(0);
    FManager.BeginRead();
    FBiff = std::make_unique<TBIFF5>(FManager);
    FBiff->SetFilename(Filename());
    FBiff->Password = Password;
    FBiff->OnPassword = [this](QString& password) {
        if (!OnPassword)
            return false;
        OnPassword(*this, password);
        return true;
    };
    FBiff->OnWarning = [this](const QString& text) { Warning(0, text); };
    FBiff->KeepReader = KeepOpen && FManager.DirectRead && !fromTemplate;
    try {
        FBiff->ReadFromStream(bytes);
    } catch (...) {
        FManager.AfterRead();
        BuildSheetObjects();
        throw;
    }
    if (fromTemplate)
        FManager.StyleSheet().XFEditor().LockStyleObjects();
    AfterLoad();
}

void TXLSComponent5::BindProgress(const std::function<void(TXLSProgressType, double)>& share) {
    if (!FOnProgress && !share) {
        FManager.OnProgress = nullptr;
        return;
    }
    FManager.OnProgress = [this, share](TXLSProgressType type, TXLSProgressState state, double value) {
        if (FOnProgress)
            FOnProgress(type, state, value);
        if (share)
            share(type, value);
    };
}

void TXLSComponent5::AfterLoad() {
    BuildSheetList();
    FManager.AfterRead();
    if (FBiff)
        MoveBiffSheetItems(true);
}

// Rule and validation formulas: relative references are offsets from the area's first cell.
static TXLSFormulaContext ItemContext(TXLSWorkbook& book, int sheet, int col, int row) {
    TXLSFormulaContext cx = book.FormulaContext(sheet, col, row);
    cx.CellOffsets = true;
    return cx;
}

static TXLSBiffFormulas BiffFormulas(TXLSWorkbook& book, int sheet) {
    TXLSBiffFormulas f;
    f.Text = [&book, sheet](const QByteArray& tokens, int col, int row) {
        return DecodeFormula(tokens, QByteArray(), ItemContext(book, sheet, col, row));
    };
    f.Tokens = [&book, sheet](const QString& text, int col, int row) {
        QByteArray tokens, extra;
        if (!CompileFormula(text, sheet, ItemContext(book, sheet, col, row), tokens, extra))
            throw Exception(QStringLiteral("the formula \"%1\" does not compile").arg(text));
        if (!extra.isEmpty())
            throw Exception(QStringLiteral("the formula \"%1\" holds an array of values").arg(text));
        return tokens;
    };
    return f;
}

void TXLSComponent5::MoveBiffSheetItems(bool intoModel) {
    const int sheets = std::min(FManager.Worksheets().Count(), FBiff->SheetCount());
    for (int s = 0; s < sheets; ++s) {
        TXc12DataWorksheet& ws = *FManager.Worksheets().GetItems(s);
        TSheet& sheet = FBiff->GetSheet(s);
        const TXLSBiffFormulas f = BiffFormulas(*this, s);
        if (intoModel) {
            TakeBiffValidations(sheet.Validations(), ws, f);
            TakeBiffConditionalFormats(sheet.ConditionalFormats(), ws, FManager.StyleSheet(), f);
        } else {
            BuildBiffValidations(sheet.Validations(), ws, f);
            BuildBiffConditionalFormats(sheet.ConditionalFormats(), ws, FManager.StyleSheet(), f);
        }
    }
}

static bool IsMacroWorkbookName(const QString& fileName) {
    return QFileInfo(fileName).suffix().compare(QLatin1String("xlsm"), Qt::CaseInsensitive) == 0;
}

void TXLSComponent5::SaveXlsxToStream(QIODevice& stream) {
    PrepareWrite();
    RecalcDimensions();
    FManager.BeforeWrite();
    // The parts a read retained go into the package written, through a
    // container of the write's own (a read may still hold the workbook's open).
    std::unique_ptr<TXc12FileData> data;
    if (FManager.FileData()) {
        data = std::make_unique<TXc12FileData>();
        data->AssignRetained(*FManager.FileData());
    }
    TXLSWriteXLSX writer(FManager, data.get());
    writer.MacroEnabled = IsMacroWorkbookName(Filename());
    writer.FormulaText = [this](const QByteArray& held, int sheet) { return DecodeHeld(held, sheet); };
    writer.OnWarning = [this](const QString& text) { Warning(0, text); };
    writer.Write(stream);
}

QByteArray TXLSComponent5::BuildBiffBytes() {
    PrepareWrite();
    // An .xls file holds formulas as tokens only.
    CompileFormulas();
    FBiff->SyncSheets();
    MoveBiffSheetItems(false);
    return WriteBiffWithPictures();
}

void TXLSComponent5::SaveToStream(QIODevice& stream) {
    if (!FBiff) {
        SaveXlsxToStream(stream);
        return;
    }
    const QByteArray bytes = BuildBiffBytes();
    if (stream.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Can not write the workbook: ") + stream.errorString());
}

QByteArray TXLSComponent5::SaveToBytes() {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(buffer);
    buffer.close();
    return data;
}

void TXLSComponent5::SaveToFile(const QString& fileName) {
    SetFilename(fileName);
    if (QFileInfo(fileName).suffix().compare(QLatin1String("xlsb"), Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("Excel binary (.xlsb) workbooks can not be written; save as .xlsx or .xls: ") +
                        fileName);
    // An .xlsx package streams into the temporary file; a BIFF workbook is built in memory first.
    struct TProgressScope {
        TXc12Manager& Manager;
        ~TProgressScope() { Manager.OnProgress = nullptr; }
    } progressScope{FManager};
    std::function<void(TXLSProgressType, double)> share;
    if (OnSaveProgress) {
        OnSaveProgress(0);
        share = [this](TXLSProgressType, double done) { OnSaveProgress(done); };
    }
    BindProgress(share);
    // A BIFF workbook is built in memory before the file is touched.
    QByteArray bytes;
    if (FBiff)
        bytes = SaveToBytes();
    // The file replaced is kept as ".bak"; a save that fails or stops leaves
    // it as it was, and no file beside it.
    TFileReplacement f(fileName);
    try {
        f.Open();
        if (FBiff)
            f.Write(bytes.constData(), bytes.size());
        else
            SaveToStream(f.Device());
        if (OnSaveProgress)
            OnSaveProgress(1);
        if (OnReplaceFile)
            OnReplaceFile(f);
        else
            f.Commit(true);
    } catch (const EAbort&) {
        throw;
    } catch (const EBackupError&) {
        throw;  // it names the file, its backup and the reason
    } catch (const EFileError& e) {
        throw Exception(QStringLiteral("Can not write file \"%1\": %2").arg(fileName, e.Reason()));
    } catch (const Exception& e) {
        // A write that fails inside the package (a full disk) names this file too.
        throw Exception(QStringLiteral("Can not write file \"%1\": %2").arg(fileName, e.Message()));
    }
    if (FBiff)
        FBiff->SetFilename(fileName);
}
