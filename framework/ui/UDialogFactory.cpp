#include "framework/ui/UDialogFactory.h"

#include <QDate>

#include "framework/core/UMakerServer.h"
#include "framework/ui/UAboutBox.h"
#include "framework/ui/UNotifyUpdateDlg.h"
#include "platform/USettingsStore.h"

QString TDialogFactory::CopyrightNotice() { return CopyrightNotice(QDate::currentDate().year()); }

// One year alone while the range would begin and end with it.
QString TDialogFactory::CopyrightNotice(int currentYear) {
    constexpr int kFirstYear = 2026;
    const QString years = currentYear <= kFirstYear ? QString::number(kFirstYear)
                                                    : QStringLiteral("%1-%2").arg(kFirstYear).arg(currentYear);
    return QStringLiteral("Copyright (C) ") + years + QStringLiteral(" Velmorra");
}

void TDialogFactory::ShowAbout(QWidget* parent) {
    TAboutBoxDialog about;
    about.Copyright = CopyrightNotice();
    about.ProductName = QStringLiteral("Quorlane");
    // The support line only where a support address is set.
    const QString mail = SettingsStore::ReadString(MakerServer::ProductKey(), QStringLiteral("SupportEmail")).trimmed();
    if (!mail.isEmpty() && !mail.contains(u'?') && !mail.contains(u'\n')) {
        about.HyperType = QStringLiteral("Support:");
        about.URL = mail;
    }
    about.Execute(parent);
}

void TDialogFactory::ShowCheckUpdate(QWidget* parent) { TNotifyUpdateDlg::CheckUpdate(parent); }
