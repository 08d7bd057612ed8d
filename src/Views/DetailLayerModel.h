#pragma once

// The detail pages open over the section's root page, one row per page of the app-wide
// history's stack, identified by the page's id. Changes are applied as the least edit of the
// list: pages that stay keep their rows (their views and state live on), pages that go are
// removed from the end, new pages are appended, and a title that arrives later changes its row.

#include "Services/AppState.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class DetailLayerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, SlugRole, KindRole, ContentTypeRole, TitleRole, DepthRole };

    explicit DetailLayerModel(AppState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_pages.size()); }

signals:
    void countChanged();

private:
    void sync();

    QPointer<AppState> m_state;
    QList<NavPath> m_pages;
};
