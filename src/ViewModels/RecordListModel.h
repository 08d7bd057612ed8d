#pragma once

// A list of records for a scrolling view: each row is a map of the record's
// fields, and every field is a role of the same name ("record" gives the whole
// map). Screen models keep their typed lists and mirror them here.

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // `keys` are the field names every row may carry.
    explicit RecordListModel(QStringList keys, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<QVariantMap> &rows() const { return m_rows; }
    // The row's map, or an empty map outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;

    // Replaces the rows. When the new rows only extend the old ones, the extra
    // rows are inserted (a view keeps its position); otherwise the model resets.
    void setRows(QList<QVariantMap> rows);
    // Adds rows at the end: a further page costs the rows it brings, not the list.
    void appendRows(QList<QVariantMap> rows);
    // Inserts rows before row `at` (at the end for the row count): the rows around them stay as
    // they are.
    void insertRowsAt(int at, QList<QVariantMap> rows);
    // Brings the rows to `rows`, keeping each row by its `key` field: rows gone are removed, new
    // ones inserted and moved ones moved, and a kept row reports only the fields that changed,
    // so a view keeps the delegates (and whatever is under the pointer) of rows that stay.
    void syncByKey(const QList<QVariantMap> &rows, const QString &key);
    // Sets the fields of row `row` that `fields` holds, reporting only those that changed; false
    // outside the list.
    bool updateRow(int row, const QVariantMap &fields);

signals:
    void countChanged();

private:
    QStringList m_keys;
    QList<QVariantMap> m_rows;
};
