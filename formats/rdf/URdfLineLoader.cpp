#include "formats/rdf/URdfLineLoader.h"

#include "framework/core/UBlockTextReader.h"
#include "framework/engine/UFileLineCountCache.h"

TRdfLineLoader::TRdfLineLoader(QString fileName) : TRdfLoader(std::move(fileName)) {}

TRdfLineLoader::~TRdfLineLoader() = default;

void TRdfLineLoader::OpenReader() {
    auto reader = std::make_unique<TBlockTextReader>();
    reader->Open(FFileName);
    const QByteArray bom = reader->Bom();
    const bool utf16 = bom.size() == 2;
    reader->SetEncoding(utf16 ? QStringLiteral("Auto Detect") : QStringLiteral("UTF-8"));
    reader->SetStartPosition(0);
    FReader = std::move(reader);
}

bool TRdfLineLoader::HasMore() { return FReader && FReader->HasNext(); }

void TRdfLineLoader::Restart() {
    if (!FReader)
        OpenReader();
    FReader->Reset();
    LoadNextPage();
}

bool TRdfLineLoader::ReadLine(QString& line) {
    FReader->ReadLine();
    line = FReader->Line();
    if (line.startsWith(QChar(0xFEFF)))
        line.remove(0, 1);
    line = line.trimmed();
    return !line.isEmpty() && !line.startsWith(QLatin1Char('#'));
}

int TRdfLineLoader::LineNumber() const { return FReader ? FReader->LineNumber() : 0; }

qint64 TRdfLineLoader::FileLineCount() const { return TFileLineCountCache::GetLineCount(FFileName)->Count; }

QStringList SplitStatementTerms(const QString& line) {
    QStringList terms;
    const int n = int(line.size());
    int i = 0;
    while (i < n) {
        const QChar c = line[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('#'))
            break;
        const int start = i;
        if (c == QLatin1Char('<')) {
            const int close = line.indexOf(QLatin1Char('>'), i + 1);
            i = close < 0 ? n : close + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            ++i;
            while (i < n && line[i] != c) {
                if (line[i] == QLatin1Char('\\'))
                    ++i;
                ++i;
            }
            i = qMin(n, i + 1);
            // a language tag or a datatype sticks to its literal
            if (i + 1 < n && line[i] == QLatin1Char('^') && line[i + 1] == QLatin1Char('^')) {
                i += 2;
                if (i < n && line[i] == QLatin1Char('<')) {
                    const int close = line.indexOf(QLatin1Char('>'), i + 1);
                    i = close < 0 ? n : close + 1;
                } else {
                    while (i < n && !line[i].isSpace())
                        ++i;
                    if (i == n && line[i - 1] == QLatin1Char('.'))
                        --i;
                }
            } else if (i < n && line[i] == QLatin1Char('@')) {
                while (i < n && !line[i].isSpace())
                    ++i;
                if (i == n && line[i - 1] == QLatin1Char('.'))
                    --i;
            }
        } else {
            while (i < n && !line[i].isSpace())
                ++i;
            // "_:b1." is a label followed by the final full stop
            if (i - start > 1 && line[i - 1] == QLatin1Char('.') && i == n) {
                terms.append(line.mid(start, i - 1 - start));
                terms.append(QStringLiteral("."));
                continue;
            }
        }
        terms.append(line.mid(start, i - start));
    }
    return terms;
}
