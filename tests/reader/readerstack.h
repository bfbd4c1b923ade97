/*
 * Shows one form at a time in a fixed window and hands activation from form to form. pushForm()
 * deactivates and hides the old top before the new form is shown; popForm() brings back the one
 * beneath. whenModal() stands apart: call it before the code that opens a modal pop-up, since that
 * code does not return until the pop-up closes, while the timer goes on running in the pop-up's
 * event loop.
 */
#ifndef READERSTACK_H
#define READERSTACK_H

#include "widgets/velaform.h"
#include "widgets/velaformmanager.h"
#include "widgets/velatitlebar.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

// A form stack for the reading screen's tests, laid out as the main window
// is: the title bar on top, the forms under it, the menu bar at the
// bottom. It records the titles and title icons it was given.
class ReaderStack : public VelaFormManager
{
    Q_OBJECT

public:
    ReaderStack()
        : m_title(new VelaTitleBar(this))
        , m_menu(new QWidget(this))
    {
        setFixedSize(600, 800);
        m_title->setGeometry(0, 0, 600, 40);
        m_menu->setGeometry(0, 760, 600, 40);
    }
    // Pops the forms while the title bar and the menu bar still exist, as deactivateForm() may
    // reach for them.
    ~ReaderStack() override { clearForms(); }

    QWidget *menuBar() override { return m_menu; }
    VelaTitleBar *titleBar() override { return m_title; }
    void pushForm(VelaForm *form) override
    {
        if (top() == form)
            return;
        if (VelaForm *old = top()) {
            old->deactivateForm();
            old->hide();
        }
        // A form already further down moves to the top instead of being listed twice.
        m_stack.removeAll(form);
        m_stack << form;
        form->setFormManager(this);
        // Changing the parent hides a widget, so show() has to come after it.
        form->setParent(this);
        form->setGeometry(0, 40, width(), height() - 40);
        m_title->show();
        m_menu->show();
        form->show();
        form->activateForm();
        form->setFocus();
    }
    void popForm(VelaForm *form) override
    {
        if (!form)
            form = top();
        if (!form || !m_stack.contains(form))
            return;
        // Noted before the removal, after which top() is already the form beneath.
        const bool wasTop = top() == form;
        if (wasTop)
            form->deactivateForm();
        form->setFormManager(nullptr);
        // Removed while the form is alive: once it is deleted the QPointer would be null and no
        // longer match.
        m_stack.removeAll(QPointer<VelaForm>(form));
        // A form with KeepFlag is only hidden. The others are deleted, unless the call came from
        // their own destructor.
        if (form->formFlags() & VelaForm::KeepFlag)
            form->hide();
        else if (!form->isBeingDestroyed())
            delete form;
        if (wasTop && top()) {
            m_title->show();
            m_menu->show();
            top()->show();
            top()->activateForm();
        }
    }
    void clearForms() override
    {
        while (top())
            popForm(top());
    }
    VelaForm *top() const
    {
        // Entries whose form was deleted elsewhere have become null and are passed over.
        for (int i = m_stack.size() - 1; i >= 0; --i)
            if (m_stack.at(i))
                return m_stack.at(i);
        return nullptr;
    }
    bool contains(VelaForm *form) const { return m_stack.contains(form); }

    QStringList titles;
    QStringList icons;

public slots:
    void updateTitleIcon(const QString &name) override
    {
        icons << name;
        m_title->updateIcon(name);
    }
    void updateTitle(const QString &title) override
    {
        titles << title;
        m_title->updateTitle(title);
    }
    void openUrl(const QString &, const QString &) override {}
    void home() override {}

private:
    VelaTitleBar *m_title;
    QWidget *m_menu;
    QList<QPointer<VelaForm>> m_stack;
};

// Runs act on the next modal pop-up of the class named once it is on the
// screen.
inline void whenModal(const char *className, const std::function<void(QWidget *)> &act)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    // Shared, because the lambda's own copies cannot be changed from inside it.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act, tries, className] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible() && w->inherits(className)) {
            // Stopped before act runs: act may start an event loop of its own, in which the timer
            // would fire again.
            poll->stop();
            poll->deleteLater();
            act(w);
        } else if (++*tries > 6000) {
            // Gives up after 6000 tries at 5 ms, about 30 seconds, without running act.
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

#endif
