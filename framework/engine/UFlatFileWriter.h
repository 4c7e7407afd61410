#pragma once
#include <QLockFile>
#include <QSaveFile>
#include <memory>

#include "framework/engine/UFileWriter.h"
#include "framework/engine/UWriterEncoding.h"

// A file writer with one sequential output file in a text encoding. The output
// goes to a temporary file beside the target and replaces the target only in
// AfterWork, so a run that fails before never leaves a half-written file there.
class TFlatFileWriter : public TFileWriter {
    QUORLANE_CLASS(TFlatFileWriter)
public:
    TFlatFileWriter() = default;
    ~TFlatFileWriter() override;

    // Takes the advisory lock "<target>.lock" (raises ESharingViolation when
    // another run holds it), makes the folder, moves an existing target to "<target>.bak" (a copy when
    // it cannot be moved; raises, with the target untouched, when neither
    // works), opens the temporary output and writes the byte-order mark.
    void OpenFile();
    void WriteBom();
    // Appends the text in the writer's encoding; no line end is added.
    void WriteText(QStringView text);
    void WriteText(const QString& text) { WriteText(QStringView(text)); }
    // Appends bytes already in the writer's encoding. Output is gathered and
    // handed to the file in large pieces; a failed write raises EWriteError
    // from the call that hands it over.
    void WriteEncoded(const char* data, qsizetype size);
    // Room for size more bytes at the end of the gathered output, valid until
    // the next call; the caller fills all of them, then calls EndAppend.
    char* AppendSpace(qsizetype size);
    void EndAppend();
    // Hands the gathered output to the file.
    void FlushOutput();
    // Puts the output in place of the target; nothing when no file is open.
    void AfterWork() override;
    // Drops the output of an unfinished run; the target is not created, and a
    // target that OpenFile moved to ".bak" is put back.
    void CancelFile();
    void CancelWork() override { CancelFile(); }
    bool IsFileOpen() const { return FStream != nullptr; }

    // The existing file goes to "<fileName>.bak", replacing an older one: moved,
    // or copied when it cannot be moved. Raises when neither works. Nothing when
    // the file does not exist. True when the file was moved.
    static bool BackupExistingFile(const QString& fileName);

protected:
    std::unique_ptr<QSaveFile> FStream;
    TWriterEncoding FEncoding = TWriterEncoding::Utf8;

private:
    // The target moved away by OpenFile goes back in its place.
    void RestoreBackup();

    QByteArray FPending;  // output not yet handed to the file
    bool FBackupMade = false;  // OpenFile moved the target to ".bak"
    // "<target>.lock" while the output is open: two runs never write one target at once.
    std::unique_ptr<QLockFile> FLock;
};
