#pragma once

// The downloads page's state for its view: the chosen filter, the sections with their rows as
// the view draws them, the filter tabs with their counts, the summary line, the downloads
// folder and the free space on its volume. Rebuilt from the download list at each change; the
// sections and each section's rows are list models kept by id, so a progress tick updates a
// row's fields in place and the row's controls stay under the pointer.

#include "Services/AppState.h"
#include "Services/Downloads/DownloadService.h"
#include "ViewModels/RecordListModel.h"
#include "Views/Components/DownloadsPageModel.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DownloadsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DownloadService *downloads READ downloads WRITE setDownloads NOTIFY downloadsChanged)
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(RecordListModel *sections READ sections CONSTANT)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY filterChanged)
    Q_PROPERTY(QString folderPath READ folderPath NOTIFY changed)
    Q_PROPERTY(QString freeSpaceText READ freeSpaceText NOTIFY freeSpaceChanged)
    Q_PROPERTY(QVariantList concurrencyChoices READ concurrencyChoices CONSTANT)

public:
    explicit DownloadsPage(QObject *parent = nullptr);

    DownloadService *downloads() const { return m_downloads; }
    void setDownloads(DownloadService *downloads);
    AppState *appState() const { return m_appState; }
    void setAppState(AppState *state);
    QString filter() const { return DownloadsPageModel::rawValue(m_filter); }
    void setFilter(const QString &filter);

    // Fields: id, title, kind, isFirstHistory, actionLabel, action and rows, the section's rows
    // (a model whose fields are those of `rowKeys`).
    RecordListModel *sections() const { return m_sections; }
    static const QStringList rowKeys;
    QVariantList tabs() const { return m_tabs; }
    QString summary() const { return m_summary; }
    bool isEmpty() const { return m_sectionRows.isEmpty(); }
    QString emptyTitle() const;
    QString folderPath() const;
    QString freeSpaceText() const;
    static QVariantList concurrencyChoices();

    // Free bytes on the volume of `folder`, measured on its nearest existing ancestor.
    static std::optional<qint64> availableSpace(const QUrl &folder);
    // "همه ۱۲", or the bare title for a count of 0.
    static QString tabLabel(DownloadsPageModel::Filter filter, int count);
    // A path with the home folder written as "~".
    static QString abbreviatingWithTilde(const QString &path);

    // The page came on screen: marks vanished files, then measures the free space.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void measureFreeSpace();
    // Creates the downloads folder if needed and opens it.
    Q_INVOKABLE void openDownloadsFolder();
    // A folder chosen in the folder dialog.
    Q_INVOKABLE void chooseDownloadsFolder(const QUrl &folder);
    // The section's list-wide action: "pauseAll", or a clear of the given states.
    Q_INVOKABLE void runSectionAction(const QString &sectionId);
    Q_INVOKABLE void clearStates(const QStringList &states);
    // A row control's action for the item `itemId` (the names of DownloadRowActions).
    // Moving to the Trash is the download manager's: the row goes only when the file went.
    Q_INVOKABLE void perform(const QString &itemId, const QString &action);
    // The retry countdown line of a row, at the current time.
    Q_INVOKABLE QString retryCountdownText(const QDateTime &next, int attempt) const;

signals:
    void downloadsChanged();
    void appStateChanged();
    void filterChanged();
    void changed();
    void freeSpaceChanged();

private:
    void rebuild();
    QVariantMap sectionVariant(const DownloadsPageModel::Section &section, bool isFirstHistory);
    RecordListModel *rowsModel(const QString &sectionId);

    QPointer<DownloadService> m_downloads;
    QPointer<AppState> m_appState;
    DownloadsPageModel::Filter m_filter = DownloadsPageModel::Filter::All;
    RecordListModel *m_sections;
    QList<QVariantMap> m_sectionRows;
    QHash<QString, RecordListModel *> m_rowModels;
    QVariantList m_tabs;
    QString m_summary;
    std::optional<qint64> m_freeSpace;
    int m_completedCount = -1;
};
