// The FB2 views' font folder.
#include "docview/fb2/fb2fonts.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct FontState
{
    // Calls to init not yet matched by shutdown; the fonts are dropped when it falls back to zero.
    int holds = 0;
    QString folder;
    QStringList files;
    QString bodyFont;
};

// Built on the first call and shared by the whole process, so every caller works on the same
// state.
FontState &state()
{
    static FontState s;
    return s;
}

} // namespace

bool Fb2FontManager::init(const QString &folder)
{
    FontState &s = state();
    // The increment stands first so that the hold is counted whichever way the test goes. A
    // further holder with the same folder reuses the list; one with another folder replaces it for
    // all holders and drops the body font.
    if (s.holds++ == 0 || s.folder != folder) {
        s.folder = folder;
        s.bodyFont.clear();
        s.files.clear();
        const QFileInfoList list = QDir(folder).entryInfoList(
            {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc"),
             QStringLiteral("*.TTF"), QStringLiteral("*.OTF"), QStringLiteral("*.TTC")},
            QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &info : list)
            s.files << info.absoluteFilePath();
    }
    return !s.files.isEmpty();
}

void Fb2FontManager::shutdown()
{
    FontState &s = state();
    // The test for a positive count keeps a surplus call from driving it below zero.
    if (s.holds > 0 && --s.holds == 0) {
        s.files.clear();
        s.folder.clear();
        s.bodyFont.clear();
    }
}

bool Fb2FontManager::isActive()
{
    return state().holds > 0;
}

int Fb2FontManager::fontCount()
{
    return state().files.size();
}

QStringList Fb2FontManager::fontFiles()
{
    return state().files;
}

// Compares bare file names, case included. When nothing matches, the body font chosen earlier
// stays.
bool Fb2FontManager::registerFont(const QString &fileName)
{
    FontState &s = state();
    for (const QString &file : qAsConst(s.files)) {
        if (QFileInfo(file).fileName() == fileName) {
            s.bodyFont = file;
            return true;
        }
    }
    return false;
}

QString Fb2FontManager::styleSheet()
{
    const QString &file = state().bodyFont;
    // The path is framed in a style-sheet string: take none that could
    // end it.
    if (file.isEmpty() || file.contains(QLatin1Char('"')) || file.contains(QLatin1Char('\\'))
        || file.contains(QLatin1Char('\n')))
        return QString();
    return QStringLiteral("@font-face { font-family: \"VelaBody\"; src: url(\"%1\"); }\n"
                          "body { font-family: \"VelaBody\", serif; }\n").arg(file);
}
