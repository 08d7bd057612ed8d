// Which windows of the desktop's list the pet may use, and their frames in pet coordinates.

#include "Platform/System/PetDesktop.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

PetWindow window(quint64 id, double x, double y, double w, double h) {
    return PetWindow{id, QRectF(x, y, w, h)};
}

} // namespace

TEST(PetWindowList, QualifyingWindows) {
    using PetWindowList::Listed;
    // In order: layer 0, owner 77, alpha 1, number 5, then the frame: 40 from the left, 100 from
    // the top, 800 wide, 300 high.
    const Listed good{0, 77, 1.0, 5, 40, 100, 800, 300};
    // A plain function type: g++ 12 fails on the table below with a generic lambda here.
    auto with = [&](const std::function<void(Listed &)> &change) {
        Listed l = good;
        change(l);
        return l;
    };
    struct Case {
        const char *what;
        Listed listed;
        bool kept;
    };
    // The limits are exclusive: 160 wide, 100 high or alpha 0.1 is out, 161 by 101 or alpha 0.11
    // is in. A missing alpha or owner does not disqualify a window; a missing layer, number or
    // height does.
    const Case cases[] = {
        {"an ordinary window", good, true},
        {"160 wide", with([](Listed &l) { l.width = 160; }), false},
        {"100 high", with([](Listed &l) { l.height = 100; }), false},
        {"161 by 101", with([](Listed &l) { l.width = 161, l.height = 101; }), true},
        {"alpha 0.1", with([](Listed &l) { l.alpha = 0.1; }), false},
        {"alpha 0.11", with([](Listed &l) { l.alpha = 0.11; }), true},
        {"no alpha", with([](Listed &l) { l.alpha.reset(); }), true},
        {"no owner", with([](Listed &l) { l.pid.reset(); }), true},
        {"our own", with([](Listed &l) { l.pid = 4242; }), true},
        {"no layer", with([](Listed &l) { l.layer.reset(); }), false},
        {"layer 3", with([](Listed &l) { l.layer = 3; }), false},
        {"no number", with([](Listed &l) { l.number.reset(); }), false},
        {"no height", with([](Listed &l) { l.height.reset(); }), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PetWindowList::qualifying({c.listed}, 4242, 900).size(), c.kept ? 1 : 0) << c.what;

    // The y axis turns over: on a screen 900 high the window's lower edge lands at 900 - 100 - 300
    // = 500.
    EXPECT_EQ(PetWindowList::qualifying({good}, 4242, 900), (QList<PetWindow>{window(5, 40, 500, 800, 300)}));
    // The application's own window is kept as a cover only.
    PetWindow own = window(5, 40, 500, 800, 300);
    own.coverOnly = true;
    // 77 is the entry's owner, so passing it as our process makes the window our own.
    EXPECT_EQ(PetWindowList::qualifying({good}, 77, 900), QList<PetWindow>{own});
    // A missing corner counts as 0, so y becomes 900 - 0 - 300 = 600.
    const Listed corner = with([](Listed &l) { l.x.reset(), l.y.reset(); });
    EXPECT_EQ(PetWindowList::qualifying({corner}, 4242, 900),
              (QList<PetWindow>{window(5, 0, 600, 800, 300)}));
    // Same frame, another number: the result keeps the list's order, so 6 stays last.
    Listed behind = good;
    behind.number = 6;
    EXPECT_EQ(PetWindowList::qualifying({good, behind}, 1, 900).last().id, 6u);
}
