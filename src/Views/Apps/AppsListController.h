#pragma once

// The live rules of the apps and games list screen: which entry its detail pane shows (the
// first entry after the first load, kept while it stays listed), the pending category
// navigation it consumes, and the texts of its states. The view draws the list model and this
// object's state, and calls it for every action. Main thread only.

#include "Services/AppState.h"
#include "ViewModels/AppListViewModel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class AppsListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppListViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    // "games" for the games page; any other text gives the apps page.
    Q_PROPERTY(QString kind READ kindName WRITE setKind NOTIFY kindChanged)
    // The slug shown in the detail pane; empty when none.
    Q_PROPERTY(QString selectedSlug READ selectedSlug WRITE select NOTIFY selectedSlugChanged)
    // The selected entry's row in the list; -1 when none.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedSlugChanged)
    // "placeholder", "skeleton", "empty" or "list" (AppsListRules::bodyState).
    Q_PROPERTY(QString bodyState READ bodyState NOTIFY bodyStateChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY kindChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText NOTIFY kindChanged)
    Q_PROPERTY(QString placeholderIcon READ placeholderIcon NOTIFY kindChanged)
    // The name of the selected category, or "همه دسته‌ها".
    Q_PROPERTY(QString categoryLabel READ categoryLabel NOTIFY categoriesChanged)
    Q_PROPERTY(bool hasCategories READ hasCategories NOTIFY categoriesChanged)
    Q_PROPERTY(int popoverHeight READ popoverHeight NOTIFY categoriesChanged)

public:
    explicit AppsListController(QObject *parent = nullptr);

    AppListViewModel *viewModel() const { return m_vm; }
    void setViewModel(AppListViewModel *vm);
    AppState *appState() const { return m_appState; }
    void setAppState(AppState *state);
    ContentType kind() const { return m_kind; }
    QString kindName() const { return contentTypeRawValue(m_kind); }
    void setKind(const QString &kind);
    QString selectedSlug() const { return m_selectedSlug; }
    // A click on a row.
    void select(const QString &slug);
    int selectedIndex() const { return int(displayedSlugs().indexOf(m_selectedSlug)); }
    // Up (-1) and Down (+1) in the list.
    Q_INVOKABLE void selectNeighbour(int offset);

    QString bodyState() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    QString placeholderText() const;
    QString placeholderIcon() const;
    QString categoryLabel() const;
    bool hasCategories() const;
    int popoverHeight() const;

    // The appearance task: pending category first, then the first load, then the first entry.
    Q_INVOKABLE void appeared();
    QCoro::Task<void> appearedAsync();
    // Consumes a pending category navigation meant for this list.
    Q_INVOKABLE void applyPendingCategoryNavigation();

signals:
    void viewModelChanged();
    void appStateChanged();
    void kindChanged();
    void selectedSlugChanged();
    void bodyStateChanged();
    void categoriesChanged();

private:
    QStringList displayedSlugs() const;
    void displayedChanged();

    QPointer<AppListViewModel> m_vm;
    QPointer<AppState> m_appState;
    // The app-wide state's network monitor: a load under way while the service is away shows the
    // connection placeholder.
    QPointer<NetworkMonitor> m_network;
    ContentType m_kind = ContentType::apps;
    QString m_selectedSlug;
    QStringList m_lastSlugs;
};
