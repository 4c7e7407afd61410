#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

// The values of one record line kept as UTF-8 bytes: a line of valid UTF-8 is
// split as TLineTextParser::Split splits its decoded text (the delimiter and
// the quote character are ASCII, so no byte of a longer character is taken for
// them), and a value is decoded only when someone asks for its text.
class TUtf8Fields {
public:
    // False when a quoted value does not close on the line: such a record
    // takes the general way. delimiter and quote are ASCII; quote 0: no quoting.
    bool Split(const char* data, qsizetype size, char delimiter, char quote);

    qsizetype Count() const { return qsizetype(FSpans.size()); }
    QByteArrayView Value(qsizetype index) const {
        const TSpan& s = FSpans[size_t(index)];
        return QByteArrayView(FBytes.data() + s.Begin, s.Size);
    }
    // Appends the decoded values to values (emptied first).
    void Decode(QStringList& values) const;

private:
    struct TSpan {
        qsizetype Begin = 0;
        qsizetype Size = 0;
    };
    // The line, then the text of quoted values that held doubled quotes.
    std::vector<char> FBytes;
    std::vector<TSpan> FSpans;
};
