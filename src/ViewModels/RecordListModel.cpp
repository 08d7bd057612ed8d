#include "ViewModels/RecordListModel.h"

#include <QHash>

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

    // Where each row held now goes: the n-th row of a key takes the place of the n-th new row of
    // that key; a row with no place left is removed.
    QHash<QString, qsizetype> firstOf;
    firstOf.reserve(rows.size());
    QList<qsizetype> nextOf(rows.size(), -1); // the next new row of the same key
    {
        QHash<QString, qsizetype> lastOf;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString k = keyOf(rows.at(i));
            const auto last = lastOf.find(k);
            if (last == lastOf.end()) {
                firstOf.insert(k, i);
                lastOf.insert(k, i);
            } else {
                nextOf[*last] = i;
                *last = i;
            }
        }
    }
    QList<qsizetype> target; // for each row held now, its place in `rows`; -1: it goes
    target.reserve(m_rows.size());
    for (const QVariantMap &row : std::as_const(m_rows)) {
        const auto next = firstOf.find(keyOf(row));
        if (next == firstOf.end() || *next < 0) {
            target.append(-1);
            continue;
        }
        target.append(*next);
        *next = nextOf.at(*next);
    }
    // Removed in runs, from the end.
    for (qsizetype end = m_rows.size(); end > 0;) {
        if (target.at(end - 1) >= 0) {
            --end;
            continue;
        }
        qsizetype begin = end - 1;
        while (begin > 0 && target.at(begin - 1) < 0)
            --begin;
        beginRemoveRows(QModelIndex(), int(begin), int(end - 1));
        m_rows.remove(begin, end - begin);
        target.remove(begin, end - begin);
        endRemoveRows();
        end = begin;
    }

    // The rows that keep their order among themselves (the longest run of increasing places) stay;
    // only the others move, each once, to just after the rows that come before it. A row filed
    // elsewhere costs one move, not one per row it passes.
    const qsizetype held = m_rows.size();
    QList<bool> stays(held, false);
    {
        QList<qsizetype> tails; // index of the last row of the best run of each length
        QList<qsizetype> previous(held, -1);
        for (qsizetype j = 0; j < held; ++j) {
            const auto at =
                std::lower_bound(tails.cbegin(), tails.cend(), target.at(j),
                                 [&](qsizetype t, qsizetype value) { return target.at(t) < value; });
            const qsizetype length = at - tails.cbegin();
            if (length > 0)
                previous[j] = tails.at(length - 1);
            if (length == tails.size())
                tails.append(j);
            else
                tails[length] = j;
        }
        for (qsizetype j = tails.isEmpty() ? -1 : tails.constLast(); j >= 0; j = previous.at(j))
            stays[j] = true;
    }
    QList<qsizetype> movers;
    for (qsizetype j = 0; j < held; ++j)
        if (!stays.at(j))
            movers.append(target.at(j));
    std::sort(movers.begin(), movers.end());
    for (const qsizetype wanted : std::as_const(movers)) {
        const qsizetype from = target.indexOf(wanted);
        // After the last row that comes before it (rows that move later may still sit anywhere).
        qsizetype after = -1;
        for (qsizetype j = 0; j < held; ++j)
            if (j != from && target.at(j) < wanted)
                after = j;
        const qsizetype to = after < from ? after + 1 : after;
        if (to == from)
            continue;
        beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(to > from ? to + 1 : to));
        m_rows.move(from, to);
        target.move(from, to);
        endMoveRows();
    }

    // The rows held are in their order now: new rows go in between, in runs, and a kept row
    // reports only the fields that changed.
    for (qsizetype i = 0; i < rows.size();) {
        if (i < m_rows.size() && target.at(i) == i) {
            const QVariantMap &row = rows.at(i);
            if (!m_rows.at(i).isSharedWith(row)) { // the very row held: nothing to compare
                QList<int> roles;
                for (int f = 0; f < m_keys.size(); ++f)
                    if (m_rows.at(i).value(m_keys.at(f)) != row.value(m_keys.at(f)))
                        roles.append(firstRole + 1 + f);
                if (!roles.isEmpty() || m_rows.at(i) != row) {
                    m_rows[i] = row;
                    roles << firstRole << Qt::DisplayRole;
                    const QModelIndex changed = index(int(i));
                    emit dataChanged(changed, changed, roles);
                }
            }
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < rows.size() && !(i < m_rows.size() && target.at(i) == end))
            ++end;
        beginInsertRows(QModelIndex(), int(i), int(end - 1));
        m_rows.insert(i, end - i, QVariantMap());
        target.insert(i, end - i, -1);
        for (qsizetype n = i; n < end; ++n) {
            m_rows[n] = rows.at(n);
            target[n] = n;
        }
        endInsertRows();
        i = end;
    }
    if (m_rows.size() != old)
        emit countChanged();
}
