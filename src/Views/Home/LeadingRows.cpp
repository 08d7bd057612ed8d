/*
 * Mirrors the head of a source list as a flat model, passing a model's roles and data through or
 * wrapping an array's elements. setSource and setLimit choose what is mirrored; after that the
 * source model's own signals drive the changes. m_shown is the row count the views have been told,
 * so it moves only between matching begin and end calls. Changes among those rows are replayed at
 * their place first, then settleTail corrects the end against the list's size and the limit.
 */
#include "Views/Home/LeadingRows.h"

#include <QJSValue>

#include <algorithm>

LeadingRows::LeadingRows(QObject *parent)
    : QAbstractListModel(parent) {}

void LeadingRows::setSource(const QVariant &source) {
    QVariant value = source;
    // An array assigned from QML can arrive wrapped in a QJSValue, which has to be unwrapped
    // before it converts to an object or a list.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    QAbstractItemModel *model = qobject_cast<QAbstractItemModel *>(value.value<QObject *>());
    const QVariantList array = model ? QVariantList() : value.toList();
    if (model && model == m_model)
        return;
    // When the source model is destroyed, m_model is already null and both arrays are empty, so
    // only the validity comparison lets the cleared source through to the reset.
    if (!model && !m_model && array == m_array && m_source.isValid() == source.isValid())
        return;

    // A new source can bring other roles, and views take up new role names only after a reset, so
    // the swap is not replayed as row changes.
    beginResetModel();
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    m_model = model;
    m_array = array;
    connectModel();
    const int before = m_shown;
    m_shown = std::min(sourceRows(), m_limit);
    endResetModel();
    if (m_shown != before)
        emit countChanged();
    emit sourceChanged();
}

void LeadingRows::setLimit(int limit) {
    limit = std::max(limit, 0);
    if (limit == m_limit)
        return;
    m_limit = limit;
    const int before = m_shown;
    settleTail();
    emit limitChanged();
    if (m_shown != before)
        emit countChanged();
}

int LeadingRows::sourceRows() const {
    if (m_model)
        return m_model->rowCount();
    return int(m_array.size());
}

int LeadingRows::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_shown;
}

QVariant LeadingRows::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_shown)
        return {};
    if (m_model)
        return m_model->data(m_model->index(index.row(), 0), role);
    if (role == modelDataRole || role == Qt::DisplayRole)
        return m_array.value(index.row());
    return {};
}

QHash<int, QByteArray> LeadingRows::roleNames() const {
    if (m_model)
        return m_model->roleNames();
    return {{modelDataRole, QByteArrayLiteral("modelData")}};
}

void LeadingRows::settleTail() {
    // With 3 rows shown, a list of 8 and a limit of 5, rows 3 to 4 are inserted; lowering the
    // limit to 2 then removes rows 2 to 4.
    const int wanted = std::min(sourceRows(), m_limit);
    if (wanted > m_shown) {
        beginInsertRows(QModelIndex(), m_shown, wanted - 1);
        m_shown = wanted;
        endInsertRows();
    } else if (wanted < m_shown) {
        beginRemoveRows(QModelIndex(), wanted, m_shown - 1);
        m_shown = wanted;
        endRemoveRows();
    }
}

void LeadingRows::connectModel() {
    if (!m_model)
        return;
    QAbstractItemModel *model = m_model;
    // Moves and layout changes can carry rows across the limit in either direction, so they are
    // answered with a whole reset instead of being translated.
    m_connections << connect(model, &QAbstractItemModel::rowsInserted, this, &LeadingRows::sourceInserted)
                  << connect(model, &QAbstractItemModel::rowsRemoved, this, &LeadingRows::sourceRemoved)
                  << connect(model, &QAbstractItemModel::dataChanged, this, &LeadingRows::sourceDataChanged)
                  << connect(model, &QAbstractItemModel::modelReset, this, &LeadingRows::sourceReset)
                  << connect(model, &QAbstractItemModel::rowsMoved, this, &LeadingRows::sourceReset)
                  << connect(model, &QAbstractItemModel::layoutChanged, this, &LeadingRows::sourceReset)
                  << connect(model, &QObject::destroyed, this, [this] { setSource(QVariant()); });
}

void LeadingRows::sourceInserted(const QModelIndex &parent, int first, int last) {
    if (parent.isValid())
        return;
    const int before = m_shown;
    // Inserted among the rows shown: they come in at their place (no more than the limit holds),
    // and the rows they push past the limit go at the end.
    if (first < m_shown) {
        // With a limit of 5 and 5 rows shown, two rows inserted at 1 give rows 1 to 2 and m_shown
        // 7; settleTail then removes rows 5 to 6, and the count ends where it began.
        const int end = std::min(last, m_limit - 1);
        beginInsertRows(QModelIndex(), first, end);
        m_shown += end - first + 1;
        endInsertRows();
    }
    settleTail();
    if (m_shown != before)
        emit countChanged();
}

void LeadingRows::sourceRemoved(const QModelIndex &parent, int first, int last) {
    if (parent.isValid())
        return;
    const int before = m_shown;
    // Removed among the rows shown: they go, and the rows after the limit move up into the room.
    if (first < m_shown) {
        // With a limit of 5 and a list of 8, removing rows 1 to 2 leaves 3 shown; settleTail then
        // inserts rows 3 to 4 from the 6 that remain.
        const int end = std::min(last, m_shown - 1);
        beginRemoveRows(QModelIndex(), first, end);
        m_shown -= end - first + 1;
        endRemoveRows();
    }
    settleTail();
    if (m_shown != before)
        emit countChanged();
}

void LeadingRows::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                    const QList<int> &roles) {
    if (topLeft.parent().isValid() || topLeft.row() >= m_shown)
        return;
    // With 5 rows shown, a change of rows 3 to 9 is passed on as rows 3 to 4, because the views
    // know no row beyond.
    emit dataChanged(index(topLeft.row()), index(std::min(bottomRight.row(), m_shown - 1)), roles);
}

void LeadingRows::sourceReset() {
    const int before = m_shown;
    beginResetModel();
    m_shown = std::min(sourceRows(), m_limit);
    endResetModel();
    if (m_shown != before)
        emit countChanged();
}
