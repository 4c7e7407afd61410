#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

#include "common/src/json/qlJSON.h"

// A JSON document read from a file a piece at a time, as ParseWholeBytes
// reads it whole: the way to an array is followed member by member and
// element by element, its elements are parsed one at a time, and Finish
// reads the rest. Each error is the one the whole parse raises, with its
// place counted from the start of the file ("The file ends inside ..." when
// the file ends early). Bytes that are not UTF-8 are read as U+FFFD, as
// BytesToText reads them; a UTF-8 byte-order mark is skipped.
//
// Memory: a piece or two, and the element being parsed.
class TqlJSONDocumentStream {
public:
    static constexpr qsizetype kPieceSize = qsizetype(1) << 20;

    // head: the first bytes of the file, already read (any number of them;
    // the rest is read from the file).
    explicit TqlJSONDocumentStream(const QString& fileName, QByteArray head = {}, qsizetype pieceSize = kPieceSize);
    ~TqlJSONDocumentStream();
    TqlJSONDocumentStream(const TqlJSONDocumentStream&) = delete;
    TqlJSONDocumentStream& operator=(const TqlJSONDocumentStream&) = delete;

    // False for a file in UTF-16 or UTF-32 (DetectJSONEncoding): it is parsed whole instead.
    bool IsUtf8() const;

    // The way in. Each step goes to a value and gives its kind (Object or
    // Array, and then it is entered; String for any other value, which is
    // not read; Undefined when there is none there).
    TqlJSONKind EnterRoot();
    // In the object entered last: the value of the first member of this name
    // (others are read past). Undefined when the object ends without one.
    TqlJSONKind EnterMember(const QString& name);
    // In the array entered last: the element at index. Undefined when it has fewer.
    TqlJSONKind EnterElement(qsizetype index);

    // The elements of the array entered last: true while one follows; at the
    // end of the array false, and the array is left.
    bool HasElement();
    // The next element (HasElement was true); text, when given, receives
    // its bytes as UTF-8 (those not UTF-8 in the file read as U+FFFD).
    std::unique_ptr<TqlJSONValue> NextElement(QByteArray* text = nullptr);
    // The next element into flat when it is an object that TqlJSONFlatObject
    // takes, held whole (the members, and text when given, view the bytes
    // until the next step); false, and nothing read, otherwise.
    bool NextFlatElement(TqlJSONFlatObject& flat, QByteArrayView* text = nullptr);

    // Reads past the next element without building it; false at the end of
    // the array (which is then left).
    bool SkipElement();

    // Reads the rest: every value entered to its end, then only blanks,
    // comments and characters up to U+0020 may follow. A member named as one
    // entered, met after it, raises: the whole parse keeps the later one.
    void Finish();

    // Elements read from the array entered last.
    qsizetype ElementIndex() const;
    // Bytes of the document parsed so far (after a byte-order mark).
    qint64 Position() const;
    // The file offset of the first byte that is not UTF-8 among those read; -1 when none.
    qint64 FirstInvalidUtf8Offset() const;
    // Bytes read from the file (not those of the head given).
    qint64 BytesRead() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
