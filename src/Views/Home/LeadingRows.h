#pragma once

// The first `limit` rows of a list, as a model of their own: a row of views makes delegates only
// for what it shows, or for what is in or near its view, however long the list (a whole-row grid
// shows a row or two of a long list, a paged row the pages up to the one after the furthest
// shown). The list is a list model, whose roles it keeps, or an array, whose elements it gives as
// `modelData`. A change of the list reaches the views as the change of the rows they hold: a row
// inserted or removed among them moves the ones after it in or out at the end, and rows past the
// limit change nothing.

#include <QAbstractListModel>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class LeadingRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // A QAbstractItemModel (its top-level rows) or an array; anything else holds no rows.
    Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY sourceChanged)
    // How many rows at most; never below 0.
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit LeadingRows(QObject *parent = nullptr);

    QVariant source() const { return m_source; }
    void setSource(const QVariant &source);
    int limit() const { return m_limit; }
    void setLimit(int limit);
    int count() const { return m_shown; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceChanged();
    void limitChanged();
    void countChanged();

private:
    static constexpr int modelDataRole = Qt::UserRole + 1;

    // The rows the list holds.
    int sourceRows() const;
    // Brings the rows shown to min(list, limit) by adding or removing rows at the end.
    void settleTail();
    void connectModel();
    void sourceInserted(const QModelIndex &parent, int first, int last);
    void sourceRemoved(const QModelIndex &parent, int first, int last);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QList<int> &roles);
    void sourceReset();

    QVariant m_source;
    QPointer<QAbstractItemModel> m_model;
    QVariantList m_array;
    QList<QMetaObject::Connection> m_connections;
    int m_limit = 0;
    // The rows the views hold now.
    int m_shown = 0;
};
