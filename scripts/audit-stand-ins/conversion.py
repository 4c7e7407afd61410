# The conversion framework, the text formats and the program's window.

FREE_STAND_INS = {
    "WritePrivateProfileStringW": "session files are read and written by the program's own INI file class "
                                  "(TMyIniFile), which keeps the rules the Windows functions follow",
    "GetPrivateProfileStringW": "the same",
    "SourceFile": "a key of the session file (the source file's name), which the script matched as an operation; "
                  "the source options load and save it",
    "SelectColumn": "the name the controllers' overview gives to the preview controller's first slot, which the "
                    "preview's own section names ShowColumn: declared and overridden under that name",
    "PatternByMask": "the name the services overview and the SQLite date parser's section give to the date "
                     "parser's table of detection patterns by format, which the parser's own section names "
                     "FormatPatterns: declared under that name and read by the SQLite parser",
    "RunAndCapture": "runs \"netstat -an|grep ...\" through the Windows shell in C:\\ for the port check, its only "
                     "caller; here the port check reads the system's socket tables (PortProbe) and runs no shell",
}

OPERATION_STAND_INS = {
    "TDBConvertObjectFactory": {
        "SetConnection": "no database connection exists here (no database driver); the parsers need none",
    },
    "TBlockTextReader": {
        "ProbeCut": "lines are found in the raw bytes before they are decoded, and the line that runs past a "
                    "block's edge is kept in front of the next block (LoadBlock): no cut falls inside a "
                    "character or a line, so none is probed",
        "Carry": "the same: the bytes of the carried line stay in the buffer in front of the next block",
    },
}

# Operations that a summary of another subsystem names otherwise than the
# section of the class itself; that section's name is looked for instead.
OPERATION_OWN_NAMES = {
    ("TBlockTextReader", "LinesRead"): "LineNumber",
    ("TDataReader", "IsEndOfData"): "IsTotalEstimated",
    ("TDataWriter", "BeginRecord"): "BeginRow",
    ("TFileExportOptions", "GetDefaultExtension"): "GetDefaultExt",
    ("TFileExportOptions", "SetSourceName"): "SetItemName",
    ("TFileExportOptions", "WantsRefreshAfterNTo1First"): "NeedRefreshAfterNTo1First",
    ("TFileWriter", "SetDestOptions"): "SetDestTableStruct",
    ("TFlatFileWriter", "CloseFile"): "AfterWork",
    ("TSourceOptions", "HasHeader"): "UseColumnNames",
    ("TSourceOptions", "IndexOfSourceColumn"): "IndexOfColumn",
    ("TTableStruct", "Columns"): "ColumnNames",
    ("TTableStruct", "Mode"): "LoadMode",
    ("TTableStruct", "NullIfTexts"): "NullIfs",
    ("TTableStruct", "NumericColumns"): "NumberColumns",
}

OPERATION_HOMES = {
    "TNotifyUpdateDlg": ("TUpdateCheck", "the check runs in a worker thread, without a window"),
}
