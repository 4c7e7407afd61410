#pragma once
// The data validations and conditional formats of an .xls sheet between their
// BIFF8 records (DV; CONDFMT with its CF rules) and the workbook model. When a
// workbook is read, the records that the model can hold become model items and
// leave the record lists; the others stay as read. For each write the model's
// items become records again, after the ones kept.
#include <QByteArray>
#include <QString>

#include <functional>

class TConditionalFormats;
class TDataValidations;
class TXc12DataStyleSheet;
class TXc12DataWorksheet;

struct TXLSBiffFormulas {
    // The text of record tokens (sheet references in the model's form) of a
    // formula standing at the cell; raises when they have none.
    std::function<QString(const QByteArray& tokens, int col, int row)> Text;
    // The tokens of a formula text at the cell; raises naming the fault.
    std::function<QByteArray(const QString& text, int col, int row)> Tokens;
};

// Moves the DV records that the model can hold into the sheet's validations.
void TakeBiffValidations(TDataValidations& records, TXc12DataWorksheet& ws, const TXLSBiffFormulas& formulas);
// Moves the CONDFMT groups whose rules the model can hold (cell value and
// formula rules; font, colour and fill formats) into the sheet's conditional
// formats, each format a new differential format of the style sheet.
void TakeBiffConditionalFormats(TConditionalFormats& records, TXc12DataWorksheet& ws, TXc12DataStyleSheet& styles,
                                const TXLSBiffFormulas& formulas);

// The DV records of the sheet's validations for the next write; raises,
// naming the sheet and the area, for one an .xls workbook can not hold.
void BuildBiffValidations(TDataValidations& records, TXc12DataWorksheet& ws, const TXLSBiffFormulas& formulas);
// The CONDFMT and CF records of the sheet's conditional formats (three rules
// at most in one CONDFMT); raises for a rule an .xls workbook can not hold.
void BuildBiffConditionalFormats(TConditionalFormats& records, TXc12DataWorksheet& ws, TXc12DataStyleSheet& styles,
                                 const TXLSBiffFormulas& formulas);
