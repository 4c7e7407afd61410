#pragma once
// Built-in defined names of BIFF8: the one-character codes that stand for them.
#include "spreadsheet/model/Xc12DataWorkbook.h"

// The model's built-in kind of a code, bnNone for codes it has no kind for.
int BuiltInNameKind(int code);
// The name under which a code without a model kind is kept ("_xlnm.Auto_Open").
QString BuiltInNameText(int code);
// The code a defined name is written with, -1 for an ordinary name.
int BuiltInNameCode(const TXc12DefinedName& name);
