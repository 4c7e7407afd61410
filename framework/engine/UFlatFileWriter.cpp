#include "framework/engine/UFlatFileWriter.h"

#include <QFile>
#include <QFileInfo>

#include "common/src/base/UException.h"

TFlatFileWriter::~TFlatFileWriter() { CancelFile(); }

bool TFlatFileWriter::BackupExistingFile(const QString& fileName) {
    QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink())
        return false;
    const QString bak = fileName + QStringLiteral(".bak");
    if (QFileInfo::exists(bak) || QFileInfo(bak).isSymLink())
        QFile::remove(bak);
    if (QFile::rename(fileName, bak))
        return true;
    if (!QFileInfo::exists(bak) && QFile::copy(fileName, bak))
        return false;
    throw Exception(QStringLiteral("Can not back up file \"") + fileName + QStringLiteral("\" to \"") + bak +
                    QStringLiteral("\""));
}

void TFlatFileWriter::OpenFile() {
    CancelFile();
    FEncoding = WriterEncodingFromName(FEncodingName);
    if (FExpandedFileName.isEmpty())
        throw Exception(QStringLiteral("No output file name"));
    ForceFileDirectory();
    const bool moved = BackupExistingFile(FExpandedFileName);
    auto stream = std::make_unique<QSaveFile>(FExpandedFileName);
    if (!stream->open(QIODevice::WriteOnly)) {
        if (moved)
            QFile::rename(FExpandedFileName + QStringLiteral(".bak"), FExpandedFileName);
        throw Exception(QStringLiteral("Cannot create file \"") + FExpandedFileName + QStringLiteral("\": ") +
                        stream->errorString());
    }
    FStream = std::move(stream);
    WriteBom();
}

void TFlatFileWriter::WriteBom() {
    const QByteArray bom = WriterEncodingBom(FEncoding);
    if (!bom.isEmpty() && FStream)
        FStream->write(bom);
}

void TFlatFileWriter::WriteText(const QString& text) {
    if (!FStream)
        throw Exception(QStringLiteral("No open output file: ") + FExpandedFileName);
    FBytes.resize(0);
    AppendWriterText(FEncoding, text, FBytes);
    if (FStream->write(FBytes) != FBytes.size())
        throw Exception(QStringLiteral("Cannot write file \"") + FExpandedFileName + QStringLiteral("\": ") +
                        FStream->errorString());
}

void TFlatFileWriter::AfterWork() {
    if (!FStream)
        return;
    std::unique_ptr<QSaveFile> stream = std::move(FStream);
    if (!stream->commit())
        throw Exception(QStringLiteral("Cannot write file \"") + FExpandedFileName + QStringLiteral("\": ") +
                        stream->errorString());
}

void TFlatFileWriter::CancelFile() {
    if (!FStream)
        return;
    FStream->cancelWriting();
    FStream.reset();
}
