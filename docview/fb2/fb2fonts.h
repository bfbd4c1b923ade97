#ifndef FB2FONTS_H
#define FB2FONTS_H

#include <QString>
#include <QStringList>

// The fonts the FB2 views draw with: the font files of one folder, shared
// by every FB2 view of the process and kept while any view holds it. The
// registered font becomes the body font of the books; characters it lacks
// come from the engine's own fonts.
class Fb2FontManager
{
public:
    // Takes a hold on the manager and reads the font folder on the first
    // hold. False when the folder holds no font files (the hold is kept).
    static bool init(const QString &folder);
    // Gives up a hold; the manager forgets its fonts with the last one.
    static void shutdown();
    static bool isActive();

    static int fontCount();
    static QStringList fontFiles();
    // Makes a font file of the folder the body font; false when the folder
    // has no such file.
    static bool registerFont(const QString &fileName);
    // The style-sheet rules that make the registered font the body font
    // (empty when none is registered).
    static QString styleSheet();
};

#endif
