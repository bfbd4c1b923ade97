// Start-up initialisation: codec, fonts, language, timings, message level
// and the message handler.
#include "device/vela.h"
#include "device/velahelper.h"

#include <QApplication>
#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QResource>
#include <QSettings>
#include <QTextCodec>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <syslog.h>

namespace {

// Atomic because Qt runs the message handler in whichever thread logs, while another may set the
// level.
QAtomicInt messageLevel(0);
// Becomes 1 once velaMessageHandler is installed. Until then messageLevel filters nothing, so
// velaDebugEnabled() answers true whatever the level.
QAtomicInt ownHandler(0);

QString languagesFolder()
{
    return Vela::findPath(QStringLiteral("./langs:../langs:/langs:../Ombrin/langs"), QString(),
                          QStringLiteral("./langs"));
}

QStringList readableFiles(const QDir &dir, const QString &pattern)
{
    // A missing folder gives an empty list, so loadTranslations() then only drops what was loaded
    // before.
    QStringList names;
    const QFileInfoList infos = QDir(dir.path(), pattern, QDir::Unsorted, QDir::Files | QDir::Readable)
                                    .entryInfoList();
    for (const QFileInfo &fi : infos)
        names << fi.fileName();
    return names;
}

// Whether a message of this kind passes at this level.
bool accepted(QtMsgType type, int level)
{
    // Level 1 passes everything, 2 warnings and worse, 3 critical and fatal messages; every other
    // value, 0 and negatives included, passes fatal ones alone. At level 2 a QtInfoMsg is dropped
    // and a QtCriticalMsg goes through.
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        return level == 1;
    case QtWarningMsg:
        return level == 1 || level == 2;
    case QtCriticalMsg:
        return level >= 1 && level <= 3;
    case QtFatalMsg:
        return true;
    }
    return false;
}

const char *prefix(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        return "Debug";
    case QtWarningMsg:
        return "Warning";
    case QtCriticalMsg:
        return "Critical";
    case QtFatalMsg:
        return "Fatal";
    }
    return "Debug";
}

} // namespace

void velaSetMessageLevel(int level)
{
    messageLevel.storeRelaxed(level);
}

int velaMessageLevel()
{
    return messageLevel.loadRelaxed();
}

bool velaDebugEnabled()
{
    return !ownHandler.loadRelaxed() || accepted(QtDebugMsg, messageLevel.loadRelaxed());
}

void velaMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (!accepted(type, messageLevel.loadRelaxed()))
        return;
    const QByteArray line = text.toLocal8Bit();
    openlog(nullptr, 0, LOG_SYSLOG);
    // Every kind is logged at priority LOG_DEBUG, so only the prefix tells them apart. The text
    // goes in as an argument, not as the format, so a percent sign in it is printed as it is.
    syslog(LOG_SYSLOG | LOG_DEBUG, "%s: %s\n", prefix(type), line.constData());
    closelog();
    // The copy on standard error is written here rather than by the system
    // log (LOG_PERROR), which would put the program's name in front.
    std::fprintf(stderr, "%s: %s\n", prefix(type), line.constData());
    std::fflush(stderr);
    // accepted() passes fatal messages at every level, so the early return above never skips this.
    // The flush comes first because abort() need not write out buffered output.
    if (type == QtFatalMsg)
        std::abort();
}

void Vela::init()
{
    VelaHelper *h = VelaHelper::instance();
    if (!h)
        return;
    // Comes first because toLocal8Bit() and, on Unix, QFile's encoding of file names follow this
    // codec: the steps below then use UTF-8 whatever locale the program was started in.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    h->loadFonts(settings());
    const QString language = settings()->value(QStringLiteral("setting/language"), QStringLiteral("en")).toString();
    h->loadTranslations(language);
    QLocale::setDefault(QLocale(language));
    QApplication::setCursorFlashTime(0);
    QApplication::setDoubleClickInterval(800);
    bool ok = false;
    const int level = qEnvironmentVariable("VELA_DEBUG").trimmed().toInt(&ok, 10);
    // An unset VELA_DEBUG, or one that is no decimal number, gives level 0: " 2 " gives 2, "debug"
    // gives 0. The level is set before the handler is installed, so the first message it receives
    // is already judged by it.
    velaSetMessageLevel(ok ? level : 0);
    velaInstallMessageHandler();
}

void velaInstallMessageHandler()
{
    qInstallMessageHandler(velaMessageHandler);
    ownHandler.storeRelaxed(1);
}

void Vela::reloadFontFallbacks()
{
    if (VelaHelper *h = VelaHelper::instance())
        h->loadFontFallbacks(settings());
}

void VelaHelper::loadFonts(QSettings *s)
{
    if (!s)
        return;
    const QString family = s->value(QStringLiteral("font/default"), QStringLiteral("Droid Sans")).toString();
    QApplication::setFont(QFont(family));
    s->beginGroup(QStringLiteral("font.substitutions"));
    const QStringList keys = s->childKeys();
    for (const QString &key : keys)
        QFont::insertSubstitutions(key, s->value(key).toStringList());
    // Closed before loadFontFallbacks() opens its own group: groups nest, and the keys would be
    // looked up under font.substitutions/font.fallbacks.
    s->endGroup();
    loadFontFallbacks(s);
}

void VelaHelper::loadFontFallbacks(QSettings *s)
{
    if (!s)
        return;
    s->beginGroup(QStringLiteral("font.fallbacks"));
    const QStringList keys = s->childKeys();
    if (!keys.isEmpty()) {
        // Qt 5 has no per-family fallback table to hand over; the nearest
        // equivalent is the substitution table, which the font engine uses
        // for missing glyphs. "Global Fallbacks" applies to every family.
        const QStringList global = s->value(QStringLiteral("Global Fallbacks")).toStringList();
        const QStringList families = QFontDatabase().families();
        // insertSubstitutions() appends to what a family already has, so a family's own fallbacks
        // must go in before the global ones to be preferred. With X set for a family and G as
        // global, its list ends in X, G. Keys naming a family that is not installed are passed
        // over.
        for (const QString &key : keys) {
            if (key == QLatin1String("Global Fallbacks"))
                continue;
            if (families.contains(key, Qt::CaseInsensitive))
                QFont::insertSubstitutions(key, s->value(key).toStringList());
        }
        if (!global.isEmpty()) {
            for (const QString &family : families)
                QFont::insertSubstitutions(family, global);
        }
    }
    s->endGroup();
}

void VelaHelper::loadTranslations(const QString &localeName)
{
    const QDir folder(languagesFolder());
    const QString suffix = QLatin1Char('_') + localeName;

    const QStringList qmFiles = readableFiles(folder, QStringLiteral("*.qm"));
    // Deleting a QTranslator also takes it out of the application, so no text of the former
    // language stays in use after a change.
    qDeleteAll(translators);
    translators.clear();

    QStringList bases;
    for (const QString &name : qmFiles) {
        const int underscore = name.indexOf(QLatin1Char('_'));
        // The base is the part before the first underscore, or the name less ".qm": app_de.qm,
        // app_fr.qm and app.qm all give "app", which is then loaded once.
        const QString base = underscore >= 0 ? name.left(underscore) : name.left(name.size() - 3);
        if (!bases.contains(base))
            bases << base;
    }
    for (const QString &base : qAsConst(bases)) {
        auto *translator = new QTranslator;
        // load() shortens the name step by step when there is no exact file: for de_AT it tries
        // app_de_AT, then app_de, then app. A base with no match at all gets no translator.
        if (translator->load(base + suffix, folder.path())) {
            translators << translator;
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
        }
    }

    const QStringList rccFiles = readableFiles(folder, QStringLiteral("*.rcc"));
    // Unregistering needs the same paths that were registered, so the list is emptied only after
    // this loop.
    for (const QString &file : qAsConst(resources))
        QResource::unregisterResource(file);
    resources.clear();

    QStringList exact, language, general;
    for (const QString &name : rccFiles) {
        const int underscore = name.indexOf(QLatin1Char('_'));
        if (underscore < 0) {
            general << name;
            continue;
        }
        // Takes the text from the underscore up to ".rcc": icons_de.rcc has 12 characters and its
        // underscore at 5, so mid(5, 3) gives "_de". With locale de_AT the suffix is "_de_AT":
        // that file counts as language, icons_de_AT.rcc as exact, and icons_fr.rcc is left out.
        const QString tag = name.mid(underscore, name.size() - 4 - underscore);
        if (tag == suffix)
            exact << name;
        else if (suffix.startsWith(tag))
            language << name;
    }
    for (const QString &name : exact + language + general) {
        const QString path = folder.filePath(name);
        QResource::registerResource(path);
        resources << path;
    }
}
