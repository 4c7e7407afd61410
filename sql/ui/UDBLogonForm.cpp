/*
 * Drives a logon attempt from the button click to the saved settings. A click validates the
 * fields, shows the progress and goes through DoConnect, which copies the fields to the option,
 * the option to the connection and the tunnel, and then connects, through the tunnel if SSH is
 * chosen. Failures travel up as exceptions: TestConnection adds the hint and the red status, and
 * the click handler shows the message. SetFormUseMode has to run before the first attempt, because
 * it finds the status label that the attempt writes to.
 */
#include "sql/ui/UDBLogonForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "common/src/base/UException.h"
#include "framework/engine/UAppDatabase.h"
#include "framework/core/URttiUtil.h"
#include "framework/ui/UUiServices.h"
#include "sql/UDBConnection.h"
#include "sql/UDBLogonOption.h"
#include "sql/UDBObjectFactory.h"
#include "sql/USSHConnection.h"

TDBLogonForm::TDBLogonForm(QWidget* parent) : QDialog(parent) {}

TDBLogonForm::~TDBLogonForm() = default;

namespace {
// Searches the whole tree below the form by object name and type, so a control with the right name
// but another class counts as missing too.
template <class T>
T* FindRequired(QObject* form, const QString& name) {
    T* control = form->findChild<T*>(name);
    if (!control)
        throw Exception(QStringLiteral("Can not find '") + name + QStringLiteral("' in '") + form->objectName() +
                        u'\'');
    return control;
}
}  // namespace

void TDBLogonForm::SetStatus(const QString& text, const QString& colour) {
    FLabel->setText(text);
    FLabel->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: ") + colour + u';');
}

// The subclass must have created and named its three controls before this call; the pointers found
// here serve all later status changes.
void TDBLogonForm::SetFormUseMode(TFormUseMode mode) {
    FLabel = FindRequired<QLabel>(this, QStringLiteral("lblConnect"));
    QPushButton* connectButton = FindRequired<QPushButton>(this, QStringLiteral("btnConnect"));
    QPushButton* helpButton = FindRequired<QPushButton>(this, QStringLiteral("btnHelp"));
    // Only a button not seen before is connected, so calling this again with the same controls
    // does not make one click run the handler twice.
    if (connectButton != FConnectButton) {
        FConnectButton = connectButton;
        connect(FConnectButton, &QPushButton::clicked, this, [this] {
            try {
                ConnectClick();
            } catch (const Exception& e) {
                // The exception ends here, because Qt does not support exceptions that leave a
                // slot and pass through its signal code.
                UiServices().ShowMessage(this, TUiServices::TMessageKind::Error, e.Message());
            }
        });
    }
    if (helpButton != FHelpButton) {
        FHelpButton = helpButton;
        connect(FHelpButton, &QPushButton::clicked, this, [this] { HelpClick(); });
    }
    FFormUseMode = mode;
    switch (mode) {
    case fumConfig: FConnectButton->setMinimumWidth(FConnectButton->sizeHint().width() + 16); break;
    case fumSingleLogon: setWindowTitle(QStringLiteral("Logon - Quorlane")); break;
    case fumSwitchLogon:
        FConnectButton->hide();
        FHelpButton->hide();
        FLabel->hide();
        break;
    case fumMultiLogon: break;
    }
    SetStatus(mode == fumConfig ? QString() : QStringLiteral("Not Connected."), QString());
    FConnectButton->setText(mode == fumConfig ? QStringLiteral("Test Connection") : QStringLiteral("Connect"));
    FLabel->repaint();
    FConnectButton->repaint();
}

void TDBLogonForm::SetConnection(TDBConnection* connection) {
    FConnection = connection;
    ConnectionChanged(connection);
}

void TDBLogonForm::ConnectClick() {
    TestConnection();
    // Only the single logon closes itself on success; in the other modes the dialog stays open and
    // shows the result in its label.
    if (FFormUseMode == fumSingleLogon && FConnection && FConnection->Connected())
        accept();
}

void TDBLogonForm::TestConnection() {
    if (!ValidateInput())
        return;
    SetStatus(QStringLiteral("Connecting ..."), QString());
    // repaint draws at once instead of waiting for the event loop, so the text is on screen before
    // the attempt starts.
    repaint();
    setCursor(Qt::WaitCursor);
    try {
        BeforeConnect();
        DoConnect();
        SetStatus(FFormUseMode == fumConfig ? QStringLiteral("Successful!") : QStringLiteral("Connected."),
                  QStringLiteral("green"));
    } catch (const Exception& e) {
        // The cursor and the status are put right before the rethrow, since the line after the try
        // block is not reached on this path.
        unsetCursor();
        SetStatus(QStringLiteral("Cannot Connect."), QStringLiteral("red"));
        throw Exception(e.Message() + GetErrorHint());
    }
    unsetCursor();
}

bool TDBLogonForm::AskUnknownServerKey(const TSSHServerKey& key) {
    return UiServices().Ask(this, TUiServices::TMessageKind::Confirmation, UnknownServerKeyQuestion(key)) ==
           TUiServices::TAnswer::Yes;
}

void TDBLogonForm::Connect() {
    if (DBLogonOption->UseSSH) {
        SSHConnection->DestPort = FConnection->Port;
        SSHConnection->OnUnknownServerKey = [this](const TSSHServerKey& key) { return AskUnknownServerKey(key); };
        SSHConnection->Open();
        FConnection->Server = QStringLiteral("127.0.0.1");
        FConnection->Port = SSHConnection->LocalPort;
    }
    FConnection->Connect();
}

void TDBLogonForm::DoConnect() {
    if (!FConnection || !DBLogonOption || !SSHConnection)
        throw Exception(QStringLiteral("The logon form has no connection."));
    WriteToOption(*DBLogonOption);
    DBLogonOption->SaveToConnection(*FConnection, *SSHConnection);
    // Named by the settings as entered, not by the tunnel's local end.
    const QString serverKeyName = DBLogonOption->GetServerKeyName(*FConnection);
    Connect();
    if (!FConnection->Connected())
        return;
    // Reached only with an open connection, so settings that failed to connect do not replace the
    // stored ones.
    DBLogonOption->SaveToRegistry(serverKeyName);
    WriteLastServer(*DBLogonOption, serverKeyName, GetLogonRole());
}

QString TDBLogonForm::GetLogonRole() const {
    TAppDatabase* source = SourceDBObjectFactory();
    TAppDatabase* target = TargetDBObjectFactory();
    if (source && target && source != target) {
        // A source that is not a TDBObjectFactory makes the cast null, and the role is then
        // "Dest", as it is for a connection other than the source's.
        auto* sourceFactory = dynamic_cast<TDBObjectFactory*>(source);
        return sourceFactory && sourceFactory->GetConnection() == FConnection ? QStringLiteral("Source")
                                                                              : QStringLiteral("Dest");
    }
    return QString();
}

QString TDBLogonForm::HelpTopic() const {
    // Lower case comes first because the replacement is case sensitive: "SQL Server" becomes "sql
    // server" and then "mssql". Without a connection the result is just "_logon.html".
    QString provider = FConnection ? FConnection->ProviderName.toLower() : QString();
    provider.replace(QLatin1String("sql server"), QLatin1String("mssql"));
    return provider + QStringLiteral("_logon.html");
}

void TDBLogonForm::HelpClick() {
    UiServices().OpenWithDesktop(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/logon/")) +
                                 HelpTopic());
}

std::unique_ptr<TDBLogonForm> CreateLogonForm(const QString& databaseType) {
    std::unique_ptr<TObject> created = TDBObjectFactory::CreateLogonForm(databaseType);
    if (auto* form = dynamic_cast<TDBLogonForm*>(created.get())) {
        // Ownership moves from the TObject pointer to the form pointer; without the release both
        // would delete the same object.
        created.release();
        return std::unique_ptr<TDBLogonForm>(form);
    }
    // The form is a component: its cast names that class.
    const QString actual = created->ClassName();
    created->BeforeDestruction();
    throw Exception(TRttiUtil::CastErrorText(QStringLiteral("TComponent"), TDBLogonForm::StaticClassName(), actual));
}
