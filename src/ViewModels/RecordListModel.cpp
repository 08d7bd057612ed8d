#include "ViewModels/RecordListModel.h"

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
