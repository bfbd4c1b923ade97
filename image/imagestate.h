#ifndef IMAGESTATE_H
#define IMAGESTATE_H

#include <QString>

// Process-wide state of the image screens and the viewer (GUI thread only).
namespace ImageState {

// The image screen is the active form; the library's sort tells the screen
// only while it is.
extern bool onFocus;
// The next deactivation of the image screen means the user leaves it;
// cleared just before the screen pushes its viewer, slideshow or settings.
extern bool leaveImageScreen;
// The slideshow settings page opened from the image screen is up.
extern bool settingsShown;
// Thumbnail rows show their pictures only while this is set.
extern bool thumbnailReady;
// Where a slideshow started, and whether it returns to the thumbnail list.
extern bool slideshowFromList;
extern int slideshowStartIndex;
extern QString slideshowStartPath;

// Cached settings of the image screens and the slideshow.
extern int imageSortType;
extern int slideInterval;
extern bool repeatSwitcher;
extern bool bgmusicSwitcher;
extern QString bgmusicName;
extern QString bgmusicFile;

// Reads the cached settings from the settings file.
void loadSettings();

} // namespace ImageState

#endif
