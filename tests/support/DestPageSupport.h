#pragma once
// A destination page of the wizards on its own: the form created by its class
// name with the field-map area under it, bound to the file destination bundle
// and controller of its type, and the session run it drives from the command line.
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

#include "framework/model/UConvertSessionObjectFactory.h"
#include "framework/model/UDestFileOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/ui/UDestFileController.h"
#include "framework/ui/UFileDestController.h"
#include "framework/ui/UFileExportController.h"
#include "framework/ui/UFormClasses.h"
#include "framework/ui/UPageAreas.h"
#include "framework/ui/UUIUtil.h"
#include "support/E2ESupport.h"
#include "support/TestSupport.h"

namespace destpage {

struct TDestPage {
    TDestPage(const QString& destType, const QString& formClass) {
        auto form = TFormClasses::Create(formClass);
        Form = form.get();
        auto* layout = new QVBoxLayout(&Host);
        layout->addWidget(form.release());
        FieldMap = new TFieldMapPageArea(&Host);
        layout->addWidget(FieldMap);
        Package = std::make_unique<TFileDestUIPackage>(destType);
        Package->AfterConstruction();
        Package->Bind(Form);
        Dest.reset(static_cast<TFileDestOptions*>(ConvertFactory().NewDestOptions(destType).release()));
        Controller = std::make_unique<TFileDestController>(destType);
        Controller->AfterConstruction();
        Controller->SetOptions(Dest.get());
        Controller->Init(Package.get());
        Controller->OnChange = [](QObject*) {};
    }

    template <class T>
    T* Control(const char* name) const {
        return UIUtil::FindRequired<T>(Form, QString::fromLatin1(name));
    }
    QLineEdit* Edit(const char* name) const { return Control<QLineEdit>(name); }
    QComboBox* Combo(const char* name) const { return Control<QComboBox>(name); }
    // Chooses an item as the user does: the combo's activation.
    void Choose(const char* name, const QString& text) const {
        QComboBox* combo = Combo(name);
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << name << ": " << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Field-map rows: included flag and destination name per row.
    void SetFields(const QList<QPair<bool, QString>>& rows) const {
        auto* grid = UIUtil::FindRequired<QTableWidget>(FieldMap, QStringLiteral("grdFields"));
        grid->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            auto* include = new QTableWidgetItem;
            include->setFlags(include->flags() | Qt::ItemIsUserCheckable);
            include->setCheckState(rows[r].first ? Qt::Checked : Qt::Unchecked);
            grid->setItem(r, 0, include);
            grid->setItem(r, 1, new QTableWidgetItem(rows[r].second));
            grid->setItem(r, 2, new QTableWidgetItem(rows[r].second));
        }
    }
    template <class T>
    T* ExportOptions() const {
        return dynamic_cast<T*>(Dest->ExportOptions());
    }

    QWidget Host;
    QWidget* Form = nullptr;
    TFieldMapPageArea* FieldMap = nullptr;
    std::unique_ptr<TFileDestUIPackage> Package;
    std::unique_ptr<TFileDestOptions> Dest;
    std::unique_ptr<TFileDestController> Controller;
};

// A CSV source whose values hold quotes, markup, control characters and text
// beyond U+FFFF; id is a number column.
inline QByteArray AdversarialCsv() {
    return QByteArrayLiteral(
        "id,name,note\r\n"
        "1,Zoë,\"say \"\"hi\"\" <b>&amp;</b>\"\r\n"
        "2,O'Brien,\"line one\r\nline two\ttab\"\r\n"
        "3,\xF0\x9F\x98\x80 smile,a]]>b & 'c' \\ back\r\n");
}
// The same records as the CSV above, one JSON array per record without the header.
inline QStringList AdversarialRecords() {
    return {QStringLiteral("[\"1\", \"Zoë\", \"say \\\"hi\\\" <b>&amp;</b>\"]"),
            QStringLiteral("[\"2\", \"O'Brien\", \"line one\\r\\nline two\\ttab\"]"),
            QStringLiteral("[\"3\", \"\U0001F600 smile\", \"a]]>b & 'c' \\\\ back\"]")};
}

// Writes the session: a CSV source read with its header, then the page's
// destination options as the page saved them, and runs it.
inline testsupport::ProcessResult RunSession(const TDestPage& page, const QString& destType, const QString& source,
                                             const QString& session, const QString& log) {
    page.Controller->SaveSessionOptions();
    QList<QPair<QString, QString>> keys = {
        {"ConvertType", "FileToFile"},   {"SourceType", "Csv"},     {"DestType", destType},   {"SourceFile", source},
        {"SourceEncodingName", "UTF-8"}, {"TxtStartRow", "1"},      {"SourceDelimiter", ","}, {"SourceQuotedBy", "\""},
        {"SourceHeader", "-1"},          {"SourceMultiLine", "-1"}, {"LoadRowsType", "All"},  {"ErrorsToAllow", "0"}};
    e2e::WriteSession(session, keys);
    page.Dest->SaveToFile(session, QStringLiteral("Convert"));
    return e2e::Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
}

// Runs a peer program; its standard output, or a failure naming it.
inline QByteArray Peer(const QString& program, const QStringList& args, int* exitCode = nullptr,
                       const QByteArray& input = QByteArray()) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " is missing: install it (scripts/setup.sh)";
        return {};
    }
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    else if (p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

}  // namespace destpage
