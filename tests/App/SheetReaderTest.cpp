// A sheet that comes by itself, heard by a screen reader that has already met the page under it:
// a client of the accessibility bus that keeps the parent it met each object with, as a reader
// does. The Manage Apps page is read with its update sheet still hidden (its controls are met
// then, inside a hidden card); the person types in the page's search; the update check's answer
// comes and the sheet opens on «بستن». The reader meets «بستن» inside the sheet's dialog, so it
// says the sheet with it, and a Return meant for the search leaves the search told again.

#include "ReaderRig.h"

namespace {

constexpr char kInnerFlag[] = "REVEZIZ_SHEET_READER_INNER";
constexpr char kTyping[] = "typing in the search";
constexpr char kSheetShown[] = "sheet shown";
constexpr char kClosed[] = "sheet closed";

// The application, on the display and the bus the outer case gives.
class SheetReaderInner : public ReaderInnerApp {
protected:
    SheetReaderInner()
        : ReaderInnerApp(kInnerFlag) {}
};

} // namespace

// Lumina Photo 3.1.4 on disk, the catalogue's look-up of it held; Manage Apps with «Lum» typed in
// its search. "release" lets the answer come; "return" presses Return on the sheet.
TEST_F(SheetReaderInner, InnerTheUpdateSheetComesWhileThePersonTypes) {
    window->requestActivate();
    ASSERT_TRUE(settleUntil([&] { return window->isActive(); }));
    ASSERT_TRUE(waitForItem(QStringLiteral("signInButton")));
    ASSERT_NO_FATAL_FAILURE(typingInManageAppsWithTheCheckHeld());
    sayToOuter(kTyping);

    ASSERT_TRUE(heardOnInput("release"));
    ASSERT_TRUE(svc.release(QStringLiteral("check")));
    ASSERT_TRUE(
        settleUntil([&] { return focused() && focused()->objectName() == QLatin1String("sheetClose"); }));
    sayToOuter(kSheetShown);

    ASSERT_TRUE(heardOnInput("return"));
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] {
        return item(QStringLiteral("sheetCard")) == nullptr &&
               focusInside(item(QStringLiteral("installedSearch")));
    }));
    EXPECT_EQ(item(QStringLiteral("installedSearch"))->property("text").toString(), QStringLiteral("Lum"));
    sayToOuter(kClosed);
    ASSERT_TRUE(heardOnInput("end"));
}

class SheetReader : public OneBesideAReader {
protected:
    SheetReader()
        : OneBesideAReader(kInnerFlag) {}
};

TEST_F(SheetReader, MeetsTheSheetThatCameByItselfInsideItsDialog) {
    ReaderRig &rig = *m_rig;
    rig.startInner("SheetReaderInner.InnerTheUpdateSheetComesWhileThePersonTypes", kInnerFlag, {},
                   LeakCheck::off);
    ASSERT_TRUE(rig.innerSays(kTyping) && rig.output.contains(kTyping)) << rig.output.toStdString();
    // The reader is in the search field: it has met the page, its hidden sheet with it.
    const QByteArray search = QStringLiteral("FOCUS text جستجو در نصب‌شده‌ها").toUtf8();
    ASSERT_TRUE(rig.readerSays(search, 1) && rig.heard.contains(search)) << rig.heard.toStdString();

    rig.inner.write("release\n");
    ASSERT_TRUE(rig.innerSays(kSheetShown) && rig.output.contains(kSheetShown)) << rig.output.toStdString();
    const QByteArray close = QStringLiteral("FOCUS push button بستن").toUtf8();
    ASSERT_TRUE(rig.readerSays(close, 1) && rig.heard.contains(close)) << rig.heard.toStdString();
    const QByteArray inDialog = close + QStringLiteral(" IN-DIALOG Lumina Photo").toUtf8();
    EXPECT_TRUE(rig.heard.contains(inDialog)) << "«بستن» was met outside the sheet:\n"
                                              << rig.heard.toStdString();

    // Return: the sheet goes, the search is told again.
    const qsizetype before = rig.heard.count(search);
    rig.inner.write("return\n");
    ASSERT_TRUE(rig.innerSays(kClosed) && rig.output.contains(kClosed)) << rig.output.toStdString();
    EXPECT_TRUE(rig.readerSays(search, int(before) + 1) && rig.heard.count(search) > before)
        << "the search was not told again:\n"
        << rig.heard.toStdString();

    rig.inner.write("end\n");
    rig.inner.closeWriteChannel();
    ASSERT_TRUE(rig.innerEnds()) << "the application did not end\n" << rig.output.toStdString();
    EXPECT_TRUE(rig.innerPassedCleanly()) << rig.output.toStdString();
}
