#include "formats/rdf/URdfLineLoader.h"

#include "framework/core/UBlockTextReader.h"
#include "framework/core/UTxtFileLineCounter.h"
#include "framework/engine/UFileLineCountCache.h"

TRdfLineLoader::TRdfLineLoader(QString fileName) : TRdfLoader(std::move(fileName)) {}

TRdfLineLoader::~TRdfLineLoader() = default;

void TRdfLineLoader::OpenReader() {
    auto reader = std::make_unique<TBlockTextReader>();
    // Lines are read once each: the file streams through a block (the first is
    // kept for a pass that starts over) instead of being held whole.
    reader->SetBufferSizes(TBlockTextReader::kBlockSize, 0);
    reader->Open(FFileName);
    const QByteArray bom = reader->Bom();
    const bool utf16 = bom.size() == 2;
    reader->SetEncoding(utf16 ? QStringLiteral("Auto Detect") : QStringLiteral("UTF-8"));
    reader->SetReplaceInvalidUtf8(true);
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

void TRdfLineLoader::NoteInvalidUtf8() {
    const qint64 at = FReader ? FReader->FirstInvalidUtf8Offset() : -1;
    if (at >= 0 && (FFirstInvalidUtf8 < 0 || at < FFirstInvalidUtf8))
        FFirstInvalidUtf8 = at;
}

int TRdfLineLoader::LineNumber() const { return FReader ? FReader->LineNumber() : 0; }

qint64 TRdfLineLoader::FileLineCount() const {
    // Counted over the first block, read already; a UTF-16 file is counted through.
    if (FReader)
        if (const auto counted = FReader->HeadLineCount())
            return counted->Count;
    return TFileLineCountCache::GetLineCount(FFileName)->Count;
}
