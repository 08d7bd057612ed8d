/*
 * Configures the test process's own QGuiApplication, then checks the layout direction, the font, a
 * really painted window and the Persian texts that come from Qt itself.
 */
#include "App/RevezizApp.h"
#include "TestSupport.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

TEST(AppFrame, OpensARightToLeftPersianWindowAndClosesCleanly) {
    RevezizApp::configureApplication(*qGuiApp);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Vazirmatn")));

    auto app = std::make_unique<RevezizApp>();
    ASSERT_TRUE(app->start());
    QQuickWindow *window = app->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("ریوزیز"));
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));

    // The window paints: its image is not one flat colour.
    const QImage image = window->grabWindow();
    // A null image has no pixel at (0, 0), so the sampling below needs this to stop the test
    // first.
    ASSERT_FALSE(image.isNull());
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    // Samples every third pixel of every third row and stops at the first that differs from the
    // top-left one.
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != first;
    EXPECT_TRUE(varied);

    window->close();
    app.reset();
}

// Qt's own dialogs speak Persian: their buttons come translated and what Qt formats by itself
// takes Persian digits.
TEST(AppFrame, QtsOwnTextsArePersian) {
    RevezizApp::configureApplication(*qGuiApp);
    for (const char *text : {"Cancel", "OK", "Open"}) {
        // Without a translation, translate() returns the source text, so "Cancel" would pass the
        // emptiness check and fail on its Latin first letter.
        const QString translated = QCoreApplication::translate("QPlatformTheme", text);
        ASSERT_FALSE(translated.isEmpty()) << text;
        EXPECT_EQ(translated.front().script(), QChar::Script_Arabic) << text;
    }
    EXPECT_EQ(QLocale().toString(12), QStringLiteral("۱۲"));
}
