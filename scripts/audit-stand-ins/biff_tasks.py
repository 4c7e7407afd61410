# The workbook component, the .xls and .xlsx readers and writers, the Excel
# pages and the scheduled tasks.

CLASS_STAND_INS = {
    "TMD5": "MD5 digests of the workbook encryption come from the system crypto library (TXLSCrypt::MD5)",
    "TIdleTime": "the Task Scheduler's idle-wait record; a systemd user timer has no idle condition, and the "
                 "Settings tab shows the idle settings disabled with that reason",
}

OPERATION_STAND_INS = {
    "TXLSStream": {
        "BeginContinueRead": "records are read whole by their own lengths; CONTINUE records are joined by the readers "
                             "that need them (shared strings, long texts, names) or kept as records to write back, "
                             "instead of a read by count that takes every record to be 8224 bytes long",
        "EndContinueRead": "the same: no read by count runs across records",
        "ResetRecordPos": "the same: no read by count runs across records",
        "ReadHeaderContinued": "the same: no read by count runs across records",
    },
}

# the property that the destination's road writes: its setter
OPERATION_OWN_NAMES = {
    ("TXLSWorksheet", "AsString"): "SetAsString",
}

# BIFF
# The compound file: the Windows structured-storage and global-memory calls
# the stream builds on are done by the program's own reader and writer of the
# format, over the file's bytes held in memory.
FREE_STAND_INS = globals().get("FREE_STAND_INS", {})
FREE_STAND_INS.update({
    "StgIsStorageFile": "Windows structured storage: TCompoundFile::IsCompoundFile tells a compound file by its "
                        "signature (TXLSStream::Open)",
    "StgOpenStorage": "Windows structured storage: TCompoundFile::LoadFromBytes reads the whole tree of a file's "
                      "bytes, which TXLSStream::Open takes from the file or from the caller's stream",
    "StgOpenStorageOnILockBytes": "Windows structured storage over memory: TCompoundFile::LoadFromBytes reads a "
                                  "compound file held in a byte array",
    "CreateILockBytesOnHGlobal": "Windows global memory: the compound file is a tree held in memory (TCompoundFile, "
                                 "TExtraObjects) and its image a QByteArray",
    "StgCreateDocfileOnILockBytes": "Windows structured storage over memory: an empty TCompoundFile, whose image "
                                    "TCompoundFile::SaveToBytes makes (TXLSStream::ContainerBytes, FlushToTarget)",
    "StgCreateDocfile": "Windows structured storage on disk: the image TXLSStream::FlushToTarget makes is written "
                        "to the file by the workbook's save, with its backup",
    "GlobalSize": "Windows global memory: the size of the QByteArray that holds the image",
})
# The records are read whole (TXLSStream::Read) and their values through a
# cursor over the body: the reads the stream offers for a record's values
# (a flagged string) are the cursor's.
OPERATION_HOMES = globals().get("OPERATION_HOMES", {})
OPERATION_HOMES.update({
    "TXLSStream": ("TBiffCursor", "records are read whole; the reads of values from a record's body, such as "
                                  "ReadFlaggedStr, are those of the cursor over the body"),
})
# The .xlsx reader keeps a shared formula as its text: the cell store holds
# formulas as text, compiled only when a workbook is written as .xls.
OPERATION_STAND_INS = globals().get("OPERATION_STAND_INS", {})
OPERATION_STAND_INS.setdefault("TXLSSharedFormula", {}).update({
    "SetTokens": "the master's formula is kept as text (TXLSSharedFormula::SetFormula): cells hold formulas as "
                 "text, compiled to tokens only by the .xls writer",
    "CopyTokens": "a dependent takes the master's text (TXLSSharedFormula::Formula) with its relative references "
                  "moved by TXLSReadXLSX::ShiftFormula, the step the token shift does",
})
