// Moving an installed application to the Trash, after the user confirms.

#include "Platform/Workspace.h"
#include "Services/InstalledApps/InstalledAppsService.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Names of applications and the file system's messages are shown as written: a name like
// "<b>…" must not turn into markup.
void showAsPlainText(QMessageBox &box) {
    box.setTextFormat(Qt::PlainText);
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

bool askWithMessageBox(const QString &title, const QString &informativeText) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    QMessageBox box;
    box.setLayoutDirection(Qt::RightToLeft);
    box.setIcon(QMessageBox::Warning);
    box.setText(title);
    box.setInformativeText(informativeText);
    showAsPlainText(box);
    QPushButton *remove = box.addButton(QStringLiteral("حذف"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("انصراف"), QMessageBox::RejectRole);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == remove;
}

void tellWithMessageBox(const QString &title, const QString &informativeText) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QMessageBox box;
    box.setLayoutDirection(Qt::RightToLeft);
    box.setIcon(QMessageBox::Critical);
    box.setText(title);
    box.setInformativeText(informativeText);
    showAsPlainText(box);
    box.addButton(QStringLiteral("باشد"), QMessageBox::AcceptRole);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool moveToTrash(const QString &path, QString *error) {
    return Workspace::trashItem(path, error);
}

} // namespace

QString InstalledAppsService::removalQuestion(const QString &name) {
    return name + QStringLiteral(" را حذف می‌کنید؟");
}

bool InstalledAppsService::uninstall(const LocalApp &app) {
    const auto confirm = m_prompts.confirmRemoval ? m_prompts.confirmRemoval : askWithMessageBox;
    const bool confirmed =
        confirm(removalQuestion(app.name),
                QStringLiteral("این برنامه به سطل آشغال منتقل می‌شود. "
                               "می‌توانید بعداً "
                               "از آنجا بازگردانی کنید."));
    if (!confirmed)
        return false;

    QString error;
    const auto trash = m_trasher ? m_trasher : moveToTrash;
    if (!trash(app.appURL.toLocalFile(), &error)) {
        const auto tell = m_prompts.showFailure ? m_prompts.showFailure : tellWithMessageBox;
        tell(QStringLiteral("حذف ناموفق بود"), error);
        return false;
    }

    QList<LocalApp> remaining;
    for (const LocalApp &installed : m_installed) {
        if (installed.id != app.id)
            remaining.append(installed);
    }
    setInstalled(std::move(remaining));
    QList<UpdateAvailable> updates;
    for (const UpdateAvailable &update : m_updates) {
        if (update.local.id != app.id)
            updates.append(update);
    }
    setUpdates(std::move(updates));
    return true;
}

bool InstalledAppsService::uninstallById(const QString &id) {
    for (const LocalApp &app : m_installed) {
        if (app.id == id) {
            const LocalApp copy = app;
            return uninstall(copy);
        }
    }
    return false;
}
