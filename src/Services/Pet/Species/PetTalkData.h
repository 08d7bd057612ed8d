#pragma once

// The remark tables and update lines of every kind as plain data (UTF-8 texts). The rules that pick
// from them are in PetTalk. Placeholders: "{count}" (updates), "{title}" (downloadFinished), "{name}"
// and "{others}" (update lines), "{app}" (apps) and "{time}" (clock).

namespace PetTalkData {
struct TalkRow {
    const char *time[5][3];
    const char *updates;
    const char *noUpdates;
    const char *lines[10]; // the unused tail is null
    const char *viewedApp;
    const char *downloadStarted;
    const char *downloadFinished;
    const char *openedUpdates;
    const char *apps[10]; // in the order of AppMood
    const char *clock[5];
    const char *stung[2];
    const char *launching[3];
    const char *opened[2];
};

struct LinesRow {
    const char *one;
    const char *many;
    const char *reminder;
    const char *thanks;
};

extern const TalkRow zezoz, hapoo, peyk, tanbal, fox, rubah, jeleh, panda, cow, donkey, chicken, sheep;
extern const LinesRow zezozLines, hapooLines, peykLines, tanbalLines, foxLines, rubahLines, jelehLines,
    pandaLines, cowLines, donkeyLines, chickenLines, sheepLines;
} // namespace PetTalkData
