#ifndef VELAINPUTCONTEXT_H
#define VELAINPUTCONTEXT_H

#include <qpa/qplatforminputcontext.h>

#include <QFont>
#include <QList>
#include <QPointer>
#include <QStringList>

class QAction;
class QActionGroup;
class QMenu;
class QMouseEvent;
class QWidget;

// An input context that hosts the input-method plug-ins the platform
// offers, lets one be chosen from its "Select IM" menu and forwards to the
// chosen one. It also enters text by key number (1 to 33) in one of four
// layers (small letters, capitals, digits, symbols), committed to the focus
// object. Nothing installs it; the text-entry screens use the on-screen
// keyboard.
class VelaInputContext : public QPlatformInputContext
{
    Q_OBJECT

public:
    // The platform's input-method keys.
    explicit VelaInputContext(QObject *parent = nullptr);
    // The given keys instead of the platform's.
    VelaInputContext(const QStringList &keys, QObject *parent);
    ~VelaInputContext() override;

    // Forwarded to the chosen input method, or the answer without one.
    Q_INVOKABLE QString identifierName();
    Q_INVOKABLE QString language();
    Q_INVOKABLE void reset() override;
    Q_INVOKABLE void update(Qt::InputMethodQueries queries = Qt::ImQueryAll) override;
    Q_INVOKABLE void mouseHandler(int x, QMouseEvent *event);
    Q_INVOKABLE QFont font() const;
    Q_INVOKABLE bool isComposing() const;
    Q_INVOKABLE QList<QAction *> actions();
    Q_INVOKABLE bool filterEvent(const QEvent *event) override;
    Q_INVOKABLE QObject *focusWidget() const { return m_focus; }
    Q_INVOKABLE void setFocusWidget(QObject *w) { setFocusObject(w); }
    Q_INVOKABLE void widgetDestroyed(QWidget *w);
    Q_INVOKABLE QPlatformInputContext *slave() const;

    void setFocusObject(QObject *object) override;
    bool isValid() const override { return true; }

    Q_INVOKABLE QString toAlphabet(int key) const;
    Q_INVOKABLE QString toNumber(int key) const;
    Q_INVOKABLE QString toSymbol(int key) const;

    QStringList keys() const { return m_keys; }
    int current() const { return m_current; }
    int layer() const { return m_layer; }
    QMenu *menu() const { return m_menu; }

public slots:
    void sendContent(int key);
    void setFlag(int flag);

private slots:
    void changeSlave(QAction *action);

private:
    void setUp(const QStringList &keys);
    QPlatformInputContext *makeSlave(int index);
    QObject *target() const;

    int m_current = -1;
    QList<QPlatformInputContext *> m_slaves;
    QMenu *m_menu = nullptr;
    QAction *m_separator = nullptr;
    QActionGroup *m_group = nullptr;
    QStringList m_keys;
    int m_layer = 0;
    QPointer<QObject> m_focus;
};

#endif
