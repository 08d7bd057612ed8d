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

    // New rows side by side come in as one insertion.
    model.syncByKey({rec("a", 1), rec("b", 1), rec("c", 1)}, QStringLiteral("id"));
    EXPECT_EQ(ids(model), (QStringList{"a", "b", "c"}));
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts[0][1].toInt(), 0);
    EXPECT_EQ(inserts[0][2].toInt(), 2);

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

// A row that goes elsewhere in a long list (a download filed from the top of the page into its
// history) is one move, whichever way it goes; the rows it passes stay where they are.
TEST(RecordListModel, SyncByKeyMovesOnlyTheRowsThatLeftTheirOrder) {
    RecordListModel model({QStringLiteral("id"), QStringLiteral("value"), QStringLiteral("name")});
    QList<QVariantMap> rows;
    for (int i = 0; i < 200; ++i)
        rows.append(rec(QStringLiteral("r%1").arg(i), i));
    model.syncByKey(rows, QStringLiteral("id"));
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy structural(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    const auto expectOrder = [&](const QList<QVariantMap> &wanted) {
        QStringList out;
        for (const QVariantMap &row : wanted)
            out << row.value(QStringLiteral("id")).toString();
        EXPECT_EQ(ids(model), out);
    };
    struct Case {
        const char *name;
        int from;
        int to;
    };
    for (const Case &c : {Case{"top to far below", 0, 150}, Case{"far below to the top", 150, 0},
                          Case{"one step down", 10, 11}, Case{"end to middle", 199, 100}}) {
        SCOPED_TRACE(c.name);
        moves.clear();
        rows.move(c.from, c.to);
        model.syncByKey(rows, QStringLiteral("id"));
        expectOrder(rows);
        EXPECT_EQ(moves.size(), 1);
    }
    // Two rows trade places with a third gone and a new one in: still only the rows that left.
    moves.clear();
    rows.removeAt(50);
    rows.move(5, 120);
    rows.move(130, 3);
    rows.insert(60, rec(QStringLiteral("new"), 0));
    model.syncByKey(rows, QStringLiteral("id"));
    expectOrder(rows);
    EXPECT_EQ(moves.size(), 2);
    EXPECT_EQ(structural.size(), 1);
    EXPECT_TRUE(changes.isEmpty()) << "no row's fields changed";
}
