// An item hidden from screen readers (`ScreenReader.hidden`, what a card or a sheet covers) as it
// meets the accessible tree, also once it is gone.

#include "TestSupport.h"

#include "Views/Keyboard/ScreenReader.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <new>

// A page destroyed while hidden (covered, then closed) leaves nothing hidden behind it: an item
// made later at the same address (the allocator hands freed memory out again) is read. Kept
// hidden, that address made a text of a page opened later an invisible node with nothing in it.
TEST(ScreenReader, AnItemMadeWhereAHiddenOneWasIsRead) {
    const bool wasActive = QAccessible::isActive();
    QAccessible::setActive(true);
    QQuickWindow window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    alignas(QQuickItem) unsigned char place[sizeof(QQuickItem)];
    const auto makeItem = [&] {
        auto *item = new (place) QQuickItem(window.contentItem());
        item->setSize({100, 20});
        return item;
    };
    QQuickItem *covered = makeItem();
    auto *reader = new ScreenReader(covered);
    reader->setHidden(true);
    QAccessibleInterface *hiddenNode = QAccessible::queryAccessibleInterface(covered);
    const bool hidden = hiddenNode && hiddenNode->state().invisible;
    covered->~QQuickItem();
    ASSERT_TRUE(hidden);

    // A plain item is no node of its own (what is in it is read in its place); taken for the
    // hidden one, it would stand in the tree as an invisible node with nothing in it.
    QQuickItem *fresh = makeItem();
    const QAccessibleInterface *node = QAccessible::queryAccessibleInterface(fresh);
    EXPECT_TRUE(!node || !node->state().invisible);
    fresh->~QQuickItem();
    QAccessible::setActive(wasActive);
}
