// The box a second launch shows when the running copy does not answer is drawn in the application's
// colours, light or dark as the window would be, and in its font: its face, its message and its
// button as drawn, not as the platform's style would have them.

#include "App/RevezizApp.h"
#include "Platform/Desktop/SingleInstance.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/AppearanceManager.h"
#include "TestSupport.h"
#include "Utilities/Theme.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using ThemeTokens::Token;

int distance(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// How many pixels of `image` are `colour`, give or take a step of each channel.
int pixelsOf(const QImage &image, const QColor &colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (distance(image.pixelColor(x, y), colour) <= 3)
                ++count;
    return count;
}

// The ink of `image` drawn on `ground`: its pixel furthest from the ground.
QColor inkOf(const QImage &image, const QColor &ground) {
    QColor ink = ground;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor at = image.pixelColor(x, y); distance(at, ground) > distance(ink, ground))
                ink = at;
    return ink;
}

class NoticeBox : public ::testing::TestWithParam<bool> {};

} // namespace

// The appearance chosen in the settings, light or dark: the box's face is the application's popover
// colour, its message is drawn in the foreground colour (not the other appearance's), its button
// on the button colour, and its font is the application's.
TEST_P(NoticeBox, IsDrawnInTheApplicationsColoursAndFont) {
    const bool dark = GetParam();
    RevezizApp::configureApplication(*qGuiApp);
    UserDefaults::standard().setValue(AppearanceManager::appearanceKey,
                                      dark ? QStringLiteral("dark") : QStringLiteral("light"));
    const auto colour = [dark](Token token) { return ThemeTokens::color(token, dark); };
    const auto otherColour = [dark](Token token) { return ThemeTokens::color(token, !dark); };

    QMessageBox box(QMessageBox::Warning, QStringLiteral("ریوزیز"), SingleInstance::unreachableMessage(),
                    QMessageBox::Ok);
    box.setLayoutDirection(Qt::RightToLeft);
    RevezizApp::dressNoticeBox(box);
    box.ensurePolished();
    box.adjustSize();
    const QImage face = box.grab().toImage();
    ASSERT_FALSE(face.isNull());

    // The face: the popover colour at its corners and over most of it.
    for (const QPoint corner : {QPoint(1, 1), QPoint(face.width() - 2, face.height() - 2)})
        EXPECT_EQ(face.pixelColor(corner).rgb(), colour(Token::popover).rgb())
            << (dark ? "dark" : "light") << " at " << corner.x() << "," << corner.y();
    EXPECT_GT(pixelsOf(face, colour(Token::popover)), face.width() * face.height() / 2);

    // The message, its ink the foreground colour, not the other appearance's.
    QLabel *message = nullptr;
    for (QLabel *label : box.findChildren<QLabel *>())
        if (label->text() == SingleInstance::unreachableMessage())
            message = label;
    ASSERT_NE(message, nullptr);
    const QColor ink = inkOf(message->grab().toImage(), colour(Token::popover));
    EXPECT_LT(distance(ink, colour(Token::foreground)), distance(ink, otherColour(Token::foreground)))
        << "the message is drawn " << ink.name().toStdString();

    // The button, drawn on the button colour (a gradient of it, a little lighter above), beside its
    // text, inside its frame.
    QAbstractButton *ok = box.button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    const QImage button = ok->grab().toImage();
    const QColor drawn = button.pixelColor(4, button.height() / 2);
    const QColor wanted = colour(Token::surfaceElevated);
    EXPECT_LE(std::abs(drawn.lightness() - wanted.lightness()), 24)
        << "the button is drawn " << drawn.name().toStdString() << ", not near "
        << wanted.name().toStdString();

    // The application's font, and its size.
    const QString family = AppearanceManager::selectedFontFamily();
    if (family != AppearanceManager::systemFontFamily)
        EXPECT_EQ(message->font().family(), family);
    EXPECT_DOUBLE_EQ(message->font().pointSizeF(), 10 + AppearanceManager::selectedFontSizeOffset());
}

INSTANTIATE_TEST_SUITE_P(Appearance, NoticeBox, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "dark" : "light");
                         });
