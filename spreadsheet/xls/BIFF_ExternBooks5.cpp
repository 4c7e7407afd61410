/*
 * Turns the records of a linked workbook into the model's external link and builds the same
 * records from such a link. The two directions mirror each other: the path goes through
 * SupBookPathText or SupBookEncodedPath, cached values through ReadCachedValue or PutCachedValue,
 * and name definitions through ExternNameDefinition or ExternNameTokens. Cached cells hang on
 * record order, because an XCT record gives the sheet and the number of CRN records that follow
 * it, and a CRN record does not name its sheet. Input that can not be represented raises an
 * Exception, except a name definition that does not decode, which is read as empty text.
 */
#include "spreadsheet/xls/BIFF_ExternBooks5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "spreadsheet/xls/XLSFormulaCompiler5.h"

#include <QStringList>

#include <cmath>
#include <map>

namespace {

// Longest body of one record. No continuation is written here, so a SUPBOOK above it raises, while
// cached values are spread over several CRN records.
constexpr int MaxRecordBody = 8224;
// MaxPath is measured on the encoded path, its marks included, not on the file name as given.
constexpr int MaxPath = 255, MaxSheetName = 31, MaxCachedText = 255;

// Parts of a path split on both kinds of separator, empty parts dropped.
QStringList PathParts(const QString& path) {
    // Leading separators vanish here too, so a caller must have noted a root or a network path
    // before it splits.
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The ASCII test is needed because isLetter accepts letters of every script.
bool IsDriveLetter(QChar ch) { return ch.unicode() < 128 && ch.isLetter(); }

}  // namespace

QString SupBookPathText(const QString& encoded) {
    if (encoded.isEmpty() || encoded.at(0) != QChar(1))
        return encoded;
    QString prefix, rest;
    qsizetype i = 1;
    while (i < encoded.size()) {
        const ushort ch = encoded.at(i).unicode();
        // A mark 1 that ends the text has no volume after it and falls through to the last branch,
        // which keeps it as an ordinary character.
        if (ch == 1 && i + 1 < encoded.size()) {
            const QChar volume = encoded.at(i + 1);
            prefix = volume == u'@' ? QStringLiteral("file://") : QStringLiteral("file:///%1:/").arg(volume);
            i += 2;
        } else if (ch == 2) {
            prefix = QStringLiteral("file:///");
            ++i;
        } else if (ch == 3) {
            rest += u'/';
            ++i;
        } else if (ch == 4) {
            rest += QStringLiteral("../");
            ++i;
        } else if (ch == 5 && i + 1 < encoded.size()) {
            // A whole address of the given length.
            const int n = encoded.at(i + 1).unicode();
            // Whatever was gathered before the address is dropped. A length beyond the end of the
            // text yields just the characters that are there.
            return encoded.mid(i + 2, n);
        } else if (ch >= 6 && ch <= 8) {
            // Excel's start-up and library folders: only the name below them is known.
            ++i;
        } else {
            rest += encoded.at(i);
            ++i;
        }
    }
    return prefix + rest;
}

QString SupBookEncodedPath(const QString& path) {
    if (path.isEmpty())
        throw Exception(QStringLiteral("the link has no file name"));
    QString rest = path;
    QString out(QChar(1));
    const auto scheme = rest.indexOf(QLatin1String("://"));
    if (rest.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        rest = rest.mid(7);
        if (rest.startsWith(u'/')) {
            rest = rest.mid(1);
            if (rest.size() >= 2 && IsDriveLetter(rest.at(0)) && rest.at(1) == u':') {
                out += QChar(1);
                out += rest.at(0);
                rest = rest.mid(2);
            } else {
                out += QChar(2);
            }
        } else {
            // Just two slashes after "file:" mean that a server name follows, which the volume "@"
            // marks.
            out += QChar(1);
            out += QChar(u'@');
        }
    } else if (scheme > 1) {
        if (path.size() > MaxPath - 3)
            throw Exception(QStringLiteral("its address is longer than %1 characters").arg(MaxPath - 3));
        out += QChar(5);
        out += QChar(ushort(path.size()));
        return out + path;
    } else if (rest.size() >= 2 && IsDriveLetter(rest.at(0)) && rest.at(1) == u':') {
        out += QChar(1);
        out += rest.at(0);
        rest = rest.mid(2);
    } else if (rest.startsWith(QLatin1String("\\\\")) || rest.startsWith(QLatin1String("//"))) {
        out += QChar(1);
        out += QChar(u'@');
    } else if (rest.startsWith(u'/') || rest.startsWith(u'\\')) {
        out += QChar(2);
    }
    const QStringList parts = PathParts(rest);
    if (parts.isEmpty())
        throw Exception(QStringLiteral("its file name \"%1\" names no file").arg(path));
    // True while the last thing written was a name, so mark 3 goes just between two names. Mark 4
    // brings its own slash when decoded: "../dir/book.xls" becomes 1, 4, "dir", 3, "book.xls".
    bool separate = false;
    for (const QString& part : parts) {
        if (part == QLatin1String(".")) {
            continue;
        }
        if (part == QLatin1String("..")) {
            out += QChar(4);
            separate = false;
            continue;
        }
        if (separate)
            out += QChar(3);
        out += part;
        separate = true;
    }
    // Checked at the end because the marks count towards the limit as well.
    if (out.size() > MaxPath)
        throw Exception(QStringLiteral("its file name \"%1\" is longer than an .xls link holds (%2 characters)")
                            .arg(path)
                            .arg(MaxPath));
    return out;
}

namespace {

// One cached value of a CRN record.
TXc12XCellValue ReadCachedValue(TBiffCursor& c) {
    // The values of a CRN record lie back to back, so each case has to consume its value to the
    // last byte. Apart from strings that is eight bytes after the type, with padding skipped where
    // the value is shorter.
    TXc12XCellValue v;
    v.HasValue = true;
    const uint8_t type = c.U8();
    switch (type) {
    case cvEmpty:
        c.Skip(8);
        v.Kind = 0;
        // The cell still enters the link, as a cell without a value, because the caller stores
        // whatever is returned here.
        v.HasValue = false;
        break;
    case cvNumber:
        v.Kind = 3;
        v.Number = c.F64();
        // The eight bytes come straight from the file and can spell an infinity or a NaN.
        if (!std::isfinite(v.Number))
            throw Exception(QStringLiteral("CRN record: a cached number is not finite"));
        break;
    case cvString:
        v.Kind = 4;
        v.String = c.Biff8String16();
        break;
    case cvBoolean:
        v.Kind = 1;
        v.Boolean = c.U8() != 0;
        c.Skip(7);
        break;
    case cvError:
        v.Kind = 2;
        v.Error = uint8_t(ErrorCodeToCellError(c.U8()));
        c.Skip(7);
        break;
    default: throw Exception(QStringLiteral("CRN record: unknown value type %1").arg(type));
    }
    return v;
}

// The text of an external name's definition, its sheet references naming the
// linked workbook's sheets; empty when it does not decode.
QString ExternNameDefinition(const QByteArray& tokens, const QStringList& sheets) {
    // The sheet numbers in these tokens count the linked workbook's own sheets from 0, so the
    // callback indexes the list directly.
    TXLSFormulaContext cx;
    cx.SheetName = [&sheets](int ixti) {
        if (ixti < 0 || ixti >= sheets.size())
            throw Exception(QStringLiteral("sheet %1 of the linked workbook does not exist").arg(ixti));
        return sheets.at(ixti);
    };
    try {
        return QLatin1Char('=') + DecodeFormula(tokens, QByteArray(), cx);
    } catch (const Exception&) {
        // The name itself survives with an empty definition; ExternNameTokens writes such a name
        // back as #REF!.
        return QString();
    }
}

// Records that an XCT record announced and that are not there.
Exception CrnMissing(int left) {
    return Exception(
        QStringLiteral("CRN record missing: %1 CRN records that an XCT record announced are not there").arg(left));
}

}  // namespace

// Everything is gathered in a local link that is moved to the caller's at the very end, so a
// return of false or an exception leaves the caller's link as it was.
bool ExternBookToLink(const TXLSExternBook& book, TXc12ExternalLink& link) {
    TBiffCursor c(book.SupBook, ridSUPBOOK);
    const int sheetCount = c.U16();
    // Tested before the path is read, because a body of four bytes has just a marker after the
    // count and no string.
    if (book.SupBook.size() == 4)
        return false;  // this workbook or add-in functions
    const QString encoded = c.Biff8String16();
    // Character 3 also separates the folders of an ordinary encoded path, so it points to a server
    // and topic just when the leading mark 1 is absent.
    if (encoded.isEmpty() || (encoded.at(0) != QChar(1) && encoded.contains(QChar(3))))
        return false;  // a DDE or OLE link: server and topic
    TXc12ExternalLink out;
    out.ExternalBook = true;
    out.Path = SupBookPathText(encoded);
    for (int i = 0; i < sheetCount; ++i)
        out.SheetNames << c.Biff8String16();

    // The ordered maps sort sheets, rows and columns whatever the order of the records, and a cell
    // cached twice keeps its later value.
    std::map<int, std::map<int, std::map<int, TXc12XCellValue>>> cached;  // sheet, row, column
    // crnLeft is the number of CRN records still owed to the last XCT record, and xctSheet is the
    // sheet they belong to.
    int crnLeft = 0, xctSheet = -1;
    for (const auto& [id, body] : book.Records) {
        if (id == ridXCT) {
            if (crnLeft > 0)
                throw CrnMissing(crnLeft);
            TBiffCursor x(body, id);
            // The count may be stored negative: 0xFFFE reads as -2 and announces two records.
            crnLeft = std::abs(int(int16_t(x.U16())));
            xctSheet = x.U16();
            if (xctSheet >= out.SheetNames.size())
                throw Exception(QStringLiteral("XCT record: sheet %1 of the linked workbook, which has %2")
                                    .arg(xctSheet + 1)
                                    .arg(out.SheetNames.size()));
            // An empty sheet still has its data element.
            cached[xctSheet];
        } else if (id == ridCRN) {
            if (crnLeft <= 0)
                throw Exception(QStringLiteral("CRN record without its XCT record"));
            --crnLeft;
            TBiffCursor r(body, id);
            // The last column comes before the first in the record. The declarators are
            // initialised from left to right, so the reads follow the order of the bytes.
            const int colLast = r.U8(), colFirst = r.U8(), row = r.U16();
            if (colLast < colFirst)
                throw Exception(QStringLiteral("CRN record: last column %1 before the first %2")
                                    .arg(colLast + 1)
                                    .arg(colFirst + 1));
            auto& cells = cached[xctSheet][row];
            // A value is present for each column of the range, both ends included: first 2 and
            // last 4 mean three values.
            for (int col = colFirst; col <= colLast; ++col)
                cells[col] = ReadCachedValue(r);
        } else if (id == ridEXTERNNAME || id == ridEXTERNNAME3) {
            TBiffCursor n(body, id);
            const uint16_t options = n.U16();
            if (options & 0x0018)
                continue;  // a DDE or OLE item
            const int ixals = n.U16();
            n.U16();
            const int length = n.U8();
            TXc12XDefinedName name;
            n.ReadFlaggedStr(length, name.Name);
            // The file counts sheets from 1, so 1 becomes SheetId 0. Zero and numbers beyond the
            // sheet list become -1, a name of the whole workbook.
            name.SheetId = ixals > 0 && ixals <= out.SheetNames.size() ? ixals - 1 : -1;
            // The definition is optional, and a stated length beyond the end of the record is cut
            // to the bytes that are left.
            if (n.Left() >= 2) {
                const int cce = n.U16();
                name.RefersTo = ExternNameDefinition(n.Bytes(std::min(cce, n.Left())), out.SheetNames);
            }
            out.DefinedNames.push_back(std::move(name));
        }
    }
    // The check at the next XCT record can not catch a shortage after the last one.
    if (crnLeft > 0)
        throw CrnMissing(crnLeft);
    for (const auto& [sheet, rows] : cached) {
        TXc12XSheetData data;
        data.SheetId = sheet;
        for (const auto& [row, cols] : rows) {
            TXc12XRow r;
            r.Row = row;
            for (const auto& [col, value] : cols) {
                TXc12XCell cell;
                // Assigns just the value part of the cell; the column is set separately.
                static_cast<TXc12XCellValue&>(cell) = value;
                cell.Col = col;
                r.Cells.push_back(std::move(cell));
            }
            data.Rows.push_back(std::move(r));
        }
        out.SheetData.push_back(std::move(data));
    }
    link = std::move(out);
    return true;
}

namespace {

// Writes what ReadCachedValue reads: the type byte, then eight bytes, or the text for a string.
// Kinds other than 1 to 4 are written as empty cells, and where serves just the error message.
void PutCachedValue(QByteArray& b, const TXc12XCellValue& v, const QString& where) {
    switch (v.Kind) {
    case 1:
        Put8(b, cvBoolean);
        Put8(b, v.Boolean ? 1 : 0);
        b.append(7, '\0');
        break;
    case 2:
        Put8(b, cvError);
        Put8(b, CellErrorToErrorCode(TXc12CellError(v.Error)));
        b.append(7, '\0');
        break;
    case 3:
        Put8(b, cvNumber);
        PutF64(b, v.Number);
        break;
    case 4:
        // The limit also keeps a single value far below MaxRecordBody, so the caller can always
        // fit one into a fresh CRN record.
        if (v.String.size() > MaxCachedText)
            throw Exception(
                QStringLiteral("the cached text of %1 is longer than %2 characters").arg(where).arg(MaxCachedText));
        Put8(b, cvString);
        PutString16(b, v.String);
        break;
    default: Put8(b, cvEmpty); b.append(8, '\0');
    }
}

// The tokens of an external name's definition: a reference to a cell or an
// area of one of the linked workbook's sheets, or #REF!.
QByteArray ExternNameTokens(const TXc12XDefinedName& name, const QStringList& sheets) {
    QString text = name.RefersTo.trimmed();
    if (text.startsWith(u'='))
        text = text.mid(1);
    QByteArray tokens, extra;
    // The error token with the code of #REF! stands for a missing definition, so the name is still
    // written.
    if (text.isEmpty() || text == QLatin1String("#REF!")) {
        Put8(tokens, 0x1C);
        Put8(tokens, 0x17);
        return tokens;
    }
    TXLSFormulaContext cx;
    // The reverse of the callback in ExternNameDefinition: a sheet name, compared without regard
    // to case, gives its index from 0, or -1 when the workbook has no such sheet.
    cx.SheetIndex = [&sheets](const QString& sheet) {
        for (int i = 0; i < sheets.size(); ++i)
            if (sheets.at(i).compare(sheet, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // The mask 0x9F removes the operand class, so 0x3A, 0x5A and 0x7A all compare as 0x1A. A cell
    // token has 7 bytes (token, sheet, row, column) and an area token 11 (two rows and two
    // columns); any other length means more than one token, as in a reference plus 1.
    if (!CompileFormula(text, 0, cx, tokens, extra) || !extra.isEmpty() || tokens.isEmpty() ||
        ((uint8_t(tokens.at(0)) & 0x9F) != 0x1A && (uint8_t(tokens.at(0)) & 0x9F) != 0x1B) ||
        tokens.size() != ((uint8_t(tokens.at(0)) & 0x9F) == 0x1A ? 7 : 11))
        throw Exception(QStringLiteral("its name %1 refers to \"%2\", which is not a cell or area of one of its sheets")
                            .arg(name.Name, name.RefersTo));
    return tokens;
}

}  // namespace

// Writes the names first and then, for each sheet with cached data, its XCT record directly
// followed by its CRN records, the order ExternBookToLink counts on.
TXLSExternBook ExternBookFromLink(const TXc12ExternalLink& link) {
    if (link.IsDde())
        throw Exception(QStringLiteral("DDE links have no .xls form here"));
    if (link.IsOle())
        throw Exception(QStringLiteral("OLE links have no .xls form here"));
    TXLSExternBook book;
    const QString encoded = SupBookEncodedPath(link.Path);
    if (link.SheetNames.size() > 0xFFFF)
        throw Exception(QStringLiteral("it names more sheets than an .xls link holds"));
    Put16(book.SupBook, uint16_t(link.SheetNames.size()));
    PutString16(book.SupBook, encoded);
    for (const QString& sheet : link.SheetNames) {
        if (sheet.isEmpty() || sheet.size() > MaxSheetName)
            throw Exception(QStringLiteral("its sheet name \"%1\" is empty or longer than %2 characters")
                                .arg(sheet)
                                .arg(MaxSheetName));
        PutString16(book.SupBook, sheet);
    }
    if (book.SupBook.size() > MaxRecordBody)
        throw Exception(QStringLiteral("its file and sheet names are too long for the SUPBOOK record"));

    for (const TXc12XDefinedName& name : link.DefinedNames) {
        // The length is stored in one byte, hence 255.
        if (name.Name.isEmpty() || name.Name.size() > 255)
            throw Exception(QStringLiteral("a name of it is empty or longer than 255 characters"));
        QByteArray b;
        Put16(b, 0);
        // Back to counting from 1: SheetId 2 is written as 3, and a name without a valid sheet as
        // 0.
        Put16(b, uint16_t(name.SheetId >= 0 && name.SheetId < link.SheetNames.size() ? name.SheetId + 1 : 0));
        Put16(b, 0);
        Put8(b, uint8_t(name.Name.size()));
        // The flag announces 16-bit characters, which is why the loop writes each one as a word
        // even where a byte would do.
        Put8(b, 1);
        for (QChar ch : name.Name)
            Put16(b, ch.unicode());
        const QByteArray tokens = ExternNameTokens(name, link.SheetNames);
        Put16(b, uint16_t(tokens.size()));
        b.append(tokens);
        book.Records.emplace_back(ridEXTERNNAME, b);
    }

    for (const TXc12XSheetData& data : link.SheetData) {
        if (data.SheetId < 0 || data.SheetId >= link.SheetNames.size())
            throw Exception(
                QStringLiteral("it caches values of sheet %1, which it does not name").arg(data.SheetId + 1));
        const QString sheet = link.SheetNames.at(data.SheetId);
        // Collected first, because the XCT record goes ahead of them and needs their number.
        std::vector<QByteArray> crns;
        for (const TXc12XRow& row : data.Rows) {
            // Sorts the cells by column, which the search for runs below needs; of two cells in
            // one column the later wins. The pointers refer to row.Cells, which stays unchanged
            // meanwhile.
            std::map<int, const TXc12XCell*> cells;
            for (const TXc12XCell& cell : row.Cells) {
                // The grid has 256 columns and 65,536 rows. A negative position has no cell name,
                // so the message spells it by number: row -1, column 3 gives R0C4.
                if (cell.Col < 0 || cell.Col > 255 || row.Row < 0 || row.Row > 65535)
                    throw Exception(QStringLiteral("its cached cell %1 of sheet \"%2\" lies outside an .xls sheet")
                                        .arg(cell.Col >= 0 && row.Row >= 0
                                                 ? ColRowToRefStr(cell.Col, row.Row)
                                                 : QStringLiteral("R%1C%2").arg(row.Row + 1).arg(cell.Col + 1),
                                             sheet));
                cells[cell.Col] = &cell;
            }
            // One CRN per run of neighbouring columns, split where the record would grow too long.
            QByteArray values;
            int first = -1, last = -1;
            // Closes the open run as one CRN record. With no open run (first is -1) it does
            // nothing, so it may be called for a row without cells.
            auto flush = [&]() {
                if (first < 0)
                    return;
                QByteArray b;
                Put8(b, uint8_t(last));
                Put8(b, uint8_t(first));
                Put16(b, uint16_t(row.Row));
                b.append(values);
                crns.push_back(b);
                values.clear();
                first = last = -1;
            };
            for (const auto& [col, cell] : cells) {
                QByteArray v;
                PutCachedValue(v, *cell,
                               QStringLiteral("cell %1 of sheet \"%2\"").arg(ColRowToRefStr(col, row.Row), sheet));
                // The 4 stands for the two column bytes and the row word ahead of the values.
                // Columns 2, 3 and 5 give one record for 2 to 3 and another for 5.
                if (first >= 0 && (col != last + 1 || 4 + values.size() + v.size() > MaxRecordBody))
                    flush();
                if (first < 0)
                    first = col;
                last = col;
                values.append(v);
            }
            // No further column comes to close the last run of the row.
            flush();
        }
        // The count is read back as a signed word, so it has to stay within 32,767.
        if (crns.size() > 0x7FFF)
            throw Exception(QStringLiteral("it caches too many rows of sheet \"%1\" for the XCT record").arg(sheet));
        QByteArray xct;
        Put16(xct, uint16_t(crns.size()));
        Put16(xct, uint16_t(data.SheetId));
        // Written even with a count of 0, so that a sheet without cached cells keeps its data
        // element when read back.
        book.Records.emplace_back(ridXCT, xct);
        for (QByteArray& b : crns)
            book.Records.emplace_back(ridCRN, std::move(b));
    }
    return book;
}

// Counts DDE and OLE items too, which ExternBookToLink leaves out, so the index need not match a
// position in the link's DefinedNames.
QString ExternNameText(const TXLSExternBook& book, int index) {
    int n = 0;
    for (const auto& [id, body] : book.Records) {
        if (id != ridEXTERNNAME && id != ridEXTERNNAME3)
            continue;
        if (++n != index)
            continue;
        TBiffCursor c(body, id);
        // Passes the options, the sheet number and an unused word, two bytes each, to reach the
        // length of the name.
        c.Skip(6);
        const int length = c.U8();
        QString name;
        c.ReadFlaggedStr(length, name);
        return name;
    }
    return QString();
}
