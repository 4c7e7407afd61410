#pragma once
// Formula tokens of a workbook: the sheet references they hold, shifted when
// sheets are inserted or deleted, and the references to other workbooks (or
// ranges of sheets) that an .xls file gives them, kept to be written back.
//
// Held tokens are 0xFF and BIFF8 tokens, or 0xFE, the 16-bit size of the
// extra data, the tokens and the extra data. The reference index of a 3-D
// token holds the model sheet index, or KeptRefBase + n for entry n of the
// kept references.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// A SUPBOOK of another workbook or of add-in functions, with the EXTERNNAME,
// XCT and CRN records that follow it in the file.
// Link is the model's external link it stands for (-1 for none), with the
// file and sheet names that link had when the records were read or built; a
// link changed since (or records not built yet: SupBook empty) gets new records.
struct TXLSExternBook {
    QByteArray SupBook;
    std::vector<std::pair<uint16_t, QByteArray>> Records;
    int Link = -1;
    QString LinkPath;
    QStringList LinkSheets;
};

// A reference kept as read: Book -1 is this workbook (First and Last are
// model sheet indexes, or 0xFFFE / 0xFFFF as the file had them), else the
// kept book's position.
struct TXLSExternSheet {
    int Book = -1;
    int First = 0;
    int Last = 0;
};

class TXLSFormulaHandler {
public:
    static constexpr int KeptRefBase = 0x8000;
    static constexpr int DeletedSheet = 0xFFFF;

    void Clear();

    // The rule for one sheet reference when Delta sheets are inserted at
    // Index (Delta > 0) or -Delta sheets deleted there: -1 for a deleted sheet.
    static int ShiftSheet(int sheet, int index, int delta);
    // Shifts the sheet references of held tokens by that rule; a reference to
    // a deleted sheet becomes its #REF! form. False when the tokens do not walk.
    static bool AdjustHeld(QByteArray& held, int index, int delta);
    // The same over the kept references of this workbook (ranges of sheets).
    void AdjustSheetRefs(int index, int delta);

    std::vector<TXLSExternBook> Books;
    std::vector<TXLSExternSheet> Sheets;
};
