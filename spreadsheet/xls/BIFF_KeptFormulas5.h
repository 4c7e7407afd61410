#pragma once
// Records kept whole from the file (a chart's series links, the cells of a
// macro sheet) whose formula tokens hold sheet and name references: the
// reader puts them in the model's form, sheet insertions shift them and the
// writer makes them the written file's.
#include <QByteArray>

#include <cstdint>
#include <functional>

// Where the 16-bit count of a record's formula tokens lies (the tokens follow
// it, then the data they use); -1 for a record that holds no formula.
int KeptFormulaCountAt(uint16_t id);

// Runs change over the formula tokens of a kept record and the bytes after
// them, and puts both, and the tokens' count, back into the body.
// False, with the body as it was, for a record without formula tokens;
// exceptions of change reach the caller and leave the body as it was.
bool ChangeKeptFormula(uint16_t id, QByteArray& body,
                       const std::function<void(QByteArray& tokens, QByteArray& rest)>& change);

class TBaseRecordStorage;
// Moves the sheet references of the kept records' formulas when delta sheets
// are inserted at index (delta < 0: deleted), as TXLSFormulaHandler::AdjustHeld
// does; kept references to ranges of sheets and names stay, a record whose
// formula does not walk is left as it is.
void ShiftKeptSheetRefs(TBaseRecordStorage& records, int index, int delta);

// The tokens of a formula whose reference has no place: the #REF! error.
QByteArray RefErrorTokens();
