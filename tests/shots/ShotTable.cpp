#include "ShotTable.h"

// Add a row per screen (see ShotTable.h). Sizes are the window sizes of the Part.
const std::vector<Shot> &shotTable() {
    static const std::vector<Shot> table = {
        // Every shared component in each of its states.
        {.name = QStringLiteral("components"),
         .qml = QStringLiteral("Components/Gallery.qml"),
         .size = QSize(1100, 1500),
         .main = true,
         .properties = {{QStringLiteral("mediaBase"), QStringLiteral("{base}")}}},
        // The main window as it opens.
        {.name = QStringLiteral("window"),
         .qml = QStringLiteral("AppWindow.qml"),
         .size = QSize(1100, 720),
         .main = true,
         .window = true},
    };
    return table;
}
