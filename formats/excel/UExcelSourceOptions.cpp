#include "formats/excel/UExcelSourceOptions.h"

#include "formats/excel/UExcelReader.h"
#include "framework/core/UCryptUtil.h"
#include "framework/core/UStringUtil.h"
#include "framework/model/UOptionKeys.h"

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
        // Written only in its stored (encrypted) form, empty when there is
        // none; a hand-written file may hold it as typed, without the
        // encrypted flag.
        CustomKey<T>(
            KeyPassword, TKeyForm::Text,
            [](const T& o, TSessionWriter& w, const QString& s) {
                if (o.Password.isEmpty()) {
                    w.WriteString(s, KeyPassword, QString());
                    return;
                }
                w.WriteBool(s, KeyPasswordEncrypted, true);
                w.WriteString(s, KeyPassword, EncryptPassword(o.Password));
            },
            [](T& o, const TSessionReader& r, const QString& s) {
                const QString text = r.ReadString(s, KeyPassword, QString());
                o.Password =
                    !text.isEmpty() && r.ReadBool(s, KeyPasswordEncrypted, false) ? DecryptPassword(text) : text;
            },
            [](const T& a, const T& b) { return a.Password == b.Password; }),
    };
    return keys;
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

// A set converted file by file keeps "ALL" and a sheet the file has; other
// files are read at their first sheet.
TDataReader* TExcelSourceOptions::ApplyToReader() {
    TFileSourceOptions::ApplyToReader();
    TExcelReader* reader = ExcelReader();
    reader->InitFile(GetFileName());
    if (SetType == QLatin1String("SetTypeNToN") && !TExcelReader::IsAll(FSheet)) {
        if (reader->HasSheet(FSheet))
            reader->SetSheetName(FSheet);
        else
            reader->UseFirstSheet();
    } else {
        reader->SetSheetName(FSheet);
    }
    reader->SetHeader(Header);
    reader->SetPassword(Password);
    if (!TExcelReader::IsAll(reader->SheetName()))
        ItemName = reader->SheetName();
    return reader;
}
