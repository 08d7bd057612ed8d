/*
 * Fills the gaps of a PetDesktop with sources that need Qt alone, and turns what the desktop
 * reports into what the pet uses. completed() puts a fallback behind each empty pointer, so its
 * result can be read without null checks. Qt and the window list count y downwards, the pet
 * upwards, so windows and screens line up only when both are flipped against the same primary
 * height. solidify() stands apart and works on a picture's own pixels.
 */
#include "Platform/System/PetDesktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

class NoWindows final : public PetWindows {
public:
    QList<PetWindow> visible() const override { return {}; }
};

class NoApps final : public PetApps {
public:
    bool hasFinishedLaunching(qint64) const override { return false; }
};

// Without an idle source the user counts as present.
class NoIdle final : public PetIdle {
public:
    double idleSeconds() const override { return 0; }
};

class NoSession final : public PetSession {
public:
    bool reduceMotion() const override { return false; }
    bool lowPower() const override { return false; }
};

} // namespace

// Works on a copy: the caller's struct keeps its empty fields, and sources already set are shared,
// not made anew. The screens fallback needs the application object, since it connects to it at
// once.
PetDesktop PetDesktop::completed() const {
    PetDesktop d = *this;
    if (!d.screens)
        d.screens = std::make_shared<QtPetScreens>();
    if (!d.windows)
        d.windows = std::make_shared<NoWindows>();
    if (!d.apps)
        d.apps = std::make_shared<NoApps>();
    if (!d.idle)
        d.idle = std::make_shared<NoIdle>();
    if (!d.session)
        d.session = std::make_shared<NoSession>();
    if (!d.shell)
        d.shell = std::make_shared<QtPetPanelShell>();
    return d;
}

namespace PetWindowList {

QList<PetWindow> qualifying(const QList<Listed> &listed, qint64 ownPid, double primaryHeight) {
    QList<PetWindow> out;
    for (const Listed &l : listed) {
        // Comparing the optional with 0 also drops an entry without a layer, while a missing alpha
        // counts as opaque. The number is tested for presence, not for its value.
        if (l.layer != 0 || (l.alpha && *l.alpha <= 0.1) || !l.number)
            continue;
        if (!l.width || !l.height || *l.width <= 160 || *l.height <= 100)
            continue;
        const double x = l.x.value_or(0);
        // The result is the bottom edge: with a primary height of 1080, a window 300 high at y 100
        // gets 1080 - 100 - 300 = 680.
        const double y = primaryHeight - l.y.value_or(0) - *l.height;
        // The application's own window hides what lies behind it; the pet never stands on it.
        const bool own = l.pid && *l.pid == ownPid;
        out.append(PetWindow{*l.number, QRectF(x, y, *l.width, *l.height), own});
    }
    return out;
}

} // namespace PetWindowList

namespace PetPixels {

QRegion solidify(QImage &picture, const QRect &within) {
    if (picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect area = within.intersected(picture.rect());
    QList<QRect> runs;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        int start = -1;
        // Goes one column past the right edge, where no pixel is read and `on` stays false, so
        // that a run reaching the edge is closed too.
        for (int x = area.left(); x <= area.right() + 1; ++x) {
            bool on = false;
            if (x <= area.right()) {
                const QRgb p = line[x];
                const int a = qAlpha(p);
                on = a > 127;
                // The colour is unpremultiplied before its alpha is raised, or it would come out
                // too dark: 0x80800000 becomes 0xffff0000.
                line[x] = on ? (a == 255 ? p : qUnpremultiply(p) | 0xff000000u) : 0u;
            }
            if (on && start < 0) {
                start = x;
            } else if (!on && start >= 0) {
                runs.append(QRect(start, y, x - start, 1));
                start = -1;
            }
        }
    }
    QRegion region;
    // setRects() needs the runs sorted by y, then x, with no overlaps or touching neighbours in a
    // row; the scan above yields them so.
    region.setRects(runs.constData(), int(runs.size()));
    return region;
}

} // namespace PetPixels

namespace PetScreenSpace {

QRectF fromDesktop(const QRectF &rect, double primaryHeight) {
    return QRectF(rect.x(), primaryHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

QRectF toDesktop(const QRectF &rect, double primaryHeight) {
    // The flip is its own inverse.
    return fromDesktop(rect, primaryHeight);
}

} // namespace PetScreenSpace

QtPetScreens::QtPetScreens() {
    follow();
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *) {
        follow();
        emit changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen *) { emit changed(); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen *) { emit changed(); });
}

void QtPetScreens::follow() {
    for (QScreen *screen : QGuiApplication::screens()) {
        // follow() runs over all screens again at each addition; the unique connection keeps the
        // older ones from reporting a change twice.
        connect(screen, &QScreen::geometryChanged, this, &PetScreens::changed, Qt::UniqueConnection);
        connect(screen, &QScreen::availableGeometryChanged, this, &PetScreens::changed, Qt::UniqueConnection);
    }
}

QList<PetScreenInfo> QtPetScreens::screens() const {
    QList<PetScreenInfo> out;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return out;
    const double height = primary->geometry().height();
    QList<QScreen *> ordered = QGuiApplication::screens();
    ordered.removeOne(primary);
    ordered.prepend(primary);
    for (QScreen *screen : ordered) {
        PetScreenInfo info;
        // The name stays while the screen is attached; its hash stands for a display number.
        info.id = quint32(qHash(screen->name())) | 1u;
        info.frame = PetScreenSpace::fromDesktop(screen->geometry(), height);
        info.visible = PetScreenSpace::fromDesktop(screen->availableGeometry(), height);
        out.append(info);
    }
    return out;
}

void QtPetPanelShell::prepare(QWindow *window) {
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                     Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
}

// An empty mask would count as no mask and leave the whole window open to input, so one corner
// pixel stands in for it.
void QtPetPanelShell::setInputRegion(QWindow *window, const QRegion &region) {
    // Qt's mask shapes the window as a whole: input and drawing alike.
    window->setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
}

// A mask set here would replace the one from setInputRegion().
void QtPetPanelShell::setDrawnRegion(QWindow *, const QRegion &) {}
