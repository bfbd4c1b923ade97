/*
 * Defines the shared variables of the image screens; loadSettings() overwrites just the cached
 * settings among them, whose initial values match its fallbacks for missing keys.
 */
#include "image/imagestate.h"
#include "device/vela.h"

#include <QSettings>

namespace ImageState {

bool onFocus = false;
bool leaveImageScreen = true;
bool settingsShown = false;
bool thumbnailReady = false;
bool slideshowFromList = false;
int slideshowStartIndex = 0;
QString slideshowStartPath;

int imageSortType = 1;
// In milliseconds: 3000 is the 3 second step, interval index 2.
int slideInterval = 3000;
bool repeatSwitcher = false;
bool bgmusicSwitcher = false;
QString bgmusicName = QStringLiteral("None");
QString bgmusicFile;

void loadSettings()
{
    QSettings *s = Vela::settings();
    imageSortType = s->value(QStringLiteral("image/sort_type"), 1).toInt();
    // The fallback covers a missing key only: a stored text that is not a number gives 0, not
    // 3000.
    slideInterval = s->value(QStringLiteral("image/t_interval"), 3000).toInt();
    repeatSwitcher = s->value(QStringLiteral("image/repeat/switcher"), false).toBool();
    bgmusicSwitcher = s->value(QStringLiteral("image/bgmusic/switcher"), false).toBool();
    bgmusicFile = s->value(QStringLiteral("image/bgmusic/file")).toString();
    bgmusicName = s->value(QStringLiteral("image/bgmusic/name"), QStringLiteral("None")).toString();
}

} // namespace ImageState
