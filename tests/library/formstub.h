/*
 * Keeps the pushed forms in a stack whose last live entry is the active one: a push deactivates
 * the form on top and activates the new one, and popping the top activates the form below. Pushed
 * forms become children of the stub, and a pop deletes them unless they have KeepFlag. The class
 * names of popped forms are noted in order, so a test can check on a form that is gone.
 */
#ifndef FORMSTUB_H
#define FORMSTUB_H

#include "widgets/velaform.h"
#include "widgets/velaformmanager.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>

// A form stack for screen tests: pushes and pops like the main window,
// records titles and the books it was asked to open.
class FormStub : public VelaFormManager
{
    Q_OBJECT

public:
    FormStub() : m_menu(new QWidget(this)) { resize(600, 800); }
    ~FormStub() override { clearForms(); }

    QWidget *menuBar() override { return m_menu; }
    VelaTitleBar *titleBar() override { return nullptr; }
    void pushForm(VelaForm *form) override
    {
        if (top() == form)
            return;
        if (VelaForm *old = top())
            old->deactivateForm();
        // A form already lower down moves up instead of being listed twice: pushing A onto A, B
        // gives B, A.
        m_stack.removeAll(form);
        form->setFormManager(this);
        m_stack << form;
        m_menu->show();
        form->setParent(this);
        form->setGeometry(0, 40, 600, 668);
        form->show();
        form->activateForm();
    }
    void popForm(VelaForm *form) override
    {
        if (!form)
            form = top();
        if (!form || !m_stack.contains(form))
            return;
        // Taken before the removal, after which top() is another form. Popping a form from lower
        // down leaves the active one alone.
        const bool wasTop = top() == form;
        if (wasTop)
            form->deactivateForm();
        form->setFormManager(nullptr);
        m_stack.removeAll(QPointer<VelaForm>(form));
        popped << form->metaObject()->className();
        if (form->formFlags() & VelaForm::KeepFlag)
            form->hide();
        else
            delete form;
        if (wasTop && top()) {
            m_menu->show();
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
        for (int i = m_stack.size() - 1; i >= 0; --i) {
            // An entry turns null when its form is deleted elsewhere; such entries are passed
            // over.
            if (m_stack.at(i))
                return m_stack.at(i);
        }
        return nullptr;
    }
    int depth() const { return m_stack.size(); }

    QStringList titles;
    QList<QPair<QString, QString>> opened;
    QStringList popped;

public slots:
    void updateTitleIcon(const QString &) override {}
    void updateTitle(const QString &title) override { titles << title; }
    void openUrl(const QString &url, const QString &bookmark) override { opened << qMakePair(url, bookmark); }
    void home() override {}

private:
    QWidget *m_menu;
    QList<QPointer<VelaForm>> m_stack;
};

#endif
