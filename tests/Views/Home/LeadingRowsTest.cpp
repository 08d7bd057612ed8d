// The first rows of a list as a model of their own: what a view holds follows the list and the
// limit through every change, as the changes of the rows it holds.

#include "Views/Home/LeadingRows.h"
#include "ViewModels/RecordListModel.h"

#include <QJSEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QList<QVariantMap> rows(const QStringList &slugs) {
    QList<QVariantMap> out;
    for (const QString &slug : slugs)
        out << QVariantMap{{QStringLiteral("slug"), slug}};
    return out;
}

// The slugs the model gives, in order.
QStringList shown(const QAbstractItemModel &model) {
    const int slugRole = model.roleNames().key("slug");
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i, 0), slugRole).toString();
    return out;
}

// A view's copy of the rows, kept by the change signals alone.
class Mirror : public QObject {
public:
    explicit Mirror(QAbstractItemModel &model)
        : m_model(model) {
        reset();
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) {
                    for (int i = first; i <= last; ++i)
                        slugs.insert(i, slugAt(i));
                });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int last) { slugs.remove(first, last - first + 1); });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { reset(); });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to) {
                    for (int i = from.row(); i <= to.row(); ++i)
                        slugs[i] = slugAt(i);
                });
    }
    QStringList slugs;

private:
    QString slugAt(int row) const {
        return m_model.data(m_model.index(row, 0), m_model.roleNames().key("slug")).toString();
    }
    void reset() { slugs = shown(m_model); }
    QAbstractItemModel &m_model;
};

} // namespace

TEST(LeadingRows, HoldsTheFirstRowsOfTheListThroughEveryChange) {
    RecordListModel list({QStringLiteral("slug")});
    list.setRows(rows({"a", "b", "c", "d", "e"}));
    LeadingRows leading;
    leading.setSource(QVariant::fromValue(&list));
    EXPECT_EQ(leading.rowCount(), 0) << "no limit, no rows";
    QSignalSpy counts(&leading, &LeadingRows::countChanged);
    leading.setLimit(3);
    EXPECT_EQ(shown(leading), QStringList({"a", "b", "c"}));
    EXPECT_EQ(leading.count(), 3);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(leading.roleNames(), list.roleNames()) << "the list's roles, record and fields";

    Mirror view(leading);
    const auto agrees = [&](const QStringList &expected) {
        return shown(leading) == expected && view.slugs == expected;
    };
    // The limit moves: rows come and go at the end.
    leading.setLimit(4);
    EXPECT_TRUE(agrees({"a", "b", "c", "d"}));
    leading.setLimit(2);
    EXPECT_TRUE(agrees({"a", "b"}));
    leading.setLimit(9);
    EXPECT_TRUE(agrees({"a", "b", "c", "d", "e"}));
    leading.setLimit(3);

    // The list changes among the rows shown, past them, or all at once.
    list.insertRowsAt(1, rows({"x", "y"}));
    EXPECT_TRUE(agrees({"a", "x", "y"}));
    list.insertRowsAt(0, rows({"p", "q", "r", "s"}));
    EXPECT_TRUE(agrees({"p", "q", "r"}));
    list.appendRows(rows({"z"}));
    EXPECT_TRUE(agrees({"p", "q", "r"}));
    list.syncByKey(rows({"q", "r", "s", "a", "x"}), QStringLiteral("slug"));
    EXPECT_TRUE(agrees({"q", "r", "s"}));
    list.updateRow(1, {{QStringLiteral("slug"), QStringLiteral("R")}});
    EXPECT_TRUE(agrees({"q", "R", "s"}));
    list.updateRow(4, {{QStringLiteral("slug"), QStringLiteral("X")}});
    EXPECT_TRUE(agrees({"q", "R", "s"}));
    list.setRows(rows({"m", "n"}));
    EXPECT_TRUE(agrees({"m", "n"}));
    list.setRows(rows({"m", "n", "o", "u"}));
    EXPECT_TRUE(agrees({"m", "n", "o"}));
    EXPECT_EQ(leading.count(), 3);

    // The list goes: no rows.
    leading.setSource(QVariant());
    EXPECT_TRUE(agrees({}));
}

// An array (a QML list of texts) gives each element as `modelData`.
TEST(LeadingRows, GivesTheElementsOfAnArrayAsModelData) {
    QJSEngine engine;
    LeadingRows leading;
    leading.setLimit(2);
    leading.setSource(QVariant::fromValue(engine.evaluate(QStringLiteral("['one', 'two', 'three']"))));
    ASSERT_EQ(leading.rowCount(), 2);
    const int role = leading.roleNames().key("modelData");
    EXPECT_EQ(leading.data(leading.index(1, 0), role).toString(), QStringLiteral("two"));
    leading.setLimit(5);
    EXPECT_EQ(leading.rowCount(), 3);
    leading.setSource(QVariantList{QStringLiteral("solo")});
    EXPECT_EQ(leading.rowCount(), 1);
    EXPECT_EQ(leading.data(leading.index(0, 0), role).toString(), QStringLiteral("solo"));
}
