// Keeping rows by key: a view's delegates survive changes of their rows' fields.

#include "ViewModels/RecordListModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QVariantMap rec(const QString &id, int value) {
    return {
        {QStringLiteral("id"), id}, {QStringLiteral("value"), value}, {QStringLiteral("name"), id.toUpper()}};
}

QStringList ids(const RecordListModel &model) {
    QStringList out;
    for (const QVariantMap &row : model.rows())
        out << row.value(QStringLiteral("id")).toString();
    return out;
}

} // namespace

TEST(RecordListModel, SyncByKeyKeepsRowsAndReportsOnlyChangedFields) {
    RecordListModel model({QStringLiteral("id"), QStringLiteral("value"), QStringLiteral("name")});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const int valueRole = model.roleNames().key("value");
    const int nameRole = model.roleNames().key("name");

    model.syncByKey({rec("a", 1), rec("b", 1), rec("c", 1)}, QStringLiteral("id"));
    EXPECT_EQ(ids(model), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(inserts.size(), 3);

    // A tick: one field of one row. Nothing is inserted, removed or reset.
    inserts.clear();
    model.syncByKey({rec("a", 1), rec("b", 2), rec("c", 1)}, QStringLiteral("id"));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 1);
    const auto roles = changes[0][2].value<QList<int>>();
    EXPECT_TRUE(roles.contains(valueRole));
    EXPECT_FALSE(roles.contains(nameRole));
    EXPECT_EQ(model.data(model.index(1), valueRole), 2);

    // The same rows again: no signal at all.
    changes.clear();
    model.syncByKey({rec("a", 1), rec("b", 2), rec("c", 1)}, QStringLiteral("id"));
    EXPECT_TRUE(changes.isEmpty());

    // Reordered, one gone, one new: moves, a removal and an insertion.
    model.syncByKey({rec("c", 1), rec("d", 1), rec("a", 1)}, QStringLiteral("id"));
    EXPECT_EQ(ids(model), (QStringList{"c", "d", "a"}));
    EXPECT_EQ(removes.size(), 1);
    EXPECT_EQ(inserts.size(), 1);
    EXPECT_EQ(moves.size(), 1);

    // A key held twice is kept once per occurrence; emptied, the list is empty.
    model.syncByKey({rec("a", 1), rec("a", 2)}, QStringLiteral("id"));
    EXPECT_EQ(ids(model), (QStringList{"a", "a"}));
    model.syncByKey({rec("a", 3)}, QStringLiteral("id"));
    EXPECT_EQ(ids(model), QStringList{"a"});
    EXPECT_EQ(model.data(model.index(0), valueRole), 3);
    model.syncByKey({}, QStringLiteral("id"));
    EXPECT_EQ(model.count(), 0);
    EXPECT_TRUE(resets.isEmpty());
}
