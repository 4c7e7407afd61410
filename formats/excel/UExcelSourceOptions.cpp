#include "formats/excel/UExcelSourceOptions.h"

#include "common/src/base/UException.h"
#include "formats/excel/UExcelReader.h"
#include "formats/excel/UWorkbookPasswords.h"
#include "framework/core/UCryptUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/URunLog.h"
#include "framework/core/UStringUtil.h"
#include "framework/model/UOptionKeys.h"
#include "platform/UIniFile.h"

namespace {
const QString KeySheet = QStringLiteral("Sheet");
const QString KeyHeader = QStringLiteral("Header");
const QString KeyPassword = QStringLiteral("SourcePassword");
const QString KeyPasswordEncrypted = QStringLiteral("SourcePasswordEncrypted");

// A name in single quotes gets one more pair: the session reader takes one off.
QString SheetToWrite(const QString& name) {
    if (name.size() >= 2 && name.startsWith(QLatin1Char('\'')) && name.endsWith(QLatin1Char('\'')))
        return QLatin1Char('\'') + name + QLatin1Char('\'');
    return name;
}

// A session's password, as files of earlier versions hold it: encrypted
// with the flag, or typed by hand without.
QString LegacyPassword(const QString& fileName, const QString& section) {
    const TSessionReader r(fileName);
    const QString text = r.ReadString(section, KeyPassword, QString());
    return !text.isEmpty() && r.ReadBool(section, KeyPasswordEncrypted, false) ? DecryptPassword(text) : text;
}

}  // namespace

const TOptionKeys<TExcelSourceOptions>& TExcelSourceOptions::KeyTable() {
    using T = TExcelSourceOptions;
    static const TOptionKeys<T> keys = {
        CustomKey<T>(
            KeySheet, TKeyForm::Text,
            [](const T& o, TSessionWriter& w, const QString& s) {
                w.WriteString(s, KeySheet, SheetToWrite(o.Sheet()));
            },
            [](T& o, const TSessionReader& r, const QString& s) {
                const QString text = r.ReadString(s, KeySheet, QString());
                o.SetSheet(text);
                o.SetSheet(UnquoteText(text, QLatin1Char('\'')));
            },
            [](const T& a, const T& b) { return a.Sheet() == b.Sheet(); }),
        BoolKey(KeyHeader, &T::Header, false, TKeyForm::BoolText),
    };
    return keys;
}

// The password never goes into the session; one an older file holds is
// taken out of it.
void TExcelSourceOptions::SaveToFile(const QString& fileName, const QString& section) {
    TKeyedOptions::SaveToFile(fileName, section);
    TIniFile ini(fileName);
    for (const QString& key : {KeyPassword, KeyPasswordEncrypted})
        ini.DeleteKey(section, key);
}

void TExcelSourceOptions::LoadFromFile(const QString& fileName, const QString& section) {
    TKeyedOptions::LoadFromFile(fileName, section);
    Password = LegacyPassword(fileName, section);
    if (Password.isEmpty())
        return;
    const QString message = fileName + QStringLiteral(": the workbook password in \"") + KeyPassword +
                            QStringLiteral("\" is used, but it is no longer written to session files: give it in ") +
                            WorkbookPasswords::EnvironmentName() +
                            QStringLiteral(" or save it in the window, and remove it from this file.");
    LogToRun(llWarn, message);
}

void TExcelSourceOptions::SetSheet(const QString& name) {
    FSheet = name;
    if (!TExcelReader::IsAll(name)) {
        QString item = name;
        item.remove(QLatin1Char('$'));
        ItemName = item;
    }
}

TExcelReader* TExcelSourceOptions::ExcelReader() const {
    return CheckedCast<TExcelReader>(FReader.get(), QStringLiteral("TDataReader"));
}

void TExcelSourceOptions::CreateDataReader() { FReader = std::make_unique<TAdaptiveExcelReader>(); }

QString TExcelSourceOptions::GetSourceName() const {
    if (!SourceUrl.isEmpty())
        return SourceUrl;
    return FSheet.isEmpty() ? GetFileName() : GetFileName() + QStringLiteral(" sheet: ") + FSheet;
}

// Every shape reads the chosen sheet: a file without it fails its item,
// naming the sheet (a set converted file by file finds that out first). A
// set converted file by file without a chosen sheet reads each file's first
// sheet, after which its item is named.
TDataReader* TExcelSourceOptions::ApplyToReader() {
    TFileSourceOptions::ApplyToReader();
    TExcelReader* reader = ExcelReader();
    reader->InitFile(GetFileName());
    // Before HasSheet, which opens the workbook.
    reader->SetPassword(Password.isEmpty() ? WorkbookPasswords::ForRun(GetFileName()) : Password);
    if (SetType == QLatin1String("SetTypeNToN") && FSheet.isEmpty()) {
        reader->UseFirstSheet();
    } else if (SetType == QLatin1String("SetTypeNToN") && !TExcelReader::IsAll(FSheet) && !reader->HasSheet(FSheet)) {
        throw Exception(TExcelReader::NoSheetText(FSheet, GetFileName()));
    } else {
        reader->SetSheetName(FSheet);
    }
    reader->SetHeader(Header);
    if (!TExcelReader::IsAll(reader->SheetName()))
        ItemName = reader->SheetName();
    return reader;
}
