// Every main screen as a screen reader reads it: the window's accessible tree, walked from the
// top, holds no shown control that can take the focus or be pressed without a name, and none
// whose role is not a control's; every dialog is named; no two items of one list have the same
// name; radio buttons stand in a named group with one of them checked, and the settings' choices
// are such groups; and every text a sighted user reads there is read by the screen reader too. A
// failure names the screen and the item's path.

#include "DrivenApp.h"
#include "Platform/Desktop/StatusItem.h"
#include "Platform/Storage/UserDefaults.h"
#include "StandInSignIn.h"
#include "Utilities/PersianFormatter.h"
#include "Views/Apps/Detail/AppDetailPage.h"
#include "Views/Apps/Detail/CompatibilityPresentation.h"
#include "Views/Auth/SignInCard.h"
#include "Views/Components/Connection/ConnectionViews.h"
#include "Views/Components/Connection/SettingsWarning.h"
#include "Views/Keyboard/OnScreen.h"
#include "Views/Keyboard/ScreenReader.h"
#include "Views/Search/SearchOverlay.h"
#include "Views/Search/SpotlightLayout.h"
#include "Views/UpdateSheetModel.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqml.h>
#include <algorithm>
#include <functional>

namespace {

// Roles a control that takes the focus or can be pressed may have.
bool isControlRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::List:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Dialog:
        return true;
    default:
        return false;
    }
}

bool isPressableRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ListItem:
    case QAccessible::EditableText:
        return true;
    default:
        return false;
    }
}

// Qt's text field withholds the name of a password field from the tree and tells its
// placeholder as the description: such a field passes with a description.
bool describedPasswordField(QAccessibleInterface *node) {
    return node->role() == QAccessible::EditableText && node->state().passwordEdit &&
           !node->text(QAccessible::Description).trimmed().isEmpty();
}

QString describe(QAccessibleInterface *node) {
    QObject *object = node->object();
    QString label = object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?");
    if (object && !object->objectName().isEmpty())
        label += u'#' + object->objectName();
    const QString name = node->text(QAccessible::Name);
    if (!name.isEmpty())
        label += QStringLiteral(" \"") + name + u'"';
    return label;
}

bool shown(QAccessibleInterface *node) {
    return node && node->isValid() && !node->state().invisible;
}

// The faults of a node's children taken together: two items of one list with the same name, and
// radio buttons outside a named group or in a group with no checked one or more than one.
// The named groups with one checked radio button met by the walk.
int choiceGroups = 0;

void checkChildren(QAccessibleInterface *node, const QString &here, QStringList &faults) {
    const QAccessible::Role role = node->role();
    QHash<QString, int> names;
    int radios = 0;
    int checked = 0;
    // A list is read top to bottom, as it is drawn.
    qreal top = -1e9;
    QString above;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!shown(child))
            continue;
        if (auto *item = qobject_cast<QQuickItem *>(child->object());
            item && role == QAccessible::List && child->role() != QAccessible::ScrollBar) {
            const qreal at = item->mapToScene(QPointF(0, 0)).y();
            if (at < top - 1)
                faults.append(QStringLiteral("read before what is drawn above it (\"%1\"): ").arg(above) +
                              here + QStringLiteral(" / ") + describe(child));
            top = std::max(top, at);
            above = child->text(QAccessible::Name);
        }
        const QString name = child->text(QAccessible::Name).trimmed();
        if (role == QAccessible::List && !name.isEmpty() && ++names[name] == 2)
            faults.append(QStringLiteral("the same name twice in a list: \"%1\" in ").arg(name) + here);
        if (child->role() == QAccessible::RadioButton) {
            ++radios;
            if (child->state().checked)
                ++checked;
        }
    }
    if (radios == 0)
        return;
    if (role != QAccessible::Grouping || node->text(QAccessible::Name).trimmed().isEmpty())
        faults.append(QStringLiteral("radio buttons outside a named group: ") + here);
    else if (checked != 1)
        faults.append(QStringLiteral("%1 checked radio buttons in the group: ").arg(checked) + here);
    else
        ++choiceGroups;
}

// The pages a layer covers whole, set by a screen: nothing inside them may be read.
QList<QPointer<QQuickItem>> coveredPages;
// Every shown node met by the walk, by role and name, and the items they stand for.
QList<std::pair<QAccessible::Role, QString>> readNodes;
QList<QPointer<QQuickItem>> readItems;
// Words as a reader says them: letters and digits, every other mark (a bullet, a full stop, a
// comma) taken as a space between them.
QString spokenWords(const QString &text) {
    QString out = text;
    for (QChar &c : out)
        if (!c.isLetterOrNumber())
            c = u' ';
    return out.simplified();
}

// What each shown node of an item says (its name and description), with its role.
struct ReadNode {
    QPointer<QQuickItem> item;
    QAccessible::Role role;
    QString words;
};
QList<ReadNode> readWords;

// What is drawn and not read: a divider between a menu's groups, a bullet or an arrow (a text
// with no letter or digit), a lone letter (an avatar's, beside the name it begins), a key's cap
// beside the words that say what the key does; and the placeholder an empty field shows, which
// is not its text.
void checkDecoration(QAccessibleInterface *node, const QString &here, QStringList &faults) {
    const QAccessible::Role role = node->role();
    if (role == QAccessible::Separator)
        faults.append(QStringLiteral("a divider read: ") + here);
    if (role == QAccessible::StaticText) {
        const QString words = spokenWords(node->text(QAccessible::Name));
        if (words.isEmpty())
            faults.append(QStringLiteral("marks read as a text: ") + here);
        else if (words.size() == 1 && words.at(0).isLetter())
            faults.append(QStringLiteral("a lone letter read: ") + here);
        if (node->object() && node->object()->objectName() == QLatin1String("keyCap"))
            faults.append(QStringLiteral("a key's cap read: ") + here);
    }
    if (role == QAccessible::EditableText && node->object() &&
        node->object()->property("text").toString().isEmpty()) {
        const QString value = node->text(QAccessible::Value);
        QAccessibleTextInterface *text = node->textInterface();
        const QString content = text ? text->text(0, text->characterCount()) : QString();
        if (!value.isEmpty() || !content.isEmpty())
            faults.append(
                QStringLiteral("an empty field read as \"%1\": ").arg(value.isEmpty() ? content : value) +
                here);
    }
}

// Walks the shown part of the tree; every fault is one line with the item's path.
void walk(QAccessibleInterface *node, const QString &path, QStringList &faults, int &controls,
          int depth = 0) {
    if (!node || !node->isValid() || depth > 200)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    const QString here = path + QStringLiteral(" / ") + describe(node);
    const QAccessible::Role role = node->role();
    readNodes.append({role, node->text(QAccessible::Name).trimmed()});
    if ((role == QAccessible::Dialog || role == QAccessible::Window || role == QAccessible::PopupMenu) &&
        node->text(QAccessible::Name).trimmed().isEmpty())
        faults.append(QStringLiteral("unnamed dialog, window or menu: ") + here);
    checkDecoration(node, here, faults);
    // A name is read as it is written: markup in it would be read out.
    if (const QString name = node->text(QAccessible::Name); name.contains(QLatin1String("</")))
        faults.append(QStringLiteral("markup in a name: ") + here);
    if (auto *item = qobject_cast<QQuickItem *>(node->object())) {
        readItems.append(item);
        readWords.append(
            {item, role,
             spokenWords(node->text(QAccessible::Name) + u' ' + node->text(QAccessible::Description))});
        for (const QPointer<QQuickItem> &page : std::as_const(coveredPages))
            if (page && (page == item || page->isAncestorOf(item))) {
                faults.append(QStringLiteral("read under the page on top: ") + here);
                return;
            }
    }

    // Takes the focus by Tab (the tree also calls texts focusable, for reading).
    const auto *quick = qobject_cast<QQuickItem *>(node->object());
    const bool focusable = quick && quick->activeFocusOnTab() && quick->isEnabled();
    if (focusable || isPressableRole(role)) {
        ++controls;
        if (node->text(QAccessible::Name).trimmed().isEmpty() && !describedPasswordField(node))
            faults.append(QStringLiteral("no name: ") + here);
        // A text the keyboard stops on so that a reader meets it (an item's description) is read
        // as a named text.
        const bool readByTab =
            role == QAccessible::StaticText && !node->text(QAccessible::Name).trimmed().isEmpty();
        if (focusable && !isControlRole(role) && !readByTab)
            faults.append(QStringLiteral("role %1 for a focusable item: ").arg(int(role)) + here);
    }
    checkChildren(node, here, faults);
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), here, faults, controls, depth + 1);
}

// The words a text item shows: a text's or a label's own, a service text's without its markup;
// none for any other item.
QString shownWords(const QQuickItem *item) {
    if (item->inherits("QQuickText"))
        return spokenWords(item->property("text").toString());
    if (item->inherits("HTMLTextView"))
        return spokenWords(item->property("plainText").toString());
    return {};
}

// Whether a screen reader reads the words a text item shows. They are read when a node of the tree
// says them (in its name or its description) and that node stands for the text itself, for an
// item around it (a label inside a control or a row that the control's name carries, a verdict's
// title inside its box read whole), or for a control beside it (a field's placeholder laid over
// the field that it names).
bool readAloud(const QQuickItem *text, const QString &words) {
    return std::any_of(readWords.cbegin(), readWords.cend(), [&](const ReadNode &node) {
        if (!node.item || !node.words.contains(words))
            return false;
        return node.item == text || node.item->isAncestorOf(text) ||
               (isControlRole(node.role) && node.item->parentItem() == text->parentItem());
    });
}

// The texts a sighted user reads under `at` that the walk did not read, one fault each. A text is
// seen when it and every item around it are visible and not transparent, and nothing covers it
// from the reader on purpose (a page under the page on top, what a card or a sheet hides behind
// its backdrop); a text without a letter or a digit (a bullet, a separator) is decoration.
void checkTextsRead(QQuickItem *at, const QString &screen, QStringList &faults) {
    if (!at || !at->isVisible() || qFuzzyIsNull(at->opacity()))
        return;
    for (const QPointer<QQuickItem> &page : std::as_const(coveredPages))
        if (page == at)
            return;
    if (auto *reader = qobject_cast<ScreenReader *>(qmlAttachedPropertiesObject<ScreenReader>(at, false));
        reader && reader->hidden())
        return;
    if (const QString words = shownWords(at); !words.isEmpty() && !readAloud(at, words)) {
        QString path;
        for (const QQuickItem *up = at; up; up = up->parentItem())
            if (!up->objectName().isEmpty()) {
                path = up->objectName();
                break;
            }
        faults.append(QStringLiteral("text not read: \"%1\" (%2, in %3) on %4")
                          .arg(words, QString::fromLatin1(at->metaObject()->className()), path, screen));
    }
    for (QQuickItem *child : at->childItems())
        checkTextsRead(child, screen, faults);
}

// Words read twice: a text inside a control or a row (a button, a tab, a link, a list item...)
// whose name already says them, read again on its own as a reader's review walks into it.
bool namesWhatIsInside(QAccessible::Role role) {
    return isPressableRole(role) && role != QAccessible::EditableText;
}

void checkReadOnce(const QString &screen, QStringList &faults) {
    for (const ReadNode &text : std::as_const(readWords)) {
        if (!text.item || (text.role != QAccessible::StaticText && text.role != QAccessible::Heading) ||
            text.words.isEmpty())
            continue;
        for (const ReadNode &control : std::as_const(readWords))
            // Also a text read whole by its name (a sheet's message) around the texts it draws.
            if (control.item &&
                (namesWhatIsInside(control.role) || control.role == QAccessible::StaticText) &&
                control.item->isAncestorOf(text.item) &&
                (u' ' + control.words + u' ').contains(u' ' + text.words + u' ')) {
                faults.append(
                    QStringLiteral("read twice: \"%1\", in the name of the control around it \"%2\" on %3")
                        .arg(text.words, control.words, screen));
                break;
            }
    }
}

// The control or row a control stands in: the nearest node above it with a control's role.
QQuickItem *rowAround(const QQuickItem *control) {
    QQuickItem *nearest = nullptr;
    for (const ReadNode &node : std::as_const(readWords))
        if (node.item && namesWhatIsInside(node.role) && node.item != control &&
            node.item->isAncestorOf(control) && (!nearest || nearest->isAncestorOf(node.item)))
            nearest = node.item;
    return nearest;
}

// Controls inside rows or cards that do not say what they act on: two controls of the same name
// in the rows of two different items (two «لغو دانلود», two «دریافت») sound the same to a reader.
// One item shown twice (a store-front card in two sections) is the same item.
void checkControlsSayTheirRow(const QString &screen, QStringList &faults) {
    // Per control name: the names of the rows it stands in, and whether each says its row (shares
    // a word with the row's name).
    QHash<QString, QStringList> rowsOfName;
    QHash<QString, bool> saysItsRow;
    for (const ReadNode &node : std::as_const(readWords)) {
        if (!node.item || !namesWhatIsInside(node.role) || node.role == QAccessible::ListItem ||
            node.words.isEmpty())
            continue;
        QQuickItem *row = rowAround(node.item);
        if (!row)
            continue;
        QString rowWords;
        for (const ReadNode &around : std::as_const(readWords))
            if (around.item == row)
                rowWords = around.words;
        const QStringList own = node.words.split(u' ');
        const QStringList ofRow = rowWords.split(u' ');
        const bool says =
            std::any_of(own.cbegin(), own.cend(), [&](const QString &w) { return ofRow.contains(w); });
        QStringList &rows = rowsOfName[node.words];
        if (!rows.contains(rowWords))
            rows.append(rowWords);
        if (!saysItsRow.contains(node.words))
            saysItsRow[node.words] = true;
        saysItsRow[node.words] = saysItsRow[node.words] && says;
    }
    for (auto it = rowsOfName.cbegin(); it != rowsOfName.cend(); ++it)
        if (it.value().size() > 1 && !saysItsRow.value(it.key()))
            faults.append(
                QStringLiteral("a control that does not say what it acts on: \"%1\", in \"%2\" on %3")
                    .arg(it.key(), it.value().join(QStringLiteral("\" and \"")), screen));
}

// Whether `item` and every item around it are visible and not transparent.
bool seenWhole(const QQuickItem *item) {
    for (const QQuickItem *at = item; at; at = at->parentItem())
        if (!at->isVisible() || qFuzzyIsNull(at->opacity()))
            return false;
    return true;
}

void collectCovers(QQuickItem *at, QList<QQuickItem *> &covers) {
    if (!at->isVisible())
        return;
    if (auto *screen = qobject_cast<OnScreen *>(qmlAttachedPropertiesObject<OnScreen>(at, false));
        screen && screen->covers() && seenWhole(at))
        covers.append(at);
    for (QQuickItem *child : at->childItems())
        collectCovers(child, covers);
}

// Nothing is read that a shown card or sheet covers: an item drawn under the cover, inside the
// area its backdrop dims (the cover's parent).
void checkUnderCovers(QQuickWindow *window, const QString &screen, QStringList &faults) {
    QList<QQuickItem *> covers;
    collectCovers(window->contentItem(), covers);
    for (QQuickItem *cover : std::as_const(covers)) {
        const QQuickItem *area = cover->parentItem() ? cover->parentItem() : cover;
        const QRectF dimmed = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
        for (const QPointer<QQuickItem> &read : std::as_const(readItems)) {
            // What holds the cover (its sheet, its overlay) is not under it.
            if (!read || read->window() != window || read->isAncestorOf(cover) ||
                !OnScreen::drawnOver(cover, read))
                continue;
            const QPointF centre = read->mapToScene(QPointF(read->width() / 2, read->height() / 2));
            if (!dimmed.contains(centre))
                continue;
            QString name = QString::fromLatin1(read->metaObject()->className());
            if (!read->objectName().isEmpty())
                name += u'#' + read->objectName();
            faults.append(QStringLiteral("read under the cover %1: %2 on %3")
                              .arg(cover->objectName().isEmpty()
                                       ? QString::fromLatin1(cover->metaObject()->className())
                                       : cover->objectName(),
                                   name, screen));
            break;
        }
    }
}

// What an announcer says is told wherever the page that holds it is reachable: it keeps no words
// from a reader unless its page is covered too. An announcer drawn under its own page's card (the
// search overlay's) would be taken for a page under a cover, and everything it says would wait.
void checkAnnouncersHeard(QQuickWindow *window, const QString &screen, QStringList &faults) {
    for (Announcer *announcer : window->findChildren<Announcer *>()) {
        QQuickItem *page = announcer->parentItem();
        if (!page || announcer->window() != window)
            continue;
        auto *pageOnScreen = qobject_cast<OnScreen *>(qmlAttachedPropertiesObject<OnScreen>(page, true));
        // A page is reachable unless it is hidden or a cover it does not hold lies over it.
        if (!pageOnScreen || !page->isVisible() || pageOnScreen->underCover())
            continue;
        if (announcer->pending() && !announcer->settling())
            faults.append(
                QStringLiteral("the announcer %1 of a page on screen keeps words from a reader on %2")
                    .arg(announcer->objectName(), screen));
    }
}

// The faults of one window as a screen reader reads it: its controls and dialogs, then its texts.
QStringList readingFaults(QQuickWindow *window, const QString &screen, int &controls) {
    QStringList faults;
    choiceGroups = 0;
    readNodes.clear();
    readItems.clear();
    readWords.clear();
    walk(QAccessible::queryAccessibleInterface(window), screen, faults, controls);
    checkUnderCovers(window, screen, faults);
    checkAnnouncersHeard(window, screen, faults);
    checkTextsRead(window->contentItem(), screen, faults);
    checkReadOnce(screen, faults);
    checkControlsSayTheirRow(screen, faults);
    return faults;
}

class AccessibleTree : public DrivenApp {
protected:
    bool offersClientUpdate() const override { return withUpdateSheet; }

    // The faults of every window of the application that is shown.
    QStringList faultsOf(const char *screen, int *controlCount = nullptr) {
        // The controls take their roles and names when a screen reader is there.
        QAccessible::setActive(true);
        EXPECT_TRUE(nextFrame(window));
        int controls = 0;
        // A part of the screen still coming (an item's facts under its hero, a version's row
        // whose name binds a turn later, on a busy machine) is made between the walk of the tree
        // and that of the texts: the screen is read again each time it has drawn again, for as
        // long as a page may take to come on a loaded machine, and a fault that stays is one.
        QStringList faults = readingFaults(window, QString::fromLatin1(screen), controls);
        if (!faults.isEmpty())
            settleUntil([&] {
                if (!nextFrame(window))
                    return false;
                controls = 0;
                faults = readingFaults(window, QString::fromLatin1(screen), controls);
                return faults.isEmpty();
            });
        if (controlCount)
            *controlCount = controls;
        return faults;
    }

    void select(const char *section) {
        app->appState().select(QString::fromLatin1(section));
        EXPECT_TRUE(nextFrame(window));
    }

    bool withUpdateSheet = false;
};

struct Screen {
    const char *name;
    // Brings the screen up; false when it did not come.
    std::function<bool(AccessibleTree &)> open;
};

} // namespace

TEST_F(AccessibleTree, EveryMainScreenNamesItsControls) {
    const auto wait = [&](const char *name) { return waitForItem(QString::fromLatin1(name)); };
    QString installedId;
    const QList<Screen> screens = {
        {"discover", [&](AccessibleTree &) { return wait("popularSection") && wait("newestSection"); }},
        {"apps list with detail",
         [&](AccessibleTree &) {
             select("apps");
             return wait("appsList") && wait("appDetailView");
         }},
        {"apps list's category menu",
         [&](AccessibleTree &) {
             if (!wait("categoryMenuButton") ||
                 !settleUntil([&] { return item("categoryMenuButton")->isEnabled(); }))
                 return false;
             click("categoryMenuButton");
             auto *menu = window->findChild<QObject *>(QStringLiteral("categoryPopover"));
             return menu && settleUntil([&] { return menu->property("opened").toBool(); });
         }},
        {"categories",
         [&](AccessibleTree &) {
             key(Qt::Key_Escape);
             auto *menu = window->findChild<QObject *>(QStringLiteral("categoryPopover"));
             if (!menu || !settleUntil([&] { return !menu->property("visible").toBool(); }))
                 return false;
             select("categories");
             return wait("appsCategories");
         }},
        {"collection",
         [&](AccessibleTree &) {
             select("discover");
             app->appState().navigateToCollection(QStringLiteral("work-from-home"));
             return wait("collectionCard");
         }},
        {"creator",
         [&](AccessibleTree &) {
             app->appState().clearNavigation();
             app->appState().navigateToCreator(QStringLiteral("noorplex"));
             return wait("creatorTitle");
         }},
        {"app detail",
         [&](AccessibleTree &) {
             app->appState().clearNavigation();
             app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
             return wait("screenshotThumb_0");
         }},
        {"versions modal",
         [&](AccessibleTree &) {
             if (!wait("otherVersionsButton"))
                 return false;
             click("otherVersionsButton");
             return wait("versionsPanel") && wait("versionDownloadButton");
         }},
        {"installed apps, none found",
         [&](AccessibleTree &) {
             app->appState().clearNavigation();
             select("installed");
             return wait("installedSummary") && wait("installedEmptyState");
         }},
        {"installed apps",
         [&](AccessibleTree &) {
             const QString id = scanOneInstalledApp();
             installedId = id;
             select("installed");
             if (id.isEmpty() || !wait("installedTab_installed"))
                 return false;
             click("installedTab_installed");
             return waitForItem(QStringLiteral("installedCard_") + id);
         }},
        {"uninstall question",
         [&](AccessibleTree &) {
             QQuickItem *card = item(QStringLiteral("installedCard_") + installedId);
             return card && QMetaObject::invokeMethod(card, "uninstallApp") &&
                    settleUntil([&] { return itemIn(window->contentItem(), "confirmMessage") != nullptr; });
         }},
        {"installed app's update sheet",
         [&](AccessibleTree &) {
             key(Qt::Key_Escape);
             if (!settleUntil([&] { return itemIn(window->contentItem(), "confirmMessage") == nullptr; }))
                 return false;
             // An application the catalogue has a newer version of: its sheet opens over the page.
             installedtest::makeBundle(
                 testHome() + QStringLiteral("/Apps"), QStringLiteral("Lumina Photo.app"),
                 installedtest::app(QStringLiteral("Lumina Photo"), QStringLiteral("com.example.lumina"),
                                    QStringLiteral("3.1.4")));
             app->appState().installed()->startScanAndCheck();
             return settleUntil([&] {
                 QQuickItem *close = itemIn(window->contentItem(), "sheetClose");
                 return close && close->isVisible();
             });
         }},
        {"settings",
         [&](AccessibleTree &) {
             key(Qt::Key_Escape);
             if (!settleUntil([&] {
                     QQuickItem *close = itemIn(window->contentItem(), "sheetClose");
                     return !close || !close->isVisible();
                 }))
                 return false;
             select("settings");
             return wait("settingsView");
         }},
        {"sign-in, mobile step",
         [&](AccessibleTree &) {
             select("discover");
             click("signInButton");
             return wait("mobileStep");
         }},
        {"sign-in, code step",
         [&](AccessibleTree &) {
             // A number the service does not know: a first sign-in, which asks for the profile.
             type(QStringLiteral("09351234567"));
             key(Qt::Key_Return);
             return wait("codeStep");
         }},
        {"sign-in, profile step",
         [&](AccessibleTree &) {
             type(QStringLiteral("12345"));
             key(Qt::Key_Return);
             return wait("profileStep") && wait("firstNameField");
         }},
        {"search with results",
         [&](AccessibleTree &) {
             key(Qt::Key_Escape);
             if (!settleUntil([&] { return item("loginView") == nullptr; }))
                 return false;
             key(Qt::Key_K, Qt::ControlModifier);
             type(QStringLiteral("ویرایشگر"));
             return wait("result_1");
         }},
        {"downloads",
         [&](AccessibleTree &) {
             key(Qt::Key_Escape);
             key(Qt::Key_Escape);
             if (!settleUntil([&] { return item("searchView") == nullptr; }))
                 return false;
             // A finished download, a paused one and one that runs.
             DownloadService &downloads = *app->appState().downloads();
             const QUuid done = startDirect("frame-cut", "FrameCut");
             if (!settleUntil(
                     [&] { return downloads.item(done) && downloads.item(done)->state.isCompleted(); },
                     20000))
                 return false;
             Answer slow;
             slow.options = QJsonObject{{"bytesPerSecond", 20000}};
             svc.script("GET /files/lumina-photo/*", slow);
             svc.script("GET /files/code-smith/*", slow);
             const QUuid paused = startDirect("lumina-photo", "Lumina Photo");
             if (!settleUntil(
                     [&] { return downloads.item(paused) && downloads.item(paused)->receivedBytes > 0; },
                     20000))
                 return false;
             downloads.pause(paused);
             startDirect("code-smith", "CodeSmith");
             select("downloads");
             return wait("downloadsView") && wait("rowTitle");
         }},
        {"cancel-download sheet",
         [&](AccessibleTree &) {
             click("rowControl_confirmCancel");
             return settleUntil([&] { return itemIn(window->contentItem(), "cancelDownload") != nullptr; });
         }},
        {"connection help",
         [&](AccessibleTree &) {
             key(Qt::Key_Escape);
             if (!settleUntil([&] { return itemIn(window->contentItem(), "cancelDownload") == nullptr; }))
                 return false;
             app->appState().setShowConnectionHelp(true);
             return settleUntil([&] { return itemIn(window->contentItem(), "offlineView") != nullptr; });
         }},
        {"about",
         [&](AccessibleTree &) {
             app->appState().setShowConnectionHelp(false);
             auto *about = window->findChild<QObject *>(QStringLiteral("aboutDialog"));
             return about && QMetaObject::invokeMethod(about, "open") &&
                    settleUntil([&] { return itemIn(window->contentItem(), "aboutName") != nullptr; });
         }},
        {"account popover",
         [&](AccessibleTree &) {
             auto *about = window->findChild<QObject *>(QStringLiteral("aboutDialog"));
             QMetaObject::invokeMethod(about, "close");
             signInAgainst(svc, *app->appState().auth());
             auto *popover = window->findChild<QObject *>(QStringLiteral("userMenu"));
             return wait("accountButton") && popover && QMetaObject::invokeMethod(popover, "open") &&
                    settleUntil([&] { return itemIn(window->contentItem(), "signOutButton") != nullptr; });
         }},
        {"client update sheet",
         [&](AccessibleTree &) {
             QMetaObject::invokeMethod(window->findChild<QObject *>(QStringLiteral("userMenu")), "close");
             ApplicationInfo release;
             release.latestVersion = QStringLiteral("2.1.0");
             app->appState().setAppUpdate(release);
             app->appState().setShowAppUpdateSheet(true);
             return settleUntil(
                 [&] { return itemIn(window->contentItem(), "applicationUpdateView") != nullptr; });
         }},
    };
    int total = 0;
    QStringList faults;
    for (const Screen &screen : screens) {
        ASSERT_TRUE(screen.open(*this)) << "the screen did not come: " << screen.name;
        int controls = 0;
        faults += faultsOf(screen.name, &controls);
        EXPECT_GT(controls, 0) << "no control found on " << screen.name;
        // The appearance, the pet's kind and the font size: each a group of choices.
        if (QLatin1String(screen.name) == QLatin1String("settings"))
            EXPECT_GE(choiceGroups, 3) << "the settings' choices are not named groups of radio buttons";
        total += controls;
    }

    // The tray panel, a window of its own.
    app->menuBar()->toggle();
    StatusPopover *popover = app->menuBar()->popover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(settleUntil(
        [&] { return popover->isShown() && popover->window() && popover->window()->isExposed(); }));
    QAccessible::setActive(true);
    ASSERT_TRUE(nextFrame(popover->window()));
    int controls = 0;
    faults += readingFaults(popover->window(), QStringLiteral("tray panel"), controls);
    EXPECT_GT(controls, 0) << "no control found on the tray panel";
    total += controls;
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults among " << total << " controls:\n"
                                  << faults.join(u'\n').toStdString();
}

// Pages opened over pages: what a layer covers whole is read no more once the layer has faded in
// (the apps list under an item page, a collection under an item opened from it), Tab does not
// reach it, and it is read again as soon as the layer over it goes. So with what covers a page
// behind a translucent backdrop: the screenshot viewer and the versions modal the item page, the
// search overlay, the sign-in card and a sheet the whole frame.
TEST_F(AccessibleTree, LayeredScreensReadOnlyThePageOnTop) {
    const auto layerShown = [&](int index) {
        const QString name = QStringLiteral("layer%1").arg(index);
        return settleUntil([&] {
            QQuickItem *layer = item(name);
            return layer && layer->opacity() == 1;
        });
    };
    const auto sectionRoot = [&] { return window->findChild<QQuickItem *>(QStringLiteral("sectionRoot")); };
    // A layer, shown or hidden.
    const auto layerItem = [&](int index) {
        const QString name = QStringLiteral("layer%1").arg(index);
        std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *at) -> QQuickItem * {
            if (at->objectName() == name)
                return at;
            for (QQuickItem *child : at->childItems())
                if (QQuickItem *found = find(child))
                    return found;
            return nullptr;
        };
        return find(window->contentItem());
    };
    const auto insideCovered = [&](const QQuickItem *focus) {
        return focus &&
               std::any_of(coveredPages.cbegin(), coveredPages.cend(), [&](const QPointer<QQuickItem> &page) {
                   return page && (page == focus || page->isAncestorOf(focus));
               });
    };
    struct Layered {
        const char *name;
        std::function<bool()> open;
        std::function<QList<QPointer<QQuickItem>>()> covered;
    };
    const QList<Layered> screens = {
        {"an item over the apps list",
         [&] {
             select("apps");
             if (!waitForItem(QStringLiteral("appsList")) || !waitForItem(QStringLiteral("appDetailView")))
                 return false;
             app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
             return waitForItem(QStringLiteral("screenshotThumb_0")) && layerShown(0);
         },
         [&] { return QList<QPointer<QQuickItem>>{sectionRoot()}; }},
        {"an item over a collection over the store front",
         [&] {
             app->appState().clearNavigation();
             select("discover");
             app->appState().navigateToCollection(QStringLiteral("work-from-home"));
             if (!waitForItem(QStringLiteral("collectionCard")) || !layerShown(0))
                 return false;
             // The keyboard on the collection when the item comes over it.
             for (int i = 0; i < 60 && !focusInside(layerItem(0)); ++i)
                 key(Qt::Key_Tab);
             if (!focusInside(layerItem(0)))
                 return false;
             app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
             return waitForItem(QStringLiteral("screenshotThumb_0")) && layerShown(1);
         },
         [&] {
             return QList<QPointer<QQuickItem>>{sectionRoot(), layerItem(0)};
         }},
        // Over the item page, and over the whole window: what they cover is not read.
        {"the screenshot viewer over the item",
         [&] {
             if (!waitForItem(QStringLiteral("otherVersionsButton")) ||
                 !tabTo(QStringLiteral("screenshotThumb_0")))
                 return false;
             key(Qt::Key_Return);
             return settleUntil([&] {
                 QQuickItem *viewer = item(QStringLiteral("screenshotViewerLayer"));
                 return viewer && viewer->opacity() == 1;
             });
         },
         [&] { return QList<QPointer<QQuickItem>>{itemIn(layerItem(1), QStringLiteral("detailScroll"))}; }},
        {"the versions modal over the item",
         [&] {
             click("viewerCloseButton");
             if (!settleUntil([&] { return item(QStringLiteral("screenshotViewerLayer")) == nullptr; }))
                 return false;
             click("otherVersionsButton");
             return waitForItem(QStringLiteral("versionDownloadButton")) && settleUntil([&] {
                        QQuickItem *modal = item(QStringLiteral("versionsModalLayer"));
                        return modal && modal->opacity() == 1;
                    });
         },
         [&] { return QList<QPointer<QQuickItem>>{itemIn(layerItem(1), QStringLiteral("detailScroll"))}; }},
        {"the search overlay over the item",
         [&] {
             key(Qt::Key_Escape);
             if (!settleUntil([&] { return item(QStringLiteral("versionsModalLayer")) == nullptr; }))
                 return false;
             key(Qt::Key_K, Qt::ControlModifier);
             type(QStringLiteral("ویرایشگر"));
             return waitForItem(QStringLiteral("result_0"));
         },
         [&] { return QList<QPointer<QQuickItem>>{item(QStringLiteral("frameLoader"))}; }},
        {"the sign-in card over the window",
         [&] {
             key(Qt::Key_Escape);
             key(Qt::Key_Escape);
             if (!settleUntil([&] { return item(QStringLiteral("searchView")) == nullptr; }))
                 return false;
             click("signInButton");
             return waitForItem(QStringLiteral("mobileStep"));
         },
         [&] { return QList<QPointer<QQuickItem>>{item(QStringLiteral("frameLoader"))}; }},
        {"a sheet over the window",
         [&] {
             key(Qt::Key_Escape);
             if (!settleUntil([&] { return item(QStringLiteral("loginView")) == nullptr; }))
                 return false;
             auto *about = window->findChild<QObject *>(QStringLiteral("aboutDialog"));
             return about && QMetaObject::invokeMethod(about, "open") && settleUntil([&] {
                        return itemIn(window->contentItem(), QStringLiteral("aboutName")) != nullptr;
                    });
         },
         [&] { return QList<QPointer<QQuickItem>>{item(QStringLiteral("frameLoader"))}; }},
    };
    QStringList faults;
    for (const Layered &screen : screens) {
        ASSERT_TRUE(screen.open()) << "the screen did not come: " << screen.name;
        coveredPages = screen.covered();
        for (const QPointer<QQuickItem> &page : std::as_const(coveredPages))
            ASSERT_TRUE(page) << screen.name;
        int controls = 0;
        faults += faultsOf(screen.name, &controls);
        EXPECT_GT(controls, 0) << "no control found on " << screen.name;
        // The keyboard goes round the sidebar, the toolbar and the page on top only.
        for (int i = 0; i < 40 && !HasFailure(); ++i) {
            EXPECT_FALSE(insideCovered(focused()))
                << screen.name << ": the focus is under the page on top, on "
                << focused()->metaObject()->className() << '#' << focused()->objectName().toStdString();
            key(Qt::Key_Tab);
        }
    }
    coveredPages.clear();
    QMetaObject::invokeMethod(window->findChild<QObject *>(QStringLiteral("aboutDialog")), "close");
    ASSERT_TRUE(
        settleUntil([&] { return itemIn(window->contentItem(), QStringLiteral("aboutName")) == nullptr; }));
    // Nothing over the item page any more: it is read again.
    faultsOf("the item again");
    ASSERT_TRUE(std::any_of(readItems.cbegin(), readItems.cend(), [&](const QPointer<QQuickItem> &read) {
        QQuickItem *scroll = itemIn(layerItem(1), QStringLiteral("detailScroll"));
        return read && scroll && scroll->isAncestorOf(read);
    })) << "the item page is not read once the sheet over it went";

    // Back to the collection: it is read again, and the store front under it still is not.
    app->appState().navigateBack();
    ASSERT_TRUE(
        settleUntil([&] { return layerItem(1) == nullptr && item(QStringLiteral("collectionCard")); }));
    coveredPages = {sectionRoot()};
    faultsOf("back on the collection");
    coveredPages.clear();
    QQuickItem *collection = layerItem(0);
    ASSERT_NE(collection, nullptr);
    const auto readInside = [&](const QQuickItem *page) {
        return std::any_of(readItems.cbegin(), readItems.cend(), [&](const QPointer<QQuickItem> &read) {
            return read && page->isAncestorOf(read);
        });
    };
    EXPECT_TRUE(readInside(collection)) << "the collection's page is not read once the item over it went";

    // Back to the store front: read again at once, while it fades in.
    app->appState().navigateBack();
    ASSERT_TRUE(settleUntil([&] { return layerItem(0) == nullptr; }));
    faultsOf("back on the store front");
    EXPECT_TRUE(readInside(sectionRoot())) << "the store front is not read once the collection over it went";
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
}

// The service out of reach: the banner's sentence is an announcement and the placeholder's
// heading and line are read.
TEST_F(AccessibleTree, TheOfflinePlaceholderAndTheBannerAreRead) {
    // The service goes out of reach: the categories page shows its placeholder under the banner.
    app->appState().clearNavigation();
    svc.stop();
    select("categories");
    ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("categoriesPlaceholder")) != nullptr; }, 20000));
    ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("connectionBanner")) != nullptr; }, 20000));
    int controls = 0;
    const QStringList offline = faultsOf("out of reach", &controls);
    EXPECT_TRUE(offline.isEmpty()) << offline.join(u'\n').toStdString();
    // The texts as they stood when the tree was read (they follow the connection's state).
    QQuickItem *placeholder = item(QStringLiteral("categoriesPlaceholder"));
    const QString title = findShown(placeholder, QStringLiteral("errorTitle"))->property("text").toString();
    const QString line = findShown(placeholder, QStringLiteral("errorMessage"))->property("text").toString();
    const QString sentence = item(QStringLiteral("bannerText"))->property("text").toString();
    ASSERT_FALSE(title.isEmpty());
    ASSERT_FALSE(line.isEmpty());
    ASSERT_FALSE(sentence.isEmpty());
    const auto read = [&](QAccessible::Role role, const QString &name) {
        return std::find(readNodes.cbegin(), readNodes.cend(), std::pair{role, name.trimmed()}) !=
               readNodes.cend();
    };
    EXPECT_TRUE(read(QAccessible::Heading, title)) << title.toStdString();
    EXPECT_TRUE(read(QAccessible::StaticText, line)) << line.toStdString();
    EXPECT_TRUE(read(QAccessible::AlertMessage, sentence)) << sentence.toStdString();
}

// The settings cannot be written: a strip over the page says so, naming the folder, is read as
// an announcement beside the page's own controls, and goes once a write goes through. Whatever
// page the section shows (the store front, or its placeholder while the service is slow), the
// strip is over it.
TEST_F(AccessibleTree, TheSettingsWarningNamesItsFolderAndGoesOnceAWriteGoesThrough) {
    ASSERT_TRUE(waitForItem(QStringLiteral("sectionContent")));
    UserDefaults &settings = UserDefaults::standard();
    const QString folder = QDir::toNativeSeparators(QFileInfo(settings.fileName()).absolutePath());
    settings.noteWrite(QStringLiteral("reveziz.downloads.v2"), false);
    ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("settingsWarningText")) != nullptr; }));
    const QString sentence = item(QStringLiteral("settingsWarningText"))->property("text").toString();
    EXPECT_EQ(sentence, SettingsWarning::textFor(folder));
    EXPECT_TRUE(sentence.contains(folder)) << sentence.toStdString();
    // The page is under the strip, not behind it.
    QQuickItem *strip = item(QStringLiteral("settingsWarningBanner"));
    QQuickItem *page = item(QStringLiteral("sectionContent"));
    ASSERT_TRUE(settleUntil([&] {
        return strip->height() > 0 &&
               page->mapToScene({0, 0}).y() >= strip->mapToScene({0, strip->height()}).y() - 0.5;
    }));
    const QStringList faults = faultsOf("the settings cannot be written");
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_NE(std::find(readNodes.cbegin(), readNodes.cend(),
                        std::pair{QAccessible::AlertMessage, sentence.trimmed()}),
              readNodes.cend())
        << sentence.toStdString();

    settings.noteWrite(QStringLiteral("reveziz.downloads.v2"), true);
    EXPECT_TRUE(settleUntil([&] { return item(QStringLiteral("settingsWarningBanner")) == nullptr; }));
}

namespace {

// The dialogs a screen reader finds shown in the window's tree: each one's name and description.
void collectDialogs(QAccessibleInterface *node, QList<QPair<QString, QString>> &out, int depth = 0) {
    if (!shown(node) || depth > 200)
        return;
    if (node->role() == QAccessible::Dialog)
        out.append({node->text(QAccessible::Name), node->text(QAccessible::Description)});
    for (int i = 0; i < node->childCount(); ++i)
        collectDialogs(node->child(i), out, depth + 1);
}

} // namespace

// The questions and cards that speak beyond their titles: the hardware warning before a download,
// the sign-in card's steps, the connection-help sheet and the client update sheet are each read as
// a dialog named by its title and described by what it says.
TEST_F(AccessibleTree, EveryDialogIsNamedByItsTitleAndDescribedByItsMessage) {
    const auto dialogs = [&] {
        QAccessible::setActive(true);
        EXPECT_TRUE(nextFrame(window));
        QList<QPair<QString, QString>> out;
        collectDialogs(QAccessible::queryAccessibleInterface(window), out);
        return out;
    };
    const auto reads = [&](const QString &name, const QString &description) {
        const QList<QPair<QString, QString>> shownNow = dialogs();
        if (shownNow.contains(qMakePair(name, description)))
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure()
                       << "no dialog \"" << name.toStdString() << "\" described \""
                       << description.toStdString() << "\"; shown:";
        for (const auto &[n, d] : shownNow)
            failure << "\n  \"" << n.toStdString() << "\": \"" << d.toStdString() << '"';
        return failure;
    };

    // Downloading a version that needs a newer macOS than the one judged.
    app->appState().navigateToSoftware(QStringLiteral("termi-kit"));
    ASSERT_TRUE(waitForItem("heroPill"));
    // Clicked once the page has come in whole, as a person would.
    ASSERT_TRUE(settleUntil([&] { return item("layer0") && item("layer0")->opacity() == 1; }));
    click("heroDownloadButton");
    ASSERT_TRUE(waitForItem("hardWarningMessage"));
    const QVariantMap warning = item("appDetailView")->property("hardWarning").toMap();
    ASSERT_FALSE(warning.value("message").toString().isEmpty());
    EXPECT_TRUE(reads(warning.value("title").toString(), warning.value("message").toString()));
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return item("hardWarningMessage") == nullptr; }));

    // The sign-in card, at its first two steps.
    app->appState().clearNavigation();
    ASSERT_TRUE(waitForItem("signInButton"));
    click("signInButton");
    ASSERT_TRUE(waitForItem("mobileStep"));
    EXPECT_TRUE(
        reads(QStringLiteral("ورود"),
              QStringLiteral("جهت ورود به حساب کاربری یا ساخت حساب جدید شماره موبایل خود را وارد کنید")));
    ASSERT_TRUE(settleUntil([&] { return item("mobileField") && focusInside(item("mobileField")); }));
    type(QStringLiteral("09120000000"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem("codeStep"));
    auto *card = window->findChild<SignInCard *>();
    ASSERT_NE(card, nullptr);
    ASSERT_FALSE(card->codeSubtitle().isEmpty());
    EXPECT_TRUE(reads(QStringLiteral("کد تایید"), card->codeSubtitle()));
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr; }));

    // The connection help: what its header says of the connection.
    app->appState().setShowConnectionHelp(true);
    QQuickItem *hero = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        hero = itemIn(itemIn(window->contentItem(), "offlineView"), "hero");
        return hero != nullptr;
    }));
    EXPECT_TRUE(reads(QStringLiteral("عیب‌یابی اتصال"),
                      hero->property("title").toString() + QStringLiteral(". ") +
                          hero->property("message").toString()));
    app->appState().setShowConnectionHelp(false);
    ASSERT_TRUE(settleUntil([&] { return itemIn(window->contentItem(), "offlineView") == nullptr; }));

    // The client update sheet: the release and the version running now, its focus on «بعداً»:
    // the sheet comes by itself, and a Return meant for something else must install nothing.
    ApplicationInfo release;
    release.latestVersion = QStringLiteral("2.1.0");
    release.build = QStringLiteral("210");
    release.fileSize = QStringLiteral("48.2 MB");
    app->appState().setAppUpdate(release);
    app->appState().setShowAppUpdateSheet(true);
    ASSERT_TRUE(
        settleUntil([&] { return itemIn(window->contentItem(), "applicationUpdateView") != nullptr; }));
    const QString message = UpdateSheetModel(app->appState()).message();
    ASSERT_TRUE(message.startsWith(QStringLiteral("نسخه ۲.۱.۰ (۲۱۰)")));
    EXPECT_TRUE(reads(QStringLiteral("نسخه جدید ریوزیز آماده است"), message));
    ASSERT_TRUE(settleUntil([&] {
        return focused() && focused()->objectName() == QLatin1String("laterButton");
    })) << "focus on "
        << (focused() ? focused()->objectName().toStdString() : "none");
}

// An item page is read as a sighted user reads it, on a Mac whose system is older than one item
// needs and whose memory is less than another asks for: each verdict is announced whole, its
// title then its sentence, the hard one and the soft one alike; the requirement rows, the
// description and this machine's card are read; and a version expanded in the versions modal
// reads its own requirement rows.
TEST_F(AccessibleTree, AnItemIsReadWithItsVerdictsAndAVersionsRequirements) {
    using namespace CompatibilityBanner;
    const SystemProfile mac{OSVersion{14, 5, 0}, false, 8, QStringLiteral("x86_64")};
    const auto openOn = [&](const char *slug) {
        app->appState().clearNavigation();
        app->appState().navigateToSoftware(QString::fromLatin1(slug));
        QQuickItem *view = nullptr;
        if (!settleUntil([&] {
                view = itemIn(item(QStringLiteral("layer0")), QStringLiteral("appDetailView"));
                return view && view->property("slug").toString() == QLatin1String(slug) &&
                       itemIn(view, QStringLiteral("descriptionText"));
            }))
            return false;
        const auto pages = view->findChildren<AppDetailPage *>(QString(), Qt::FindDirectChildrenOnly);
        for (AppDetailPage *page : pages)
            page->setSystemProfile(mac);
        return !pages.isEmpty();
    };
    const auto read = [&](QAccessible::Role role, const QString &name) {
        return std::any_of(readWords.cbegin(), readWords.cend(), [&](const ReadNode &node) {
            return node.role == role && node.words == spokenWords(name);
        });
    };
    // Reads the window until `role` and `name` are read; the faults of the last reading.
    QStringList faults;
    const auto readsAfterAWhile = [&](const char *screen, QAccessible::Role role, const QString &name) {
        const bool found = settleUntil([&] {
            faults = faultsOf(screen);
            return read(role, name);
        });
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        return found;
    };

    ASSERT_TRUE(openOn("termi-kit"));
    const QString hard = spoken(style(CompatibilityVerdict::osTooOld(QStringLiteral("15.0")), mac));
    EXPECT_TRUE(readsAfterAWhile("an item too new for this Mac", QAccessible::AlertMessage, hard))
        << hard.toStdString();
    for (const char *text : {"اطلاعات دستگاه شما", "نیازمندی‌ها"})
        EXPECT_TRUE(read(QAccessible::Heading, QString::fromUtf8(text))) << text;
    for (const char *text : {"پردازنده", "Universal", "حافظه رم", "تست شده روی"})
        EXPECT_TRUE(read(QAccessible::StaticText, QString::fromUtf8(text))) << text;
    // The description read as its words, without its markup.
    const QString description = item(QStringLiteral("descriptionText"))->property("plainText").toString();
    ASSERT_FALSE(description.isEmpty());
    EXPECT_TRUE(read(QAccessible::StaticText, description)) << description.toStdString();

    ASSERT_TRUE(openOn("frame-cut"));
    const QString soft = spoken(style(CompatibilityVerdict::lowRam(32, 8), mac));
    EXPECT_TRUE(readsAfterAWhile("an item asking for more memory", QAccessible::AlertMessage, soft))
        << soft.toStdString();

    // A version's details, expanded: its requirement rows are read in it.
    ASSERT_TRUE(waitForItem(QStringLiteral("otherVersionsButton")));
    click("otherVersionsButton");
    ASSERT_TRUE(waitForItem(QStringLiteral("versionsPanel")) && waitForItem(QStringLiteral("expandButton")));
    click("expandButton");
    QQuickItem *requirements = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *details = item(QStringLiteral("versionDetails"));
        requirements = item(QStringLiteral("versionRequirements"));
        return details && requirements && details->property("presence").toDouble() == 1;
    }));
    // Each text the details show is read inside them: by a node of its own, or by the verdict's
    // banner around it, whole.
    QList<std::pair<QQuickItem *, QString>> texts;
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *at) {
        if (!at->isVisible())
            return;
        if (const QString words = shownWords(at); !words.isEmpty())
            texts.append({at, words});
        for (QQuickItem *child : at->childItems())
            collect(child);
    };
    collect(requirements);
    ASSERT_FALSE(texts.isEmpty());
    faults = faultsOf("a version's details");
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    for (const auto &shown : std::as_const(texts))
        EXPECT_TRUE(std::any_of(readWords.cbegin(), readWords.cend(), [&](const ReadNode &node) {
            return node.item && node.words.contains(shown.second) &&
                   (node.item == shown.first ||
                    (requirements->isAncestorOf(node.item) && node.item->isAncestorOf(shown.first)));
        })) << shown.second.toStdString();
}

// Each recent search's remove button is read with the search it removes, and a click on it
// removes that one alone.
TEST_F(AccessibleTree, EachRecentSearchRemoveButtonNamesItsSearch) {
    const QStringList recents{QStringLiteral("فتوشاپ"), QStringLiteral("Notes")};
    RecentSearches::save(recents, UserDefaults::standard());
    ASSERT_TRUE(waitForItem("signInButton"));
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("recent_Notes"));
    QAccessible::setActive(true);
    ASSERT_TRUE(nextFrame(window));
    for (const QString &search : recents) {
        QQuickItem *remove = itemIn(item(QStringLiteral("recent_") + search), "removeRecent");
        ASSERT_NE(remove, nullptr) << search.toStdString();
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(remove);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name),
                  QStringLiteral("حذف «") + search + QStringLiteral("» از جستجو‌های اخیر"));
    }
    click(itemIn(item("recent_Notes"), "removeRecent"));
    ASSERT_TRUE(settleUntil([&] { return item("recent_Notes") == nullptr; }));
    EXPECT_NE(item(QStringLiteral("recent_فتوشاپ")), nullptr);
    EXPECT_EQ(RecentSearches::load(UserDefaults::standard()), QStringList{QStringLiteral("فتوشاپ")});
}

namespace {

// What a screen reader gets of each announcement: the node every announcer of the window shows
// as it tells, as the platform's bridge reads it then (its role, name and whether it is
// visible). A reader speaks only a visible notification node with the words; a node left hidden
// (under a cover that is not there, say) says nothing, whatever the view meant to say.
class ReaderHears {
public:
    explicit ReaderHears(QQuickWindow *window)
        : m_window(window) {
        follow();
    }
    // Follows the announcers made since (a page opened later, its placeholder). Looked for among
    // the window's items as drawn: an item a view made (a list's page, a repeater's delegate) need
    // not be a child object of the window.
    void follow() {
        QList<Announcer *> found = m_window->findChildren<Announcer *>();
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *at) {
            if (auto *announcer = qobject_cast<Announcer *>(at); announcer && !found.contains(announcer))
                found.append(announcer);
            for (QQuickItem *child : at->childItems())
                walk(child);
        };
        walk(m_window->contentItem());
        for (Announcer *announcer : std::as_const(found)) {
            // Not an announcer gone since whose address a new one has taken.
            m_followed.removeIf([](const QPointer<Announcer> &followed) { return followed.isNull(); });
            if (std::any_of(m_followed.cbegin(), m_followed.cend(), [&](const QPointer<Announcer> &followed) {
                    return followed.data() == announcer;
                }))
                continue;
            m_followed.append(announcer);
            QObject::connect(announcer, &Announcer::told, &m_context, [this, announcer](const QString &text) {
                QAccessibleInterface *node =
                    announcer->node() ? QAccessible::queryAccessibleInterface(announcer->node()) : nullptr;
                const bool heard = node && node->role() == QAccessible::Notification &&
                                   !node->state().invisible && node->text(QAccessible::Name) == text;
                if (heard)
                    m_heard.append(text);
                else
                    m_unheard.append(
                        node ? QStringLiteral("%1 (a node of role %2%3, named «%4»)")
                                   .arg(text)
                                   .arg(int(node->role()))
                                   .arg(node->state().invisible ? QStringLiteral(", invisible") : QString())
                                   .arg(node->text(QAccessible::Name))
                             : text + QStringLiteral(" (no node)"));
            });
        }
    }

    // The announcements a reader speaks.
    const QStringList &heard() const { return m_heard; }
    // For a failure's message: what was said, heard or not.
    std::string told() const {
        return (QStringLiteral("heard: ") + m_heard.join(u'|') + QStringLiteral("; not heard: ") +
                m_unheard.join(u'|'))
            .toStdString();
    }

private:
    QQuickWindow *m_window;
    QList<QPointer<Announcer>> m_followed;
    QObject m_context;
    QStringList m_heard;
    QStringList m_unheard;
};

class ReaderTold : public AccessibleTree {
protected:
    void searchIsHeard();
};

// The same with the update sheet the launch opens, closed by Escape before anything else.
class ReaderToldAfterTheSheet : public ReaderTold {
protected:
    ReaderToldAfterTheSheet() { withUpdateSheet = true; }
};

} // namespace

// The search overlay keeps the keyboard in its field, and a reader still hears what happens: how
// many hits came (and that none did), the hit the arrows choose (a list item marked chosen, read
// with its kind, which the reader is pointed at), and the filter Tab chose. What is checked is what
// the reader is sent: a visible notification node with the words, a focus event on the chosen hit.
void ReaderTold::searchIsHeard() {
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("queryField"));
    auto *overlay = window->findChild<SearchOverlay *>();
    ASSERT_NE(overlay, nullptr);
    const ReaderHears reader(window);
    QList<int> pointed;
    QObject::connect(overlay, &SearchOverlay::chosenByKeys, overlay,
                     [&](int index) { pointed.append(index); });
    // The pointer rests where the hits will come, as a pointer left in the middle of the screen
    // does: the hits that come under it choose nothing, and the arrows start from the first.
    QQuickItem *column = item("searchColumn");
    ASSERT_NE(column, nullptr);
    const QPoint rest = column->mapToScene(QPointF(column->width() / 2, 150)).toPoint();
    QTest::mouseMove(window, rest);
    ASSERT_TRUE(nextFrame(window));
    type(QStringLiteral("ar"));
    ASSERT_TRUE(waitForItem("result_1"));
    ASSERT_TRUE(settleUntil([&] { return overlay->panel() == QLatin1String("results"); }));
    const int count = overlay->resultCount();
    ASSERT_GE(count, 3);
    ASSERT_TRUE(nextFrame(window));
    ASSERT_TRUE(nextFrame(window));
    EXPECT_EQ(overlay->selectedIndex(), 0);
    const QString countWords = PersianFormatter::toPersian(QString::number(count)) + QStringLiteral(" نتیجه");
    // With the hit chosen among them, which Return opens.
    EXPECT_TRUE(settleUntil([&] {
        return reader.heard().contains(countWords + PersianFormatter::listSeparator() +
                                       Spotlight::spokenName(*overlay->selectedResult()));
    })) << reader.told();

    // Down twice: each hit is pointed at as the arrows reach it, read with its kind, chosen.
    for (int step = 1; step <= 2; ++step) {
        key(Qt::Key_Down);
        ASSERT_EQ(overlay->selectedIndex(), step);
        ASSERT_FALSE(pointed.isEmpty());
        EXPECT_EQ(pointed.last(), step);
        QQuickItem *hit = item(QStringLiteral("result_%1").arg(step));
        ASSERT_NE(hit, nullptr);
        const SearchResult chosen = *overlay->selectedResult();
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(hit);
        ASSERT_NE(node, nullptr);
        // A list item, or the button Qt Quick makes of it once a reader is there.
        EXPECT_TRUE(node->role() == QAccessible::ListItem || node->role() == QAccessible::Button)
            << int(node->role());
        EXPECT_TRUE(settleUntil([&] { return bool(node->state().selected); }));
        EXPECT_TRUE(node->text(QAccessible::Name).startsWith(chosen.title))
            << node->text(QAccessible::Name).toStdString();
        EXPECT_TRUE(node->text(QAccessible::Name).contains(Spotlight::kindLabel(chosen)));
        // The keyboard stays in the field, where the next letter goes.
        EXPECT_TRUE(focusInside(item("queryField")));
    }

    // The pointer moved over a hit chooses it.
    int under = -1;
    for (int i = 0; i < count; ++i)
        if (QQuickItem *hit = item(QStringLiteral("result_%1").arg(i));
            hit && hit->contains(hit->mapFromScene(QPointF(rest + QPoint(0, 2)))))
            under = i;
    if (under >= 0 && under != overlay->selectedIndex()) {
        QTest::mouseMove(window, rest + QPoint(0, 2));
        EXPECT_TRUE(settleUntil([&] { return overlay->selectedIndex() == under; }));
    }

    // Tab changes the filter: its name is told, with what it shows.
    key(Qt::Key_Tab);
    ASSERT_EQ(overlay->filter(), Spotlight::Filter::apps);
    EXPECT_TRUE(settleUntil([&] {
        const QString told = Spotlight::title(Spotlight::Filter::apps) + PersianFormatter::listSeparator() +
                             overlay->statusText();
        return std::any_of(reader.heard().cbegin(), reader.heard().cend(),
                           [&](const QString &heard) { return heard.startsWith(told); });
    })) << reader.told();

    // A query nothing answers.
    key(Qt::Key_Backtab);
    type(QStringLiteral("zzqx"));
    EXPECT_TRUE(settleUntil([&] {
        return reader.heard().contains(QStringLiteral("نتیجه‌ای پیدا نشد"));
    })) << reader.told();
}

TEST_F(ReaderTold, TheSearchTellsItsHitsTheChosenOneAndTheFilter) {
    ASSERT_TRUE(waitForItem("signInButton"));
    QAccessible::setActive(true);
    searchIsHeard();
}

// A reader's session as it starts: the update sheet the launch opens is read, Escape closes it,
// and the search is then heard as on a launch without it.
TEST_F(ReaderToldAfterTheSheet, TheSearchTellsItsHitsTheChosenOneAndTheFilter) {
    QAccessible::setActive(true);
    ASSERT_TRUE(settleUntil([&] { return itemIn(window->contentItem(), "applicationUpdateView") != nullptr; },
                            loadedMachineMs));
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] {
        return itemIn(window->contentItem(), "applicationUpdateView") == nullptr ||
               !itemIn(window->contentItem(), "applicationUpdateView")->isVisible();
    }));
    searchIsHeard();
}

// An item whose verdict on this Mac is soft (less memory than it asks for): the page tells a
// reader its name and subtitle as it opens, its download button says the verdict after its name,
// and Tab reaches the description after the screenshots.
// An item opened from the search by Return comes up while the overlay still covers it: what the
// page says of itself then is kept, and told once the overlay has gone and the page is reachable.
TEST_F(ReaderTold, AnItemOpenedFromTheSearchIsToldOnceTheSearchHasGone) {
    ASSERT_TRUE(waitForItem("signInButton"));
    QAccessible::setActive(true);
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("queryField"));
    type(QStringLiteral("FrameCut"));
    auto *overlay = window->findChild<SearchOverlay *>();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(
        settleUntil([&] { return overlay->panel() == QLatin1String("results") && item("result_0"); }));
    key(Qt::Key_Return);
    Announcer *announcer = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *view = itemIn(window->contentItem(), QStringLiteral("appDetailView"));
        announcer = view ? view->findChild<Announcer *>(QStringLiteral("arrivalAnnouncer")) : nullptr;
        return announcer && item(QStringLiteral("searchView")) == nullptr &&
               announcer->text().startsWith(QStringLiteral("FrameCut"));
    }));
    EXPECT_TRUE(settleUntil([&] { return !announcer->pending(); }));
}

TEST_F(ReaderTold, AnItemPageTellsWhatItIsAndItsDownloadButtonTheVerdict) {
    ASSERT_TRUE(waitForItem("signInButton"));
    QAccessible::setActive(true);
    app->appState().navigateToSoftware(QStringLiteral("frame-cut"));
    QQuickItem *view = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        view = itemIn(item(QStringLiteral("layer0")), QStringLiteral("appDetailView"));
        return view && itemIn(view, QStringLiteral("descriptionText")) && item("heroDownloadButton");
    }));
    AppDetailPage *page = view->findChild<AppDetailPage *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(page, nullptr);
    auto *announcer = view->findChild<Announcer *>(QStringLiteral("arrivalAnnouncer"));
    ASSERT_NE(announcer, nullptr);
    const QString arrival = page->arrivalText();
    ASSERT_TRUE(arrival.startsWith(QStringLiteral("FrameCut"))) << arrival.toStdString();
    const QString subtitle = item("heroSubtitle")->property("text").toString();
    ASSERT_FALSE(subtitle.isEmpty());
    EXPECT_TRUE(arrival.endsWith(subtitle)) << arrival.toStdString();
    EXPECT_TRUE(settleUntil([&] { return announcer->text() == arrival; })) << announcer->text().toStdString();
    // Told to the reader, not only said.
    EXPECT_TRUE(settleUntil([&] { return !announcer->pending(); }));
    QStringList saidAgain;
    QObject::connect(announcer, &Announcer::said, announcer,
                     [&](const QString &text) { saidAgain.append(text); });

    // Less memory than the item asks for.
    using namespace CompatibilityBanner;
    const SystemProfile mac{OSVersion{14, 5, 0}, false, 8, QStringLiteral("x86_64")};
    page->setSystemProfile(mac);
    const QString verdict = spoken(style(CompatibilityVerdict::lowRam(32, 8), mac));
    QQuickItem *download = item("heroDownloadButton");
    ASSERT_TRUE(settleUntil([&] {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(download);
        return node && node->text(QAccessible::Description).contains(verdict);
    })) << QAccessible::queryAccessibleInterface(download)->text(QAccessible::Description).toStdString();
    // Told once: the record changing again tells nothing more.
    EXPECT_TRUE(saidAgain.isEmpty()) << saidAgain.join(u'|').toStdString();

    // Tab from the download button meets the description, read whole.
    download->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem *description = item("descriptionText");
    for (int i = 0; i < 60 && !(focused() && description->isAncestorOf(focused())); ++i)
        key(Qt::Key_Tab);
    ASSERT_TRUE(focused() && description->isAncestorOf(focused())) << "Tab never reached the description";
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(focused());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::StaticText);
    EXPECT_EQ(spokenWords(node->text(QAccessible::Name)),
              spokenWords(description->property("plainText").toString()));
}

// The downloads page as downloads come while it is shown: a finished one, then one paused and one
// running, whose rows are made after the finished one's and drawn above it. A reader meets the
// rows as they are drawn, each under its section's heading; a row's menu and the page's menu are
// named, and the dividers between their groups are not read.
TEST_F(AccessibleTree, TheDownloadsListAndItsMenusAreReadAsDrawn) {
    select("downloads");
    ASSERT_TRUE(waitForItem(QStringLiteral("downloadsView")));
    DownloadService &downloads = *app->appState().downloads();
    const QUuid done = startDirect("frame-cut", "FrameCut");
    ASSERT_TRUE(
        settleUntil([&] { return downloads.item(done) && downloads.item(done)->state.isCompleted(); }));
    ASSERT_TRUE(waitForItem(QStringLiteral("downloadRow_") + done.toString(QUuid::WithoutBraces)));
    ASSERT_TRUE(nextFrame(window));
    QUuid paused, running;
    ASSERT_NO_FATAL_FAILURE(startPausedAndRunning(20000, paused, running));
    ASSERT_TRUE(settleUntil([&] {
        return item(QStringLiteral("downloadRow_") + paused.toString(QUuid::WithoutBraces)) &&
               item(QStringLiteral("downloadRow_") + running.toString(QUuid::WithoutBraces));
    }));
    QStringList faults = faultsOf("downloads that came while the page was shown");
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();

    // A row's menu, opened by a secondary click.
    QQuickItem *row = item(QStringLiteral("downloadRow_") + done.toString(QUuid::WithoutBraces));
    ASSERT_NE(row, nullptr);
    auto *rowMenu = row->findChild<QObject *>(QStringLiteral("rowMenu"));
    ASSERT_NE(rowMenu, nullptr);
    clickAt(row, QPointF(row->width() / 2, row->height() / 2), Qt::RightButton);
    ASSERT_TRUE(settleUntil([&] { return rowMenu->property("opened").toBool(); }));
    // What a menu itself says: its name, no divider, its entries in order.
    const auto ofTheMenu = [](QStringList all) {
        all.removeIf([](const QString &fault) {
            return !fault.startsWith(QLatin1String("unnamed")) &&
                   !fault.startsWith(QLatin1String("a divider")) &&
                   !fault.startsWith(QLatin1String("read before"));
        });
        return all;
    };
    faults = ofTheMenu(faultsOf("a download row's menu"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return !rowMenu->property("visible").toBool(); }));

    // The page's own menu.
    auto *more = window->findChild<QObject *>(QStringLiteral("downloadsMoreMenuPopup"));
    ASSERT_NE(more, nullptr);
    click("downloadsMoreMenu");
    ASSERT_TRUE(settleUntil([&] { return more->property("opened").toBool(); }));
    faults = ofTheMenu(faultsOf("the downloads page's menu"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    key(Qt::Key_Escape);
}

namespace {

// The monitor checks a silent service again every half second.
class ReaderToldOfTheService : public ReaderTold {
protected:
    std::function<int(int)> recheckDelayMs() const override {
        return [](int) { return 500; };
    }
};

} // namespace

// Signed in, on the apps list: the service stops, Down opens another item. A reader is told the
// banner as it comes, once, and the item's placeholder that took the page's place (its title and
// message), whose retry is described by the message; the service back, the banner's going, once,
// and the item that came in the placeholder's place.
TEST_F(ReaderToldOfTheService, TheServiceGoingAndComingBackIsToldOnceEach) {
    signInAgainst(svc, *app->appState().auth());
    QAccessible::setActive(true);
    app->appState().select(QStringLiteral("apps"));
    ASSERT_TRUE(waitForItem("appsList"));
    ASSERT_TRUE(waitForItem("detailScroll"));
    QQuickItem *list = item("appsList");
    list->forceActiveFocus(Qt::TabFocusReason);
    ReaderHears reader(window);
    svc.stop();
    key(Qt::Key_Down);

    const QString awayBanner =
        ConnectionTexts::banner(QStringLiteral("apiUnreachable")).value(QStringLiteral("text")).toString();
    // Its title and message, as the state was when they had settled: the check that found the
    // service gone, or the moment before.
    QStringList placeholderWords;
    for (const char *state : {"online", "apiUnreachable"}) {
        const QVariantMap texts = ConnectionTexts::placeholder(QString::fromLatin1(state));
        placeholderWords << texts.value(QStringLiteral("title")).toString() +
                                PersianFormatter::listSeparator() +
                                texts.value(QStringLiteral("message")).toString();
    }
    QQuickItem *placeholder = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        reader.follow();
        placeholder = item("detailPlaceholder");
        return placeholder && reader.heard().contains(awayBanner) &&
               std::any_of(placeholderWords.cbegin(), placeholderWords.cend(),
                           [&](const QString &words) { return reader.heard().count(words) == 1; });
    })) << reader.told();
    // Its retry says what failed.
    QQuickItem *retry = itemIn(placeholder, QStringLiteral("errorRetry"));
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(settleUntil([&] {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(retry);
        return node && !placeholder->property("message").toString().isEmpty() &&
               node->text(QAccessible::Description) == placeholder->property("message").toString();
    }));

    // The service comes back where it was: the banner's going and the item are told.
    ASSERT_TRUE(svc.start(QStringLiteral("127.0.0.1"), port));
    const QString back =
        ConnectionTexts::bannerTelling(QStringLiteral("apiUnreachable"), QStringLiteral("online"))
            .value(QStringLiteral("text"))
            .toString();
    ASSERT_FALSE(back.isEmpty());
    QString arrival;
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *view = item("appDetailView");
        auto *page = view ? view->findChild<AppDetailPage *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        arrival = page ? page->arrivalText() : QString();
        return !arrival.isEmpty() && reader.heard().contains(back) && reader.heard().contains(arrival);
    })) << reader.told();
    EXPECT_EQ(reader.heard().count(awayBanner), 1) << reader.told();
    EXPECT_EQ(reader.heard().count(back), 1) << reader.told();
    EXPECT_EQ(reader.heard().count(arrival), 1) << reader.told();
}
