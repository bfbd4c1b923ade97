/*
 * Gives the settings tests a fake main window: a 600 by 800 widget that owns a stack of forms, a
 * title bar and a menu widget. A push deactivates the old top before the new form is activated; a
 * pop deletes the form and wakes the one below. Titles sent by pages collect in a list for the
 * tests to read.
 */
#ifndef SETTINGSFIXTURE_H
#define SETTINGSFIXTURE_H

// A small form stack for the settings tests: pushes and pops like the main
// window (deactivate, activate, delete a popped page at once) and records
// the titles it was given.

#include "tests/widgets/kitfixture.h"
#include "widgets/velaform.h"
#include "widgets/velaformmanager.h"
#include "widgets/velatitlebar.h"

#include <QList>
#include <QStringList>

class StackManager : public VelaFormManager
{
public:
    StackManager()
    {
        resize(600, 800);
        title = new VelaTitleBar(this);
        menu = new QWidget(this);
    }
    ~StackManager() override
    {
        while (!stack.isEmpty())
            delete stack.takeLast();
    }
    QWidget *menuBar() override { return menu; }
    VelaTitleBar *titleBar() override { return title; }
    void pushForm(VelaForm *form) override
    {
        // Pushing the top form again does nothing; a second entry would be deleted twice.
        if (!stack.isEmpty() && stack.last() == form)
            return;
        if (!stack.isEmpty())
            stack.last()->deactivateForm();
        stack << form;
        form->setFormManager(this);
        // Shown before activation, so a page that hides the menu while activating has the last
        // word.
        menu->setVisible(true);
        form->setGeometry(0, 40, 600, 760);
        form->show();
        form->raise();
        form->activateForm();
    }
    void popForm(VelaForm *form) override
    {
        if (!form || !stack.contains(form))
            return;
        // Read before the removal, which changes last(); popping a lower form leaves the top
        // alone.
        const bool wasTop = stack.last() == form;
        form->deactivateForm();
        stack.removeOne(form);
        form->setFormManager(nullptr);
        delete form;
        if (wasTop && !stack.isEmpty()) {
            menu->setVisible(true);
            stack.last()->show();
            stack.last()->activateForm();
        }
    }
    void clearForms() override {}
    void updateTitleIcon(const QString &) override {}
    void updateTitle(const QString &t) override { titles << t; }
    void openUrl(const QString &, const QString &) override {}
    void home() override {}

    VelaForm *top() const { return stack.isEmpty() ? nullptr : stack.last(); }
    QString lastTitle() const { return titles.isEmpty() ? QString() : titles.last(); }

    QList<VelaForm *> stack;
    QStringList titles;
    VelaTitleBar *title;
    QWidget *menu;
};

#endif
