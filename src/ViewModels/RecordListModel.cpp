#include "ViewModels/RecordListModel.h"

#include <QSet>

#include <algorithm>

namespace {
constexpr int firstRole = Qt::UserRole + 1;
} // namespace

RecordListModel::RecordListModel(QStringList keys, QObject *parent)
    : QAbstractListModel(parent)
    , m_keys(std::move(keys)) {}

int RecordListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const QVariantMap &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == firstRole)
        return row;
    const int key = role - firstRole - 1;
    if (key < 0 || key >= m_keys.size())
        return {};
    return row.value(m_keys.at(key));
}

QHash<int, QByteArray> RecordListModel::roleNames() const {
    QHash<int, QByteArray> names;
    names.insert(firstRole, QByteArrayLiteral("record"));
    for (int i = 0; i < m_keys.size(); ++i)
        names.insert(firstRole + 1 + i, m_keys.at(i).toUtf8());
    return names;
}

QVariantMap RecordListModel::get(int row) const {
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row);
}

void RecordListModel::setRows(QList<QVariantMap> rows) {
    const qsizetype old = m_rows.size();
    bool extends = rows.size() >= old;
    for (qsizetype i = 0; extends && i < old; ++i)
        extends = rows.at(i) == m_rows.at(i);
    if (extends) {
        if (rows.size() == old)
            return;
        beginInsertRows(QModelIndex(), int(old), int(rows.size() - 1));
        m_rows = std::move(rows);
        endInsertRows();
    } else {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    if (m_rows.size() != old)
        emit countChanged();
}

void RecordListModel::appendRows(QList<QVariantMap> rows) {
    if (rows.isEmpty())
        return;
    const qsizetype old = m_rows.size();
    beginInsertRows(QModelIndex(), int(old), int(old + rows.size() - 1));
    m_rows.append(std::move(rows));
    endInsertRows();
    emit countChanged();
}

void RecordListModel::insertRowsAt(int at, QList<QVariantMap> rows) {
    if (rows.isEmpty() || at < 0 || at > m_rows.size())
        return;
    beginInsertRows(QModelIndex(), at, int(at + rows.size() - 1));
    m_rows.insert(at, rows.size(), QVariantMap());
    std::move(rows.begin(), rows.end(), m_rows.begin() + at);
    endInsertRows();
    emit countChanged();
}

bool RecordListModel::updateRow(int row, const QVariantMap &fields) {
    if (row < 0 || row >= m_rows.size())
        return false;
    QVariantMap &current = m_rows[row];
    QList<int> roles;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        const qsizetype f = m_keys.indexOf(it.key());
        if (f < 0 || current.value(it.key()) == it.value())
            continue;
        current.insert(it.key(), it.value());
        roles.append(firstRole + 1 + int(f));
    }
    if (roles.isEmpty())
        return true;
    roles << firstRole << Qt::DisplayRole;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, roles);
    return true;
}

void RecordListModel::syncByKey(const QList<QVariantMap> &rows, const QString &key) {
    const qsizetype old = m_rows.size();
    const auto keyOf = [&key](const QVariantMap &row) { return row.value(key).toString(); };
    QSet<QString> wanted;
    for (const QVariantMap &row : rows)
        wanted.insert(keyOf(row));
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i)
        if (!wanted.contains(keyOf(m_rows.at(i)))) {
            beginRemoveRows(QModelIndex(), int(i), int(i));
            m_rows.removeAt(i);
            endRemoveRows();
        }

    // Keys held now: a new row is inserted without looking for it, so that adding rows to a long
    // list costs the rows added, not the list.
    QSet<QString> held;
    held.reserve(m_rows.size());
    for (const QVariantMap &row : std::as_const(m_rows))
        held.insert(keyOf(row));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap &row = rows.at(i);
        const QString k = keyOf(row);
        qsizetype at = -1;
        if (held.contains(k)) {
            if (i < m_rows.size() && keyOf(m_rows.at(i)) == k)
                at = i;
            for (qsizetype j = i + 1; j < m_rows.size() && at < 0; ++j)
                if (keyOf(m_rows.at(j)) == k)
                    at = j;
        }
        if (at < 0) {
            beginInsertRows(QModelIndex(), int(i), int(i));
            m_rows.insert(i, row);
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows(QModelIndex(), int(at), int(at), QModelIndex(), int(i));
            m_rows.move(at, i);
            endMoveRows();
        }
        if (m_rows.at(i).isSharedWith(row))
            continue; // the very row held: nothing to compare
        QList<int> roles;
        for (int f = 0; f < m_keys.size(); ++f)
            if (m_rows.at(i).value(m_keys.at(f)) != row.value(m_keys.at(f)))
                roles.append(firstRole + 1 + f);
        if (roles.isEmpty() && m_rows.at(i) == row)
            continue;
        m_rows[i] = row;
        roles << firstRole << Qt::DisplayRole;
        const QModelIndex changed = index(int(i));
        emit dataChanged(changed, changed, roles);
    }

    // Left over: rows of a key the old list held twice.
    if (m_rows.size() > rows.size()) {
        beginRemoveRows(QModelIndex(), int(rows.size()), int(m_rows.size() - 1));
        m_rows.resize(rows.size());
        endRemoveRows();
    }
    if (m_rows.size() != old)
        emit countChanged();
}
