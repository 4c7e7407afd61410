#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

// Where one value of a line lies: Begin >= 0 is an offset into the line's
// bytes, Begin < 0 stands for offset -1 - Begin into the unquoted copies.
struct TUtf8Span {
    qsizetype Begin = 0;
    qsizetype Size = 0;
};

// The values of one record line kept as UTF-8 bytes: a line of valid UTF-8 is
// split as TLineTextParser::Split splits its decoded text (the delimiter and
// the quote character are ASCII, so no byte of a longer character is taken for
// them), and a value is decoded only when someone asks for its text.
class TUtf8Fields {
public:
    // False when a quoted value does not close on the line: such a record
    // takes the general way. delimiter and quote are ASCII; quote 0: no quoting.
    // The line is copied.
    bool Split(const char* data, qsizetype size, char delimiter, char quote);
    // Shows a record split by SplitLine elsewhere; the bytes stay the caller's.
    void View(const char* data, const char* unquoted, const TUtf8Span* spans, qsizetype count) {
        FData = data;
        FUnquoted = unquoted;
        FView = spans;
        FCount = count;
    }

    // Appends the spans of the line's values to spans, their offsets counted
    // from data - base; a value that held doubled quotes is appended to
    // unquoted. False as Split; spans and unquoted may then hold a part.
    static bool SplitLine(const char* data, qsizetype size, qsizetype base, char delimiter, char quote,
                          std::vector<TUtf8Span>& spans, std::vector<char>& unquoted);

    qsizetype Count() const { return FCount; }
    QByteArrayView Value(qsizetype index) const {
        const TUtf8Span& s = FView[index];
        return QByteArrayView(s.Begin >= 0 ? FData + s.Begin : FUnquoted + (-1 - s.Begin), s.Size);
    }
    // Appends the decoded values to values (emptied first).
    void Decode(QStringList& values) const;

private:
    // Split's copy of the line and of the unquoted values.
    std::vector<char> FBytes;
    std::vector<char> FUnquotedBytes;
    std::vector<TUtf8Span> FSpans;
    const char* FData = nullptr;
    const char* FUnquoted = nullptr;
    const TUtf8Span* FView = nullptr;
    qsizetype FCount = 0;
};
