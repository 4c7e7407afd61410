#include "formats/excel/UDirectExcelWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "common/src/base/UException.h"
#include "formats/excel/UNativeExcelObject.h"
#include "framework/core/UDBUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/UWorkProgress.h"
#include "framework/engine/UColumnText.h"
#include "framework/engine/UWriteError.h"
#include "framework/dates/ULocaleFormatSettings.h"
#include "platform/UAnsiCodePage.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/model/Xc12Manager.h"

namespace {
constexpr int MaxCellText = 32767;
// The characters an Excel 5.0/95 cell holds (its readers take no more).
constexpr int Biff5CellText = 255;
// The digits a workbook number keeps.
constexpr int MaxSignificantDigits = 15;
constexpr qsizetype SpillChunk = 1 << 20;

// Reads the rows of the spill file back in chunks.
class TSpillReader {
public:
    explicit TSpillReader(const QString& fileName) : FFile(fileName) {
        if (!FFile.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Can not read the temporary file \"") + fileName + QStringLiteral("\": ") +
                            FFile.errorString());
    }
    void Seek(qint64 offset) {
        FFile.seek(offset);
        FBuffer.clear();
        FPos = 0;
    }
    template <typename T>
    T Get() {
        T v;
        Take(&v, sizeof v);
        return v;
    }
    // Into a reused string: no allocation while it is not shared and large enough.
    void Text(QString& into, int length) {
        into.resize(length);
        Take(into.data(), qsizetype(length) * 2);
    }

private:
    void Take(void* to, qsizetype n) {
        char* p = static_cast<char*>(to);
        while (n > 0) {
            if (FPos >= FBuffer.size()) {
                FBuffer = FFile.read(SpillChunk);
                FPos = 0;
                if (FBuffer.isEmpty())
                    throw Exception(QStringLiteral("The temporary file \"") + FFile.fileName() +
                                    QStringLiteral("\" ends too early"));
            }
            const qsizetype k = std::min(n, FBuffer.size() - FPos);
            std::memcpy(p, FBuffer.constData() + FPos, size_t(k));
            FPos += k;
            p += k;
            n -= k;
        }
    }
    QFile FFile;
    QByteArray FBuffer;
    qsizetype FPos = 0;
};

char16_t Unit(QChar c) { return c.unicode(); }
char16_t Unit(char c) { return char16_t(uchar(c)); }
template <typename C>
bool IsAsciiDigit(C c) {
    return Unit(c) >= u'0' && Unit(c) <= u'9';
}
template <typename C>
bool Is(C c, char16_t unit) {
    return Unit(c) == unit;
}

// True when the text, written as a number cell, reads back as the same text:
// an optional minus, an integer part without leading zeros, an optional
// fraction after the user's decimal separator, and at most 15 significant
// digits. An exponent is taken only after a single nonzero digit ("1.5e-10",
// as numbers are printed), so codes like "12E3" stay texts. Grouped digits, a plus sign, "nan" and "inf" are texts.
QString AsString(const QString& text) { return text; }
QString AsString(QByteArrayView text) { return QString::fromLatin1(text); }

// The text is a QString or (ASCII) bytes.
template <typename Text>
bool ReadsBackAsNumber(const Text& text, char16_t separator, double& value) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && Is(text[i], u'-'))
        ++i;
    // Significant digits: all digits of the mantissa after its leading zeros;
    // the first 15 of them as an integer.
    int significant = 0;
    uint64_t digits = 0;
    auto take = [&](char16_t d) {
        if ((significant > 0 || d != u'0') && ++significant <= MaxSignificantDigits)
            digits = digits * 10 + uint64_t(d - u'0');
    };
    const qsizetype intStart = i;
    while (i < n && IsAsciiDigit(text[i]))
        take(Unit(text[i++]));
    const qsizetype intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && Is(text[intStart], u'0')))
        return false;
    qsizetype fracDigits = 0;
    qsizetype point = -1;
    if (i < n && Is(text[i], separator)) {
        point = i++;
        const qsizetype fracStart = i;
        while (i < n && IsAsciiDigit(text[i]))
            take(Unit(text[i++]));
        fracDigits = i - fracStart;
        if (fracDigits == 0)
            return false;
    }
    const bool exponent = i < n && (Is(text[i], u'e') || Is(text[i], u'E'));
    if (exponent) {
        if (intDigits != 1 || Is(text[intStart], u'0'))
            return false;
        ++i;
        if (i < n && (Is(text[i], u'-') || Is(text[i], u'+')))
            ++i;
        const qsizetype expStart = i;
        while (i < n && IsAsciiDigit(text[i]))
            ++i;
        if (i == expStart || i - expStart > 3)
            return false;
    }
    if (i != n || significant > MaxSignificantDigits)
        return false;
    const bool started = significant > 0;
    // The digits and the power of ten they are divided by are exact doubles:
    // their quotient is the correctly rounded value.
    static constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!exponent && fracDigits < qsizetype(std::size(Pow10))) {
        value = double(digits) / Pow10[fracDigits];
        if (intStart > 0)
            value = -value;
        return true;
    }
    // The text is ASCII of the shape above: parsed from a byte copy, correctly
    // rounded as the locale's parser does; anything it does not take plainly
    // (very long, out of range) goes to that parser.
    char bytes[128];
    bool ok = false;
    if (n < qsizetype(sizeof bytes)) {
        for (qsizetype k = 0; k < n; ++k)
            bytes[k] = k == point ? '.' : char(Unit(text[k]));
        const auto r = std::from_chars(bytes, bytes + n, value);
        ok = r.ec == std::errc() && r.ptr == bytes + n;
    }
    if (!ok) {
        QString invariant = AsString(text);
        if (point >= 0)
            invariant[point] = u'.';
        value = QLocale::c().toDouble(invariant, &ok);
    }
    // Out of range either way: too large becomes infinite, too small zero.
    if (!ok || !std::isfinite(value) || (value == 0 && started))
        return false;
    return true;
}
// A number of a source whose numbers are doubles with every digit: the
// shortest text with a fraction or an exponent that reads back as its double
// (a long integer stays a text, as it would be an id).
bool ReadsBackExactly(const QString& text, char16_t separator, double& value) {
    std::string bytes = text.toStdString();
    if (bytes.empty() || bytes.size() > 40)
        return false;
    if (separator != u'.') {
        if (separator > 0x7F || bytes.find('.') != std::string::npos)
            return false;
        if (const size_t at = bytes.find(char(separator)); at != std::string::npos)
            bytes[at] = '.';
    }
    if (bytes.find_first_of(".eE") == std::string::npos)
        return false;
    const auto r = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (r.ec != std::errc() || r.ptr != bytes.data() + bytes.size() || !std::isfinite(value))
        return false;
    for (const auto format : {std::chars_format::fixed, std::chars_format::scientific}) {
        char shortest[400];
        const auto w = std::to_chars(shortest, shortest + sizeof shortest, value, format);
        if (QLatin1StringView(shortest, w.ptr - shortest)
                .compare(QLatin1StringView(bytes.data(), qsizetype(bytes.size())), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Whether a value of a numeric column is ASCII; then begin and end enclose
// it trimmed as QString::trimmed would.
bool TrimAscii(QByteArrayView text, qsizetype& begin, qsizetype& end) {
    for (const char c : text)
        if (uchar(c) >= 0x80)
            return false;
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    begin = 0;
    end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return true;
}

// A new .xls workbook's records, read on the reader's threads: each becomes
// the cell records of its row (TBiffRowMaker). A record with a value that
// needs more (a long one, or a numeric column's value beyond ASCII) is left
// to WriteCell.
class TBiffRecordEncoder : public TUtf8RecordEncoder {
public:
    TBiffRecordEncoder(std::vector<bool> numeric, char16_t separator)
        : FNumeric(std::move(numeric)), FSeparator(separator) {}
    bool Encode(const QByteArrayView* values, qsizetype count, std::vector<char>& out) const override {
        thread_local TBiffRowMaker row;
        if (count != qsizetype(FNumeric.size()))
            return false;
        for (qsizetype i = 0; i < count; ++i) {
            const QByteArrayView v = values[i];
            if (v.size() > MaxCellText) {
                row.Clear();
                return false;
            }
            if (FNumeric[size_t(i)]) {
                qsizetype begin = 0, end = 0;
                if (!TrimAscii(v, begin, end)) {
                    row.Clear();
                    return false;
                }
                double number = 0;
                if (ReadsBackAsNumber(v.sliced(begin, end - begin), FSeparator, number)) {
                    row.Number(int(i), number);
                    continue;
                }
                if (begin == end)
                    continue;
            }
            row.TextUtf8(int(i), v);
        }
        row.End(out);
        return true;
    }

private:
    std::vector<bool> FNumeric;  // by column
    char16_t FSeparator;         // the decimal separator of numbers
};

}  // namespace

TDirectExcelWriter::TDirectExcelWriter() = default;

TDirectExcelWriter::~TDirectExcelWriter() = default;

void TDirectExcelWriter::CancelWork() {
    FBiff5Text.reset();
    FBiffRow.reset();
    FBiffSheets.clear();
    FBiffCells.reset();
    FWorkbook.reset();
    FSpill.reset();
    UnlockTarget();
}

void TDirectExcelWriter::OpenWorkbook() {
    if (QFileInfo(FExpandedFileName).suffix().compare(QLatin1String("xlsb"), Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("Excel binary (.xlsb) workbooks can not be written; save as .xlsx or .xls: ") +
                        FExpandedFileName);
    FWorkbook = std::make_unique<TXLSComponent5>();
    FSheetIndex = -1;
    // Numbers are read as the column types were found: in the user's form.
    FDecimalSeparator = TLocaleFormatSettings::Default().DecimalSeparator.unicode();
    FWorkbook->SetFilename(FExpandedFileName);
    FWorkbook->SetVersion(IsXlsxFileName(FExpandedFileName) ? xvExcel2007 : xvExcel97);
    FWorkbook->OnWarning = [this](int, const QString& text) { LogWorkbookWarning(FExpandedFileName, text); };
    FWorkbook->OnReplaceFile = [this](TFileReplacement& written) { BackupExistingFile(written); };
    FDirect = false;
    FSpill.reset();
    FSpillSheets.clear();
    FBiffRow.reset();
    FBiffSheets.clear();
    FBiffCells.reset();
    FNumericColumns.clear();
    FBiff5Text.reset();
    if (IsNewFile() && FWorkbook->Biff()) {
        // An .xls sheet holds at most 65,536 rows of 256 cells: its records are held until the save.
        FBiffCells = std::make_unique<TBiffDirectCells>();
        FDirect = true;
        return;
    }
    if (IsNewFile()) {
        // Beside the destination: the rows take about the room the workbook will.
        FSpill = std::make_unique<QTemporaryFile>(QFileInfo(FExpandedFileName).absolutePath() +
                                                  QStringLiteral("/.quorlane-rows-XXXXXX"));
        if (!FSpill->open())
            throw Exception(QStringLiteral("Can not create a temporary file for the rows of ") + FExpandedFileName +
                            QStringLiteral(": ") + FSpill->errorString());
        FSpillBuffer.clear();
        FSpillSize = 0;
        FDirect = true;
        return;
    }
    // The run names its source; a destination that can not be read is named here.
    try {
        FWorkbook->OnReadProgress = [](double done) {
            TWorkProgress::Report(QStringLiteral("Reading workbook"), done);
        };
        FWorkbook->Read();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not read the destination workbook \"") + FExpandedFileName +
                        QStringLiteral("\": ") + e.Message());
    }
    if (FWorkbook->Biff() && FWorkbook->Biff()->Version() == 5)
        FBiff5Text = std::make_unique<TBiffByteText>(FWorkbook->Biff()->CodePage);
}

bool TDirectExcelWriter::HasSheet(const QString& name) {
    RefreshSheetNames();
    return IndexOfSheet(name) >= 0 || !FWorkbook->CelllessSheetKind(name).isEmpty();
}

// The worksheets (and an .xlsx file's chart sheets), then the sheets an .xls
// file's root keeps whole.
QStringList TDirectExcelWriter::SheetNamesOfAnyKind() {
    RefreshSheetNames();
    QStringList names = FSheetNames;
    if (TBIFF5* biff = FWorkbook->Biff())
        for (int i = 0; i < biff->SheetCharts().Count(); ++i)
            names.append(biff->SheetCharts().GetItems(i).Name);
    return names;
}

QStringList TDirectExcelWriter::SheetHeaderRow(const QString& name) {
    TXLSWorksheet* ws = FWorkbook->CelllessSheetKind(name).isEmpty() ? FWorkbook->Find(name) : nullptr;
    if (!ws)
        return {};
    // The columns first: reading a cell moves the store's cursor.
    std::vector<int> columns;
    TXLSCellMMU& cells = ws->ModelSheet().Cells();
    if (cells.BeginIterate(0) && cells.CurrentRow() == 0)
        while (cells.NextInRow())
            columns.push_back(cells.CurrentCol());
    QStringList texts;
    for (const int col : columns) {
        while (texts.size() < col)
            texts.append(QString());
        texts.append(ws->GetAsString(col, 0));
    }
    return texts;
}

void TDirectExcelWriter::DeleteSheet(const QString& name) {
    RefreshSheetNames();
    const int i = IndexOfSheet(name);
    if (i < 0)
        return;
    FWorkbook->Delete(i, 1);
    RefreshSheetNames();
    FSheetIndex = IndexOfSheet(FSheetName);
}

// The rows of the format the workbook is written in: that of its contents
// when it was read.
int TDirectExcelWriter::SheetRowLimit() const {
    if (!FWorkbook)
        return TExcelWriter::SheetRowLimit();
    if (!FWorkbook->Biff())
        return 1048576;
    return FBiff5Text ? 16384 : 65536;
}

QString TDirectExcelWriter::Biff5Refusal(const QString& text) {
    if (text.size() > Biff5CellText)
        return QStringLiteral("has ") + QString::number(text.size()) + QStringLiteral(" characters, more than the ") +
               QString::number(Biff5CellText) + QStringLiteral(" an Excel 5.0/95 workbook cell holds");
    const qsizetype bad = FBiff5Text->FirstUnheld(text);
    if (bad < 0)
        return {};
    return QStringLiteral("holds ") + CharacterText(text, bad) +
           QStringLiteral(", which an Excel 5.0/95 workbook in code page ") + QString::number(FBiff5Text->CodePage()) +
           QStringLiteral(" can not hold");
}

void TDirectExcelWriter::CheckCellText(int columnIndex, const QString& text) {
    if (!FBiff5Text) {
        TExcelWriter::CheckCellText(columnIndex, text);
        return;
    }
    const QString refusal = Biff5Refusal(text);
    if (!refusal.isEmpty())
        throw Exception(ColumnValueText(columnIndex) + QLatin1Char(' ') + refusal + QLatin1Char('.'));
}

void TDirectExcelWriter::SaveWorkbook() {
    if (!FWorkbook)
        return;
    if (FDirect) {
        if (FBiffCells)
            WriteBiffDirect();
        else
            WriteDirect();
        FWorkbook.reset();
        FSpill.reset();
        return;
    }
    FWorkbook->OnSaveProgress = [](double done) { TWorkProgress::Report(QStringLiteral("Saving workbook"), done); };
    FWorkbook->Write();
    FWorkbook.reset();
}

void TDirectExcelWriter::RefreshSheetNames() {
    FSheetNames.clear();
    for (int i = 0; i < FWorkbook->GetCount(); ++i)
        FSheetNames.append(FWorkbook->GetItems(i).GetName());
}

int TDirectExcelWriter::IndexOfSheet(const QString& name) const {
    for (int i = 0; i < FSheetNames.size(); ++i)
        if (FSheetNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TDirectExcelWriter::FlushSpill() {
    if (FSpillBuffer.isEmpty())
        return;
    errno = 0;
    if (FSpill->write(FSpillBuffer) != FSpillBuffer.size())
        FailSpill();
    FSpillBuffer.clear();
}

// The rows are part of the workbook being written: a full disk names it, and
// no later row could be kept either.
void TDirectExcelWriter::FailSpill() {
    const QString reason = errno != 0 ? qt_error_string(errno) : FSpill->errorString();
    throw EWriteError(QStringLiteral("Can not write file \"") + FExpandedFileName + QStringLiteral("\": ") + reason +
                      QStringLiteral(" (keeping its rows in \"") + FSpill->fileName() + QStringLiteral("\")"));
}

// A sheet (re)started: its rows begin at the end of the spill file.
void TDirectExcelWriter::BeginSpillSheet(const QString& name) {
    FRowCells.clear();
    if (FBiffCells) {
        FBiffRow.reset();
        std::unique_ptr<TBiffSheetCells>& sheet = FBiffSheets[name.toLower()];
        if (sheet)
            FBiffCells->Strings.Unuse(sheet->Texts);
        sheet = std::make_unique<TBiffSheetCells>();
        FBiffRow.emplace(*sheet, FBiffCells->Strings);
        FSpillSheet = name.toLower();
        return;
    }
    TSpillSheet s;
    s.Offset = FSpillSize;
    FSpillSheets.insert(name.toLower(), s);
    FSpillSheet = name.toLower();
}

void TDirectExcelWriter::PutCell(int col, bool isNumber, double number, const QString& text) {
    if (FBiffRow) {
        if (isNumber)
            FBiffRow->Number(FCurrentRow, col, number);
        else
            FBiffRow->Text(FCurrentRow, col, text);
        return;
    }
    TSpillCell c;
    c.Col = col;
    c.IsNumber = isNumber;
    c.Number = number;
    c.Text = text;
    FRowCells.push_back(std::move(c));
}

// Row: number, cell count; cell: column, kind, then the number or the text's
// length and UTF-16 code units. Rows without cells are not kept.
void TDirectExcelWriter::SpillRow() {
    if (FBiffRow) {
        FBiffRow->EndRow();
        return;
    }
    if (FRowCells.empty())
        return;
    qsizetype size = 8;
    for (const TSpillCell& c : FRowCells)
        size += 5 + (c.IsNumber ? qsizetype(sizeof(double)) : 4 + c.Text.size() * 2);
    const qsizetype before = FSpillBuffer.size();
    FSpillBuffer.resize(before + size);
    char* p = FSpillBuffer.data() + before;
    auto put = [&p](const void* v, size_t n) {
        std::memcpy(p, v, n);
        p += n;
    };
    const int32_t row = FCurrentRow, count = int32_t(FRowCells.size());
    put(&row, 4);
    put(&count, 4);
    TSpillSheet& sheet = FSpillSheets[FSpillSheet];
    for (const TSpillCell& c : FRowCells) {
        const int32_t col = c.Col;
        const uint8_t isNumber = c.IsNumber ? 1 : 0;
        put(&col, 4);
        put(&isNumber, 1);
        if (c.IsNumber) {
            put(&c.Number, sizeof(double));
        } else {
            const int32_t length = int32_t(c.Text.size());
            put(&length, 4);
            put(c.Text.constData(), size_t(length) * 2);
        }
        sheet.FirstCol = std::min(sheet.FirstCol, c.Col);
        sheet.LastCol = std::max(sheet.LastCol, c.Col);
    }
    sheet.FirstRow = std::min(sheet.FirstRow, FCurrentRow);
    sheet.LastRow = std::max(sheet.LastRow, FCurrentRow);
    ++sheet.Rows;
    FSpillSize += size;
    FRowCells.clear();
    if (FSpillBuffer.size() >= SpillChunk)
        FlushSpill();
}

void TDirectExcelWriter::EndRow() {
    if (FDirect)
        SpillRow();
}

// The sheets that got rows take them from the spill file, one row at a
// time, while their parts are written.
void TDirectExcelWriter::WriteDirect() {
    FlushSpill();
    errno = 0;
    if (!FSpill->flush())
        FailSpill();
    TXc12Manager& model = FWorkbook->Manager();
    qint64 totalRows = 0;
    auto spillOf = [this](int index) -> const TSpillSheet* {
        if (index < 0 || index >= FWorkbook->GetCount())
            return nullptr;
        const auto it = FSpillSheets.constFind(FWorkbook->GetItems(index).GetName().toLower());
        return it == FSpillSheets.cend() ? nullptr : &*it;
    };
    for (int i = 0; i < FWorkbook->GetCount(); ++i)
        if (const TSpillSheet* s = spillOf(i)) {
            totalRows += s->Rows;
            if (s->Rows > 0)
                model.Worksheets().GetItems(i)->SetDimension(
                    MakeCellArea(s->FirstCol, s->FirstRow, s->LastCol, s->LastRow));
        }
    TSpillReader reader(FSpill->fileName());
    struct {
        int Sheet = -1;
        int Remaining = 0;
        bool InRow = false;
        int Cells = 0;  // of the row, not yet handed over
        QString Text;   // reused: the event cell lets go of it before each text
        qint64 Done = 0;
    } st;
    model.OnDirectWriteSheet = [&spillOf](int index) { return spillOf(index) != nullptr; };
    // Cells are read from the spill as they are asked for.
    FWorkbook->SetOnWriteCell([&](TXLSEventCell& e) {
        if (st.Sheet != e.SheetIndex) {
            const TSpillSheet* s = spillOf(e.SheetIndex);
            st.Sheet = e.SheetIndex;
            st.Remaining = s ? s->Rows : 0;
            st.InRow = false;
            if (s)
                reader.Seek(s->Offset);
        }
        if (!st.InRow) {
            if (st.Remaining == 0) {
                e.Stopped = true;
                return;
            }
            --st.Remaining;
            e.Row = reader.Get<int32_t>();
            st.Cells = reader.Get<int32_t>();
            st.InRow = true;
            if ((++st.Done & 1023) == 0 && totalRows > 0)
                TWorkProgress::Report(QStringLiteral("Saving workbook"), double(st.Done) / double(totalRows));
        }
        if (st.Cells == 0) {
            // The row is done.
            e.Col = e.LastCol;
            st.InRow = false;
            return;
        }
        --st.Cells;
        e.Col = reader.Get<int32_t>();
        // A cell in the last column ends its row by itself.
        if (e.Col >= e.LastCol)
            st.InRow = false;
        if (reader.Get<uint8_t>() != 0) {
            e.SetFloat(reader.Get<double>());
        } else {
            e.SetString(QString());
            reader.Text(st.Text, reader.Get<int32_t>());
            e.SetString(st.Text);
        }
    });
    TXLSEventCell& e = model.EventCell();
    e.FirstRow = 0;
    e.LastRow = 1048575;
    e.FirstCol = 0;
    e.LastCol = 16383;
    // The handlers refer to this frame: they go with it, also on failure.
    struct TUnbind {
        TXLSComponent5& Book;
        ~TUnbind() {
            Book.SetDirectWrite(false);
            Book.SetOnWriteCell(nullptr);
            Book.Manager().OnDirectWriteSheet = nullptr;
        }
    } unbind{*FWorkbook};
    FWorkbook->SetDirectWrite(true);
    TWorkProgress::Report(QStringLiteral("Saving workbook"), 0);
    FWorkbook->Write();
    TWorkProgress::Report(QStringLiteral("Saving workbook"), 1);
}

// The records of each sheet go to the workbook writer, which writes them in
// place of the sheet's (empty) stored cells.
void TDirectExcelWriter::WriteBiffDirect() {
    FBiffRow.reset();
    for (int i = 0; i < FWorkbook->GetCount(); ++i) {
        const auto it = FBiffSheets.find(FWorkbook->GetItems(i).GetName().toLower());
        FBiffCells->Sheets.push_back(it == FBiffSheets.end() ? nullptr : std::move(it->second));
    }
    FBiffSheets.clear();
    FWorkbook->Biff()->SetDirectCells(std::move(FBiffCells));
    // The rows are written with the workbook: its progress is the save's.
    FWorkbook->OnSaveProgress = [](double done) { TWorkProgress::Report(QStringLiteral("Saving workbook"), done); };
    FWorkbook->Write();
}

void TDirectExcelWriter::DeleteAllSheets() {
    FSpillSheets.clear();
    FBiffRow.reset();
    FBiffSheets.clear();
    for (int i = FWorkbook->GetCount() - 1; i >= 0; --i)
        FWorkbook->Delete(i, 1);
    FSheetNames.clear();
}

void TDirectExcelWriter::DeleteSheetIfExists() {
    RefreshSheetNames();
    const int i = IndexOfSheet(FSheetName);
    if (i >= 0) {
        FWorkbook->Delete(i, 1);
        RefreshSheetNames();
    }
}

// An existing sheet is written anew in its place, so that the references of
// formulas, defined names and print areas to it stay on it.
void TDirectExcelWriter::ReplaceSheet() {
    RefreshSheetNames();
    const int i = IndexOfSheet(FSheetName);
    if (i >= 0)
        FWorkbook->Replace(i, FSheetName);
    else if (FWorkbook->ReplaceKeptSheet(FSheetName) < 0) {
        AddSheet();
        return;
    }
    RefreshSheetNames();
    FCurrentRow = 0;
    if (FDirect)
        BeginSpillSheet(FSheetName);
}

// A continuation sheet follows the sheet it continues; the first sheet of a run
// takes the place of the last one, which moves behind it. A place inside a
// range of sheets that formulas use (First:Last) would add the new sheet's
// cells to theirs: the sheet goes after the last one instead.
void TDirectExcelWriter::AddSheet() {
    RefreshSheetNames();
    const int count = FWorkbook->GetCount();
    int index = FSheetIndex >= 0 ? std::min(FSheetIndex + 1, count) : std::max(0, count - 1);
    if (index < count && !IsNewFile()) {
        const QString range = FWorkbook->SheetRangeAround(index);
        if (!range.isEmpty()) {
            LogWorkbookWarning(FExpandedFileName,
                               QStringLiteral("The sheet \"%1\" is added after the last sheet: in front of \"%2\" it "
                                              "would fall inside the range of sheets %3 that formulas use")
                                   .arg(FSheetName, FSheetNames.value(index), range));
            index = count;
        }
    }
    FWorkbook->Insert(index, 1);
    FWorkbook->GetItems(index).SetName(FSheetName);
    RefreshSheetNames();
    FCurrentRow = 0;
    if (FDirect)
        BeginSpillSheet(FSheetName);
}

void TDirectExcelWriter::ContinueSheet() {
    RefreshSheetNames();
    const QString kind = FWorkbook->CelllessSheetKind(FSheetName);
    if (!kind.isEmpty())
        throw Exception(QStringLiteral("The sheet \"%1\" is a %2 and can hold no cells").arg(FSheetName, kind));
    // Counted from the cells themselves, below the last one that holds a
    // value: a stale stored area must not let new rows overwrite old ones,
    // and rows that hold only formatting (borders, a height) are written
    // into, keeping it. New rows start below the merged areas too, in which
    // their cells would be hidden.
    if (TXLSWorksheet* ws = FWorkbook->Find(FSheetName)) {
        FCurrentRow = ws->LastValueRow() + 1;
        const TXc12MergedCells& merged = ws->ModelSheet().MergedCells();
        for (int i = 0; i < merged.Count(); ++i)
            FCurrentRow = std::max(FCurrentRow, merged.GetItems(i)->Row2() + 1);
        FSheetIndex = IndexOfSheet(FSheetName);
        if (FCurrentRow > 0)
            MatchSheetHeader(SheetHeaderRow(FSheetName));
    } else
        AddSheet();
}

void TDirectExcelWriter::SelectSheet() {
    FSheetIndex = IndexOfSheet(FSheetName);
    if (FSheetIndex < 0)
        throw Exception(QStringLiteral("No sheet \"") + FSheetName + QStringLiteral("\" in ") + FExpandedFileName);
    if (FCurrentRow == 0) {
        // A name longer than a cell holds fails the item: the header is no record.
        for (int i = 0; i < FColumnNames.size(); ++i)
            if (FColumnNames[i].size() > MaxCellText)
                throw Exception(QStringLiteral("The name of ") +
                                ColumnText(i, FColumnNames[i].left(40) + QStringLiteral("...")) +
                                QStringLiteral(" has %1 characters, more than the %2 a workbook cell holds.")
                                    .arg(FColumnNames[i].size())
                                    .arg(MaxCellText));
        if (FDirect) {
            FSpillSheet = FSheetName.toLower();
            for (int i = 0; i < FColumnNames.size(); ++i)
                PutCell(i, false, 0, FColumnNames[i]);
            SpillRow();
        } else {
            TXLSWorksheet& ws = FWorkbook->GetItems(FSheetIndex);
            for (int i = 0; i < FColumnNames.size(); ++i) {
                const QString refusal = FBiff5Text ? Biff5Refusal(FColumnNames[i]) : QString();
                if (!refusal.isEmpty())
                    throw Exception(QStringLiteral("The name of column ") + QString::number(i) + QStringLiteral(" [") +
                                    FColumnNames[i] + QStringLiteral("] ") + refusal + QLatin1Char('.'));
                ws.SetAsString(i, 0, FColumnNames[i]);
            }
        }
        FCurrentRow = 1;
    }
}

// Numbers go into numeric columns as numbers when the cell reads back as the
// same text (with the user's decimal separator), or, from a source whose
// numbers are doubles, as the same double; any other value is kept as a
// text cell (leading zeros, long ids, "nan", a point under a decimal comma);
// an empty value leaves the cell empty.
void TDirectExcelWriter::WriteCell(int columnIndex, const QString& text) {
    const int col = SheetColumn(columnIndex);
    if (FTypedColumns && IsNumericFieldType(SourceFieldType(columnIndex))) {
        const QString trimmed = text.trimmed();
        double v = 0;
        if (ReadsBackAsNumber(trimmed, FDecimalSeparator, v) ||
            (FExactNumbers && ReadsBackExactly(trimmed, FDecimalSeparator, v))) {
            if (FDirect)
                PutCell(col, true, v, QString());
            else
                FWorkbook->GetItems(FSheetIndex).SetAsFloat(col, FCurrentRow, v);
            return;
        }
        if (trimmed.isEmpty())
            return;
    }
    if (FDirect)
        PutCell(col, false, 0, text.left(MaxCellText));
    else
        FWorkbook->GetItems(FSheetIndex).SetAsString(col, FCurrentRow, text.left(MaxCellText));
}

// As WriteCell takes the decoded text. A numeric column's ASCII value is
// trimmed and read here; any other byte there leaves it to WriteCell.
void TDirectExcelWriter::WriteCellUtf8(int columnIndex, QByteArrayView text) {
    if (size_t(columnIndex) >= FNumericColumns.size())
        for (int i = int(FNumericColumns.size()); i <= columnIndex; ++i)
            FNumericColumns.push_back(FTypedColumns && IsNumericFieldType(SourceFieldType(i)));
    if (FNumericColumns[size_t(columnIndex)]) {
        qsizetype begin = 0, end = 0;
        if (!TrimAscii(text, begin, end)) {
            WriteCell(columnIndex, QString::fromUtf8(text));
            return;
        }
        double v = 0;
        if (ReadsBackAsNumber(text.sliced(begin, end - begin), FDecimalSeparator, v)) {
            FBiffRow->Number(FCurrentRow, columnIndex, v);
            return;
        }
        if (begin == end)
            return;
    }
    FBiffRow->TextUtf8(FCurrentRow, columnIndex, text);
}

std::shared_ptr<const TUtf8RecordEncoder> TDirectExcelWriter::Utf8RecordEncoder(int columnCount) const {
    if (!FBiffRow || columnCount <= 0)
        return nullptr;
    std::vector<bool> numeric(size_t(columnCount), false);
    for (int i = 0; i < columnCount; ++i)
        numeric[size_t(i)] = FTypedColumns && IsNumericFieldType(SourceFieldType(i));
    return std::make_shared<TBiffRecordEncoder>(std::move(numeric), FDecimalSeparator);
}

// The records TBiffRecordEncoder made, one row each.
void TDirectExcelWriter::WriteEncodedRecords(const char* data, qsizetype size) {
    const char* p = data;
    const char* const end = data + size;
    while (p < end) {
        BeginRecordRow();
        p = FBiffRow->MadeRow(FCurrentRow, p);
        EndRecordRow();
    }
}
