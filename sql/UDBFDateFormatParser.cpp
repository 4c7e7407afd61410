/*
 * Supplies the date masks for dBASE text, from a bare year and month up to full timestamps with a
 * zone.
 */
#include "sql/UDBFDateFormatParser.h"

// The masks are appended in the order written here, behind any already in RewriteMasks; a second
// call would add them again.
void TDBFDateFormatParser::InitDBFormats() {
    for (const char* m :
         {"yyyy.mm.dd", "dd.mm.yyyy", "yyyymmdd", "yyyymm", "yymmdd", "dd/mm/yy", "dd.mm.yy", "dd-mm-yy", "yy.mm.dd",
          "yy/mm/dd", "dd mon yy", "mon dd, yy", "yyyy-mm-ddThh24:mi:ss.fff", "mm.dd.yyyy hh24.mi.ss",
          "dd.mm.yyyy hh24:mi:ss", "yyyy_mm_dd_hh24:mi:ss", "yyyymmdd hh24:mi:ss", "yyyy-mm-dd-hh24.mi.ss.ffffff",
          "yyyy-mm-dd hh24.mi.ss.ff", "yyyy.mm.dd hh24:mi:ss.fff", "yyyymmddhh24miss", "dd.mm.yyyy.",
          "dd.mm.yyyy. hh24:mi:ss", "yyyy:mm:dd", "yyyy:mm:dd hh24:mi:ss", "yyyy:mm:dd hh24:mi:ssTZR",
          "dy mon dd hh24:mi:ss TZR yyyy"})
        RewriteMasks << QString::fromLatin1(m);
}
