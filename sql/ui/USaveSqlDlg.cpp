#include "sql/ui/USaveSqlDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
// No type is chosen until the user (or a loaded session) chooses one; the
// empty list says so.
QComboBox* DBTypeBox() {
    auto* box = new QComboBox;
    box->addItems({QStringLiteral("Access"), QStringLiteral("DB2"), QStringLiteral("DBF"), QStringLiteral("MySQL"),
                   QStringLiteral("Oracle"), QStringLiteral("PostgreSQL"), QStringLiteral("SQL Server"),
                   QStringLiteral("SQLite")});
    box->setCurrentIndex(-1);
    box->setPlaceholderText(QStringLiteral("(choose the database)"));
    return box;
}
}  // namespace

TSaveSqlDlg::TSaveSqlDlg(QWidget* parent)
    : TDestPageForm(QStringLiteral("SaveSqlDlg"), false, QStringLiteral("sql"),
                    QStringLiteral("SQL files (*.sql)|*.sql"), parent) {
    AddRow(QStringLiteral("DB Type:"), Named(DBTypeBox(), "cbbDBType"), "Label1");
    AddRow(QStringLiteral("Table Name:"), Named(new QLineEdit, "edtTable"), "Label2");
    auto* mode = Named(new QComboBox, "cbbMode");
    // Replace: the delete of the table's rows before the inserts, which a
    // session without a mode or with another one runs.
    mode->addItems(
        {QStringLiteral("Insert"), QStringLiteral("Update"), QStringLiteral("Upsert"), QStringLiteral("Replace")});
    AddRow(QStringLiteral("Convert Mode: "), mode, "Label4");
    auto* keys = new QWidget(this);
    auto* keyLayout = new QHBoxLayout(keys);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    auto* keyEdit = new QLineEdit(keys);
    keyEdit->setObjectName(QStringLiteral("edtUpdateKey"));
    auto* keyList = new QComboBox(keys);
    keyList->setObjectName(QStringLiteral("cbbUpdateKey"));
    keyList->hide();
    keyLayout->addWidget(keyEdit, 1);
    keyLayout->addWidget(keyList, 1);
    AddRow(QStringLiteral("Update Key:"), keys, "lblUpdateKey");
    Finish();
}

TSaveSqlSetDlg::TSaveSqlSetDlg(QWidget* parent)
    : TDestPageForm(QStringLiteral("SaveSqlSetDlg"), true, QString(), QString(), parent) {
    AddRow(QStringLiteral("DB Type:"), Named(DBTypeBox(), "cbbDBType"), "Label1");
    Finish();
}
