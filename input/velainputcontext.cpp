/*
 * Keeps one slot per input-method key and passes calls on to the plug-in in the current slot,
 * which is created only when first chosen. setUp() picks the starting plug-in and builds the menu;
 * a menu choice reaches changeSlave(), which moves the focus object over. Separately,
 * sendContent() turns a key number into text through the table of the current layer, set by
 * setFlag(), and sends it straight to the focus object without involving the plug-in.
 */
#include "input/velainputcontext.h"
#include "device/velaini.h"
#include "device/velaroot.h"

#include <qpa/qplatforminputcontextfactory_p.h>

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QWidget>

namespace {

// The three tables share one numbering: entries 27 to 33 are the same in each, and entry 28 names
// the backspace key rather than text.
const char *const alphabet[33] = {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "a", "s", "d", "f", "g", "h", "j",
                                  "k", "l", "z", "x", "c", "v", "b", "n", "m", "/", "backspace", "@", ".", " ", ",", ":"};
const char *const numbers[33] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "?", "<", ">", "'", "\"", ";", "{",
                                 "}", "\\", "_", "+", "-", "=", "*", "[", "]", "/", "backspace", "@", ".", " ", ",", ":"};
const char *const symbols[33] = {"~", "`", "!", "#", "$", "%", "^", "&", "(", ")", "?", "<", ">", "'", "\"", ";", "{",
                                 "}", "\\", "_", "+", "-", "=", "*", "[", "]", "/", "backspace", "@", ".", " ", ",", ":"};

QString fromTable(const char *const table[33], int key)
{
    // Keys count from 1, so key 5 reads table[4], "t" in the alphabet table; numbers outside 1 to
    // 33 give empty text.
    if (key < 1 || key > 33)
        return QString(QLatin1String(""));
    return QString::fromLatin1(table[key - 1]);
}

} // namespace

VelaInputContext::VelaInputContext(QObject *parent)
{
    // The base constructor takes no parent, so it is set here.
    setParent(parent);
    setUp(QPlatformInputContextFactory::keys());
}

VelaInputContext::VelaInputContext(const QStringList &keys, QObject *parent)
{
    setParent(parent);
    setUp(keys);
}

VelaInputContext::~VelaInputContext()
{
    // The menu has no parent widget to delete it; the created plug-ins are children of this object
    // and go with it.
    delete m_menu;
}

void VelaInputContext::setUp(const QStringList &offered)
{
    for (const QString &k : offered) {
        if (!k.contains(QLatin1String("imsw"), Qt::CaseInsensitive))
            m_keys.append(k);
    }
    // Kept parallel to m_keys: slot i belongs to key i and stays null until makeSlave() fills it.
    for (int i = 0; i < m_keys.size(); ++i)
        m_slaves.append(nullptr);

    QString def = QString::fromLocal8Bit(qgetenv("QT4_IM_MODULE"));
    if (def.isEmpty())
        def = QString::fromLocal8Bit(qgetenv("QT_IM_MODULE"));
    if (def.isEmpty()) {
        // The user's Qt configuration of the device, read as the program's
        // own INI files are (VelaIni), inside the device root.
        QSettings trolltech(VelaRoot::path(QDir::homePath() + QStringLiteral("/.config/Trolltech.conf")),
                            VelaIni::format());
        trolltech.beginGroup(QStringLiteral("Qt"));
        def = trolltech.value(QStringLiteral("DefaultInputMethod"), QStringLiteral("xim")).toString();
    }
    // An unknown name gives -1 from indexOf() and falls back to key 0. Without keys m_current is 0
    // too, but slave() finds the list empty and answers null.
    m_current = qMax(0, m_keys.indexOf(def));

    m_menu = new QMenu(tr("Select IM"));
    m_separator = new QAction(this);
    m_separator->setSeparator(true);
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    // Qt 5's factory has no display names or descriptions: the key is both.
    for (const QString &k : qAsConst(m_keys)) {
        QAction *a = m_menu->addAction(k);
        a->setCheckable(true);
        // changeSlave() finds the plug-in by this data, not by the action's text.
        a->setData(k);
        a->setToolTip(k);
        m_group->addAction(a);
    }
    if (!m_keys.isEmpty()) {
        makeSlave(m_current);
        // The actions were added in key order, so the index matches. setChecked() does not emit
        // triggered, hence the direct makeSlave() call.
        m_group->actions().at(m_current)->setChecked(true);
    }
    connect(m_group, &QActionGroup::triggered, this, &VelaInputContext::changeSlave);
}

QPlatformInputContext *VelaInputContext::makeSlave(int index)
{
    if (index < 0 || index >= m_slaves.size())
        return nullptr;
    if (!m_slaves.at(index)) {
        QPlatformInputContext *s = QPlatformInputContextFactory::create(m_keys.at(index));
        // A failed creation leaves the slot null, so the next choice of this key tries again.
        if (s)
            s->setParent(this);
        m_slaves[index] = s;
    }
    return m_slaves.at(index);
}

QPlatformInputContext *VelaInputContext::slave() const
{
    return (m_current >= 0 && m_current < m_slaves.size()) ? m_slaves.at(m_current) : nullptr;
}

void VelaInputContext::changeSlave(QAction *action)
{
    const int index = m_keys.indexOf(action->data().toString());
    if (index < 0)
        return;
    makeSlave(index);
    QObject *focus = m_focus;
    // m_current still names the old plug-in here; it is reset and loses the focus object before
    // the new one receives it.
    if (QPlatformInputContext *old = slave()) {
        old->reset();
        old->setFocusObject(nullptr);
    }
    m_current = index;
    if (QPlatformInputContext *s = slave())
        s->setFocusObject(focus);
}

QString VelaInputContext::identifierName()
{
    return slave() ? m_keys.at(m_current) : QString(QLatin1String(""));
}

QString VelaInputContext::language()
{
    return slave() ? slave()->locale().name() : QString(QLatin1String(""));
}

void VelaInputContext::reset()
{
    if (QPlatformInputContext *s = slave())
        s->reset();
}

void VelaInputContext::update(Qt::InputMethodQueries queries)
{
    if (QPlatformInputContext *s = slave())
        s->update(queries);
}

void VelaInputContext::mouseHandler(int x, QMouseEvent *event)
{
    // A click in the composition is Qt 5's nearest to the mouse handler.
    QPlatformInputContext *s = slave();
    // Only a release counts as a click; x is passed on as the cursor position.
    if (s && event && event->type() == QEvent::MouseButtonRelease)
        s->invokeAction(QInputMethod::Click, x);
}

QFont VelaInputContext::font() const
{
    if (QObject *t = target()) {
        QInputMethodQueryEvent query(Qt::ImFont);
        QCoreApplication::sendEvent(t, &query);
        const QVariant f = query.value(Qt::ImFont);
        // A target that does not answer leaves the variant invalid, and the application font is
        // used.
        if (f.canConvert<QFont>())
            return f.value<QFont>();
    }
    return QGuiApplication::font();
}

bool VelaInputContext::isComposing() const
{
    // Qt 5's input methods do not say; a panel that is up is composing.
    QPlatformInputContext *s = slave();
    return s && s->isInputPanelVisible();
}

QList<QAction *> VelaInputContext::actions()
{
    QList<QAction *> list;
    list << m_separator << m_menu->menuAction();
    return list;
}

bool VelaInputContext::filterEvent(const QEvent *event)
{
    QPlatformInputContext *s = slave();
    // False without a plug-in, so the event takes its normal course.
    return s && s->filterEvent(event);
}

void VelaInputContext::widgetDestroyed(QWidget *w)
{
    if (w && m_focus == w) {
        m_focus = nullptr;
        if (QPlatformInputContext *s = slave())
            s->setFocusObject(nullptr);
    }
}

void VelaInputContext::setFocusObject(QObject *object)
{
    m_focus = object;
}

QObject *VelaInputContext::target() const
{
    // Can still be null when nothing has the focus, which sendContent() checks for.
    return m_focus ? m_focus.data() : QGuiApplication::focusObject();
}

QString VelaInputContext::toAlphabet(int key) const
{
    return fromTable(alphabet, key);
}

QString VelaInputContext::toNumber(int key) const
{
    return fromTable(numbers, key);
}

QString VelaInputContext::toSymbol(int key) const
{
    return fromTable(symbols, key);
}

void VelaInputContext::setFlag(int flag)
{
    switch (flag) {
    case 1:
        m_layer = 2;
        break;
    case 2:
        m_layer = 3;
        break;
    case 0:
        // Flag 0 switches small letters to capitals; from capitals, digits or symbols it returns
        // to small letters.
        m_layer = m_layer == 0 ? 1 : 0;
        break;
    default:
        m_layer = 1;
        break;
    }
}

void VelaInputContext::sendContent(int key)
{
    QObject *t = target();
    // Has to come before the table lookup, which would commit the word "backspace" for key 28.
    if (key == 28) {
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(), false, 1);
        if (t)
            QCoreApplication::sendEvent(t, &backspace);
        return;
    }
    QString text;
    switch (m_layer) {
    case 0:
        text = toAlphabet(key);
        break;
    case 1:
        text = toAlphabet(key).toUpper();
        break;
    case 2:
        text = toNumber(key);
        break;
    default:
        text = toSymbol(key);
        break;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    if (t)
        QCoreApplication::sendEvent(t, &commit);
}
