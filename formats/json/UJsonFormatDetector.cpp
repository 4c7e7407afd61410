#include "formats/json/UJsonFormatDetector.h"

#include <QFile>
#include <algorithm>

#include "common/src/json/qlJSON.h"
#include "formats/json/UJsonUtil.h"
#include "framework/core/UBlockTextReader.h"

namespace {
// A line of a document whose values spread over lines: one that opens or
// closes an array, closes an object, or opens one without closing it there.
bool IsStructureLine(const QString& line) {
    const QChar first = line.front();
    const QChar last = line.back();
    return first == QLatin1Char('[') || first == QLatin1Char(']') || first == QLatin1Char('}') ||
           line == QLatin1String("{") || last == QLatin1Char('[') || last == QLatin1Char('{');
}
}  // namespace

// The lines of a file as the detector sees them: trimmed on both sides, and
// trimmed on the right only. A UTF-8 file is read as bytes, and of a long line
// only both ends are decoded: the middle becomes one "…", which no rule of the
// detector looks at (its tests are on the first and last two characters and
// on lines of one or two characters). Lines end as the text reader ends them.
// The text reader reads no UTF-32: of such a file the head is decoded here.
class TJsonFormatDetector::TLines {
public:
    static constexpr qint64 kWindow = 65536;
    static constexpr qint64 kEnds = 256;  // bytes kept of each end of a long line
    static constexpr qint64 kUtf32Head = 1048576;

    explicit TLines(TBlockTextReader& reader) : FReader(reader) {}

    void Open(const QString& fileName) {
        FText.clear();
        FTextPos = 0;
        FInText = IsUtf32(JsonFileEncoding(fileName).Encoding);
        if (FInText) {
            OpenUtf32(fileName);
            return;
        }
        OpenJsonTextReader(FReader, fileName);
        FBytes = FReader.ReaderEncodingName() == QLatin1String("UTF-8");
        if (!FBytes)
            return;
        FPos = 0;
        FEnd = FReader.DataEnd();
        FSkip = FReader.Bom().size();
        // Not CloseFile: that loads the rest of a file it keeps in memory.
        FFile.setFileName(fileName);
        FWindowAt = 0;
        FWindow.clear();
        if (!FFile.open(QIODevice::ReadOnly))
            FEnd = 0;
    }
    void Close() {
        if (FInText)
            FText.clear();
        else if (FBytes)
            FFile.close();
        else
            FReader.CloseFile();
        FWindow = QByteArray();
    }
    bool HasNext() const { return FInText ? FTextPos < FText.size() : FBytes ? FPos < FEnd : FReader.HasNext(); }
    void ReadLine() {
        if (FInText) {
            ReadTextLine();
            return;
        }
        if (!FBytes) {
            FReader.ReadLine();
            Trimmed = TrimJson(FReader.Line());
            RightTrimmed = TrimJsonRight(FReader.Line());
            return;
        }
        const qint64 start = FPos + FSkip;
        FSkip = 0;
        const qint64 end = FindBreak(start);
        FPos = end;
        if (FPos < FEnd)
            FPos += (Byte(end) == '\r' && end + 1 < FEnd && Byte(end + 1) == '\n') ? 2 : 1;
        qint64 first = start;
        while (first < end && Byte(first) <= 0x20)
            ++first;
        qint64 last = end;
        while (last > first && Byte(last - 1, true) <= 0x20)
            --last;
        if (last - first <= 2 * kEnds)
            Trimmed = QString::fromUtf8(Bytes(first, last));
        else
            Trimmed = QString::fromUtf8(Bytes(first, first + kEnds)) + QChar(0x2026) +
                      QString::fromUtf8(Bytes(last - kEnds, last));
        RightTrimmed = first > start && first < end ? QLatin1Char(' ') + Trimmed : Trimmed;
    }

    QString Trimmed;
    QString RightTrimmed;

private:
    // The head of a UTF-32 file as text (none when it is not valid UTF-32:
    // the document's parse reports it).
    void OpenUtf32(const QString& fileName) {
        FBytes = false;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QByteArray head = file.read(kUtf32Head);
        head.truncate(head.size() / 4 * 4);
        try {
            FText = BytesToText(head);
        } catch (const EqlJSONException&) {
            FText.clear();
        }
    }
    // Lines end at CR LF, LF or CR.
    void ReadTextLine() {
        qsizetype end = FTextPos;
        while (end < FText.size() && FText[end] != u'\n' && FText[end] != u'\r')
            ++end;
        const QString line = FText.sliced(FTextPos, end - FTextPos);
        FTextPos = end + (end + 1 < FText.size() && FText[end] == u'\r' && FText[end + 1] == u'\n' ? 2 : 1);
        Trimmed = TrimJson(line);
        RightTrimmed = TrimJsonRight(line);
    }
    // Makes the window hold pos (starting at pos, or ending at it going backwards).
    void Load(qint64 pos, bool backwards) {
        FWindowAt = backwards ? std::max<qint64>(0, pos - kWindow + 1) : pos;
        FWindow.resize(qsizetype(std::min(kWindow, FEnd - FWindowAt)));
        qint64 got = -1;
        if (FFile.seek(FWindowAt))
            got = FFile.read(FWindow.data(), FWindow.size());
        FWindow.resize(qsizetype(std::max<qint64>(0, got)));
    }
    bool InWindow(qint64 pos) const { return pos >= FWindowAt && pos < FWindowAt + FWindow.size(); }
    unsigned char Byte(qint64 pos, bool backwards = false) {
        if (!InWindow(pos))
            Load(pos, backwards);
        return InWindow(pos) ? static_cast<unsigned char>(FWindow[qsizetype(pos - FWindowAt)]) : 0;
    }
    QByteArray Bytes(qint64 from, qint64 to) {
        QByteArray bytes;
        for (qint64 at = from; at < to;) {
            if (!InWindow(at))
                Load(at, false);
            if (!InWindow(at))
                break;
            const qint64 n = std::min(to, FWindowAt + FWindow.size()) - at;
            bytes.append(FWindow.constData() + (at - FWindowAt), qsizetype(n));
            at += n;
        }
        return bytes;
    }
    // The first CR or LF at or after pos; the end when there is none.
    qint64 FindBreak(qint64 pos) {
        while (pos < FEnd) {
            if (!InWindow(pos))
                Load(pos, false);
            if (!InWindow(pos))
                return FEnd;
            const char* p = FWindow.constData() + (pos - FWindowAt);
            const qint64 n = FWindowAt + FWindow.size() - pos;
            for (qint64 i = 0; i < n; ++i)
                if (p[i] == '\n' || p[i] == '\r')
                    return pos + i;
            pos += n;
        }
        return FEnd;
    }

    TBlockTextReader& FReader;
    bool FInText = false;
    QString FText;
    qsizetype FTextPos = 0;
    bool FBytes = false;
    QFile FFile;
    qint64 FPos = 0;
    qint64 FEnd = 0;
    qint64 FSkip = 0;
    qint64 FWindowAt = 0;
    QByteArray FWindow;
};

TJsonFormatDetector::TJsonFormatDetector()
    : FReader(std::make_unique<TBlockTextReader>()), FLines(std::make_unique<TLines>(*FReader)) {}
TJsonFormatDetector::~TJsonFormatDetector() = default;

bool TJsonFormatDetector::IsOneLinePerObject(const QString& fileName) {
    TLines& lines = *FLines;
    lines.Open(fileName);
    int matched = 0;
    int examined = 0;
    bool broken = false;
    bool failed = false;
    while (lines.HasNext() && examined < kOneLineSample) {
        lines.ReadLine();
        const QString& line = lines.Trimmed;
        if (line.isEmpty() || IsJsonCommentLine(line))
            continue;
        ++examined;
        if (line.startsWith(QLatin1Char('{')) &&
            (line.endsWith(QLatin1Char('}')) || line.endsWith(QLatin1String("},")))) {
            ++matched;
        } else if (IsStructureLine(line)) {
            failed = true;
            break;
        } else {
            broken = true;  // reported as a bad record when it is read
        }
    }
    lines.Close();
    return !failed && (broken ? matched >= 2 : matched != 1);
}

bool TJsonFormatDetector::IsMultiLineObjects(const QString& fileName) {
    TLines& lines = *FLines;
    lines.Open(fileName);
    int examined = 0;
    bool result = false;
    while (lines.HasNext() && examined < kMultiLineSample && !result) {
        lines.ReadLine();
        QString line = lines.RightTrimmed;
        if (IsJsonCommentLine(line))
            continue;
        ++examined;
        if (examined == 1 && line != QLatin1String("{"))
            break;
        // A closing line followed by "{" ends an object; a closing line followed
        // by another closing line (a nested object closed at the margin) goes on.
        while (IsJsonObjectEndLine(line) && examined < kMultiLineSample) {
            line.clear();
            while (lines.HasNext()) {
                lines.ReadLine();
                const QString& t = lines.Trimmed;
                if (t.isEmpty() || IsJsonCommentLine(t))
                    continue;
                line = lines.RightTrimmed;
                ++examined;
                break;
            }
            if (line == QLatin1String("{"))
                result = true;
        }
    }
    lines.Close();
    return result;
}

bool TJsonFormatDetector::StartsWithArray(const QString& fileName) {
    TLines& lines = *FLines;
    lines.Open(fileName);
    const bool result = lines.HasNext() && (lines.ReadLine(), lines.Trimmed.startsWith(QLatin1Char('[')));
    lines.Close();
    return result;
}
