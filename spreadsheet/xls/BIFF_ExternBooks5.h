#pragma once
// Other workbooks of an .xls file as the model's external links: the SUPBOOK
// of a workbook with the EXTERNNAME, XCT and CRN records after it, read into
// a link and built from one.
#include "spreadsheet/model/Xc12DataXLinks.h"
#include "spreadsheet/xls/XLSFormulaHandler5.h"

#include <QString>

// The file name a SUPBOOK's encoded path stands for: "C:\dir\book.xls" becomes
// "file:///C:/dir/book.xls", a path from the drive's root "file:///dir/book.xls",
// a network path "file://server/share/book.xls", an up-level "../book.xls";
// a path without the encoding mark is returned as it stands.
QString SupBookPathText(const QString& encoded);
// The encoded path of a file name, the reverse of SupBookPathText. Raises for
// a path the encoding can not hold.
QString SupBookEncodedPath(const QString& path);

// The link a kept SUPBOOK stands for: the file name, its sheet names, the
// names the file gave from it and the values it cached of its cells. False
// for a SUPBOOK that is not another workbook (add-in functions, DDE and OLE
// links). Raises naming the record for a record that does not decode.
bool ExternBookToLink(const TXLSExternBook& book, TXc12ExternalLink& link);

// The SUPBOOK, EXTERNNAME, XCT and CRN records of a link to another workbook.
// Raises naming what the records can not hold (a DDE or OLE link, a path or
// sheet name too long, cached cells outside the .xls grid).
TXLSExternBook ExternBookFromLink(const TXc12ExternalLink& link);

// The name of EXTERNNAME record index (from 1) of a kept SUPBOOK; empty when
// there is none. Raises for a record that does not decode.
QString ExternNameText(const TXLSExternBook& book, int index);
