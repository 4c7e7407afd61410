#include "framework/engine/UFlatFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "common/src/base/UException.h"
#include "framework/engine/USharingViolation.h"
#include "framework/engine/UWriteError.h"

namespace {
// The system's reason of a failed write: the stream's text unless it knows none.
QString FailureReason(const QSaveFile& stream, int error) {
    const QString text = stream.errorString();
    if (error != 0 && (text.isEmpty() || text == QLatin1String("Unknown error")))
        return QString::fromLocal8Bit(std::strerror(error));
    return text;
}
}  // namespace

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
    // A device, a pipe or a folder of that name is never replaced.
    const QFileInfo target(FExpandedFileName);
    if (target.exists() && !target.isFile())
        throw Exception(QStringLiteral("The output file \"") + FExpandedFileName +
                        QStringLiteral("\" exists and is not a regular file."));
    ForceFileDirectory();
    // Another run writing this target now would lose one run's records.
    auto lock = std::make_unique<QLockFile>(FExpandedFileName + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            throw ESharingViolation(QStringLiteral("The file \"") + FExpandedFileName +
                                    QStringLiteral("\" is being written by another run."));
        throw Exception(QStringLiteral("Cannot create the lock file \"") + FExpandedFileName +
                        QStringLiteral(".lock\"."));
    }
    FLock = std::move(lock);
    const bool moved = BackupExistingFile(FExpandedFileName);
    auto stream = std::make_unique<QSaveFile>(FExpandedFileName);
    if (!stream->open(QIODevice::WriteOnly)) {
        if (moved)
            QFile::rename(FExpandedFileName + QStringLiteral(".bak"), FExpandedFileName);
        FLock.reset();
        throw Exception(QStringLiteral("Cannot create file \"") + FExpandedFileName + QStringLiteral("\": ") +
                        stream->errorString());
    }
    FStream = std::move(stream);
    FBackupMade = moved;
    WriteBom();
}

void TFlatFileWriter::WriteBom() {
    const QByteArray bom = WriterEncodingBom(FEncoding);
    if (!bom.isEmpty() && FStream)
        WriteEncoded(bom.constData(), bom.size());
}

namespace {
constexpr qsizetype kFlushSize = 64 * 1024;
}  // namespace

void TFlatFileWriter::WriteText(QStringView text) {
    if (!FStream)
        throw Exception(QStringLiteral("No open output file: ") + FExpandedFileName);
    AppendWriterText(FEncoding, text, FPending);
    if (FPending.size() >= kFlushSize)
        FlushOutput();
}

void TFlatFileWriter::WriteEncoded(const char* data, qsizetype size) {
    if (!FStream)
        throw Exception(QStringLiteral("No open output file: ") + FExpandedFileName);
    FPending.append(data, size);
    if (FPending.size() >= kFlushSize)
        FlushOutput();
}

char* TFlatFileWriter::AppendSpace(qsizetype size) {
    if (!FStream)
        throw Exception(QStringLiteral("No open output file: ") + FExpandedFileName);
    const qsizetype used = FPending.size();
    FPending.resize(used + size);
    return FPending.data() + used;
}

void TFlatFileWriter::EndAppend() {
    if (FPending.size() >= kFlushSize)
        FlushOutput();
}

void TFlatFileWriter::FlushOutput() {
    if (!FStream || FPending.isEmpty())
        return;
    errno = 0;
    const bool written = FStream->write(FPending) == FPending.size();
    FPending.resize(0);
    if (!written)
        throw EWriteError(QStringLiteral("Cannot write file \"") + FExpandedFileName + QStringLiteral("\": ") +
                          FailureReason(*FStream, errno));
}

void TFlatFileWriter::AfterWork() {
    if (!FStream)
        return;
    try {
        FlushOutput();
    } catch (const EWriteError&) {
        CancelFile();
        throw;
    }
    errno = 0;
    if (!FStream->commit()) {
        const QString reason = FailureReason(*FStream, errno);
        FStream.reset();
        RestoreBackup();
        FLock.reset();
        throw EWriteError(QStringLiteral("Cannot write file \"") + FExpandedFileName + QStringLiteral("\": ") + reason);
    }
    FStream.reset();
    FBackupMade = false;
    FLock.reset();
}

void TFlatFileWriter::RestoreBackup() {
    if (!FBackupMade)
        return;
    FBackupMade = false;
    const QString bak = FExpandedFileName + QStringLiteral(".bak");
    if (!QFileInfo::exists(FExpandedFileName) && !QFileInfo(FExpandedFileName).isSymLink())
        QFile::rename(bak, FExpandedFileName);
}

void TFlatFileWriter::CancelFile() {
    FPending.resize(0);
    if (!FStream)
        return;
    FStream->cancelWriting();
    FStream.reset();
    RestoreBackup();
    FLock.reset();
}
