#pragma once

// The window's own menu bar by keys, as the desktop has it. F10 opens the bar's first menu on its
// first entry (F10 again closes it), and a title's mnemonic (Alt+R, Alt+N) opens its menu the same
// way (pressed again, it is open on its first entry again, never closed; the Alt key alone leaves
// an open menu as it is); while a menu of the bar has the keys, Left and Right go to the menu
// beside it in the bar's reading direction (into and out of a submenu where the entry has one, as
// the menu itself does), Up, Down and Return choose, and Escape closes the menu and the focus goes
// back where it was. Keys go to what is on top: F10 opens nothing while a sheet holds the
// keyboard, and a menu opened over a card or the search has their keys until it closes.

#include "Views/Keyboard/WindowFilter.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class MenuBarKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The window's MenuBar.
    Q_PROPERTY(QQuickItem *menuBar READ menuBar WRITE setMenuBar NOTIFY menuBarChanged)

public:
    explicit MenuBarKeys(QObject *parent = nullptr);
    ~MenuBarKeys() override;

    QQuickItem *menuBar() const { return m_menuBar; }
    void setMenuBar(QQuickItem *bar);

    // The bar's titles (its MenuBarItems), in order, and the menu of each.
    QList<QQuickItem *> titles() const;
    static QObject *menuOf(const QQuickItem *title);
    // The item a menu (a Popup) is drawn in, which holds the keyboard while the menu has it.
    static QQuickItem *popupItemOf(const QObject *menu);
    // The title whose menu, or a submenu of it, holds the keyboard now; -1 for none.
    int titleWithKeys(bool *inSubmenu = nullptr) const;

    // Opens the menu of the `index`th title on its first entry.
    Q_INVOKABLE void openMenu(int index);

signals:
    void menuBarChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // The titles' mnemonics come to this object (the bar's titles made since are watched too).
    void watchTitles();

private:
    void closeMenu(int index);
    void openByMnemonic(int index);

    QPointer<QQuickItem> m_menuBar;
    WindowFilter m_window{this};
};
