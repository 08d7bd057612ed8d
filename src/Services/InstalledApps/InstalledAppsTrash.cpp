// Moving an installed application to the Trash, after the user confirms.

#include "Platform/Storage/Workspace.h"
#include "Services/InstalledApps/InstalledAppsService.h"

namespace {

bool trashPath(const QString &path, QString *error) {
    return Workspace::trashItem(path, error);
}

} // namespace

QString InstalledAppsService::removalQuestion(const QString &name) {
    // The name is set apart from the sentence: a Latin name at its start would otherwise lay
    // the whole Persian question out left to right.
    return QChar(0x2068) + name + QChar(0x2069) + QStringLiteral(" را حذف می‌کنید؟");
}

QString InstalledAppsService::removalDetail() {
    return QStringLiteral("این برنامه به سطل آشغال منتقل می‌شود. "
                          "می‌توانید بعداً "
                          "از آنجا بازگردانی کنید.");
}

QString InstalledAppsService::removalFailureTitle() {
    return QStringLiteral("حذف ناموفق بود");
}

bool InstalledAppsService::uninstall(const LocalApp &app) {
    // Without a way to ask, nothing is removed.
    if (!m_prompts.confirmRemoval || !m_prompts.confirmRemoval(removalQuestion(app.name), removalDetail()))
        return false;
    QString error;
    if (!moveToTrash(app, &error)) {
        if (m_prompts.showFailure)
            m_prompts.showFailure(removalFailureTitle(), error);
        return false;
    }
    return true;
}

bool InstalledAppsService::moveToTrash(const LocalApp &app, QString *error) {
    const auto trash = m_trasher ? m_trasher : trashPath;
    if (!trash(app.appURL.toLocalFile(), error))
        return false;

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
