/*
 * Presents the navigation stack as list rows, bottom page first. The rows are a copy taken at
 * construction; each historyChanged runs sync, which compares that copy with the new stack and
 * reports just the differences, so rows of pages that stay are not rebuilt.
 */
#include "Views/DetailLayerModel.h"

DetailLayerModel::DetailLayerModel(AppState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(&state)
    , m_pages(state.history().stack) {
    connect(&state, &AppState::historyChanged, this, &DetailLayerModel::sync);
}

int DetailLayerModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant DetailLayerModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_pages.size())
        return {};
    const NavPath &page = m_pages.at(index.row());
    switch (role) {
    case IdRole:
        return page.id.toString(QUuid::WithoutBraces);
    case SlugRole:
        return page.slug;
    case KindRole:
        return NavPath::kindName(page.kind);
    case ContentTypeRole:
        return page.contentType ? contentTypeRawValue(*page.contentType) : QString();
    case TitleRole:
        return page.displayTitle();
    case DepthRole:
        return index.row() + 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> DetailLayerModel::roleNames() const {
    return {{IdRole, "pageId"},   {SlugRole, "slug"},  {KindRole, "kind"}, {ContentTypeRole, "contentType"},
            {TitleRole, "title"}, {DepthRole, "depth"}};
}

void DetailLayerModel::sync() {
    if (!m_state)
        return;
    const QList<NavPath> next = m_state->history().stack;
    int same = 0;
    // Finds the leading pages both stacks share by id. From A, B, C to A, D it stops at 1: rows 1
    // and 2 are removed, then D is inserted at row 1.
    while (same < m_pages.size() && same < next.size() && m_pages.at(same).id == next.at(same).id)
        ++same;
    const int before = int(m_pages.size());
    if (same < before) {
        beginRemoveRows({}, same, before - 1);
        m_pages.erase(m_pages.begin() + same, m_pages.end());
        endRemoveRows();
    }
    for (int i = 0; i < same; ++i) {
        // The same id with other contents updates the row in place, so its view is kept.
        if (m_pages.at(i) == next.at(i))
            continue;
        m_pages[i] = next.at(i);
        emit dataChanged(index(i), index(i));
    }
    if (same < next.size()) {
        beginInsertRows({}, same, int(next.size()) - 1);
        for (int i = same; i < next.size(); ++i)
            m_pages.append(next.at(i));
        endInsertRows();
    }
    // Replacing a page by another removes and inserts a row but leaves the count as it was, so
    // nothing is signalled.
    if (before != m_pages.size())
        emit countChanged();
}
