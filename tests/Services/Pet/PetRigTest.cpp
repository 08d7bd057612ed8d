// The pet on a desktop of its own: Xvfb with openbox and xcompmgr, terminals to perch on and to
// click, and the pet in a process of its own (see PetRig.h for the scene).

#include "PetRig.h"

#include <gtest/gtest.h>

TEST(PetRig, ThePetLivesOnTheDesktop) {
    X11Rig rig({.compositor = true, .size = QSize(1280, 800)});
    if (!rig.ok())
        GTEST_SKIP() << rig.missing.toStdString();
    PetRigScene scene(rig, QStringLiteral(REVEZIZ_PETRIG_PROGRAM));
    EXPECT_EQ(scene.play(), QString());
}
