/*
 * Turns an error text about an Access database into a hint for the user. Platform gathers the
 * facts about the office programs, the system and this build; Solve first checks that the text
 * concerns such a database, then weighs the Access facts and fills Solution and Keyword. Callers
 * must go by the return value, because false leaves both fields as they were.
 */
#include "framework/core/UOfficeVersionSolution.h"

#include "framework/core/USystemUtil.h"

TOfficeFacts TOfficeFacts::Platform() {
    TOfficeFacts facts;
    facts.Access = {AccessVersionText(), AccessBitness()};
    facts.Excel = {ExcelVersionText(), ExcelBitness()};
    facts.OsArchitecture = WindowsBitness();
    facts.ProgramArchitecture = AppBitness();
    return facts;
}

int TOfficeVersionSolution::MajorVersion(const QString& version) {
    const qsizetype v = version.indexOf(u'v');
    if (v < 0)
        return 0;
    const qsizetype dot = version.indexOf(u'.', v + 1);
    bool ok = false;
    // A length of -1 takes the rest of the text, so "v16.0.1 build 2" and "v16" both give 16.
    const int major = version.mid(v + 1, dot < 0 ? -1 : dot - v - 1).toInt(&ok);
    return ok ? major : 0;
}

bool TOfficeVersionSolution::Solve(const QString& text) {
    Text = text;
    const bool accdb = text.contains(QLatin1String(".accdb"));
    if (!accdb && !text.contains(QLatin1String(".mdb")) && !text.contains(QLatin1String("Cannot create ODBC alias")))
        return false;
    const TOfficeComponent& access = FFacts.Access;
    const bool x86 = access.Architecture == QLatin1String("x86");
    if (accdb) {
        // MajorVersion gives 0 for a version it cannot read, which therefore counts as old here.
        const bool old = access.Version.isEmpty() || MajorVersion(access.Version) < 12;
        if (!old && !x86)
            return false;
        Solution = QStringLiteral(
            "If you can not open Office 2007 and above file (*.accdb, *.xlsx), please download and "
            "install Microsoft Access Database Engine.");
        Keyword = QStringLiteral("office_engine");
        return true;
    }
    if (!access.Version.isEmpty() && !x86)
        return false;
    // The hint names the architecture this build does not have: an x64 program suggests x86.
    const QString other =
        FFacts.ProgramArchitecture == QLatin1String("x64") ? QStringLiteral("x86") : QStringLiteral("x64");
    Solution = QStringLiteral("Please reinstall Quorlane {ChangeToArch} version. ")
                   .replace(QLatin1String("{ChangeToArch}"), other);
    Keyword = QStringLiteral("arch");
    return true;
}
