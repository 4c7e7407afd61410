// Splits the lines of a text file with each of the three delimited splitters
// (UTF-8 Split and SplitLine, the text splitter, the quote follower) and prints
// the values found and the seconds each took. Made for callgrind as well:
//   valgrind --tool=callgrind text_split_bench <file> [lines]
//   callgrind_annotate --inclusive=yes callgrind.out.* | grep 'Run[A-Z]'
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "formats/txt/ULineTextParser.h"
#include "formats/txt/UUtf8Fields.h"

namespace {

// Kept out of line, like the other Run functions, so that callgrind shows its cost under its own
// name. The sum is returned and printed, which keeps the splitting from being dropped as unused
// work.
Q_NEVER_INLINE long RunUtf8Split(const std::vector<QByteArray>& lines) {
    TUtf8Fields fields;
    long n = 0;
    for (const QByteArray& line : lines) {
        fields.Split(line.constData(), line.size(), ',', '"');
        n += fields.Count();
    }
    return n;
}

Q_NEVER_INLINE long RunSplitLine(const std::vector<QByteArray>& lines) {
    std::vector<TUtf8Span> spans;
    std::vector<char> unquoted;
    long n = 0;
    for (const QByteArray& line : lines) {
        // Both vectors are emptied for each line, so spans.size() counts this line alone, while
        // their capacity is kept and later lines seldom allocate.
        spans.clear();
        unquoted.clear();
        TUtf8Fields::SplitLine(line.constData(), line.size(), 0, ',', '"', spans, unquoted);
        n += long(spans.size());
    }
    return n;
}

Q_NEVER_INLINE long RunTextSplit(const std::vector<QString>& lines) {
    QStringList values;
    long n = 0;
    for (const QString& line : lines) {
        TLineTextParser::Split(line, u',', u'"', values);
        n += values.size();
    }
    return n;
}

Q_NEVER_INLINE long RunQuoteScan(const std::vector<QString>& lines) {
    long n = 0;
    for (const QString& line : lines) {
        // A new scan for each line, so an open quote in one line does not carry over to the next.
        TQuoteScan scan(u',', u'"');
        scan.Feed(line);
        // Adds what InQuotes() gives after the whole line, so the "values" printed for this run
        // are not a number of fields.
        n += scan.InQuotes();
    }
    return n;
}

template <typename Run, typename Lines>
void Time(const char* name, Run run, const Lines& lines) {
    QElapsedTimer timer;
    timer.start();
    // Reading and decoding the file are done before this call and stay out of the time.
    const long n = run(lines);
    std::printf("%s values=%ld seconds=%.3f\n", name, n, timer.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [lines (default 100000)]\n", argv[0]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    // atol gives 0 for text that is not a number, and then no line is loaded.
    const long limit = argc > 2 ? std::atol(argv[2]) : 100000;
    std::vector<QByteArray> bytes;
    std::vector<QString> texts;
    while (!file.atEnd() && long(bytes.size()) < limit) {
        QByteArray line = file.readLine();
        // Takes off every CR and LF at the end: "a,b\r\n" becomes "a,b", and a blank line stays in
        // the list as an empty one.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // The text must be made before the bytes are moved away on the next line.
        texts.push_back(QString::fromUtf8(line));
        bytes.push_back(std::move(line));
    }
    Time("utf8-split", RunUtf8Split, bytes);
    Time("split-line", RunSplitLine, bytes);
    Time("text-split", RunTextSplit, texts);
    Time("quote-scan", RunQuoteScan, texts);
    return 0;
}
