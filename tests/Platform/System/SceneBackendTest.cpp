// Where OpenGL can only be emulated on the processor, the windows draw with the software
// renderer: told by the machine's device files and LIBGL_ALWAYS_SOFTWARE.

#include "Platform/System/SceneBackend.h"

#include <gtest/gtest.h>

TEST(SceneBackend, OpenGLIsEmulatedWithoutAGraphicsDeviceOrWhenAskedFor) {
    struct Case {
        const char *name;
        QStringList dri, dev;
        QString alwaysSoftware;
        bool emulated;
    };
    const QList<Case> cases{
        {"no /dev/dri (a virtual display, a container)", {}, {"null", "tty0"}, {}, true},
        {"a render node", {"by-path", "card0", "renderD128"}, {}, {}, false},
        {"a display-only device (simpledrm) has no render node", {"card0"}, {}, {}, true},
        {"the proprietary driver's own devices", {}, {"nvidia0", "nvidiactl"}, {}, false},
        {"software asked for", {"card0", "renderD128"}, {}, "1", true},
        {"software turned off", {"renderD128"}, {}, "0", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SceneBackend::openGLIsEmulated(c.dri, c.dev, c.alwaysSoftware), c.emulated) << c.name;
}
