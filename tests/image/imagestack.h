/*
 * Holds pushed forms in a list, newest last, and gives out top() as the current one. A push
 * deactivates the old top before it adopts, shows and activates the new form. A pop works in
 * reverse and wakes the form below only when the popped one was on top. Both find the current form
 * through top(), which passes over entries whose form was deleted elsewhere.
 */
#ifndef IMAGESTACK_H
#define IMAGESTACK_H

#include "widgets/velaform.h"
#include "widgets/velaformmanager.h"
#include "widgets/velatitlebar.h"

#include <QList>
#include <QPointer>
#include <QStringList>

// A form stack for the image screen tests: pushes and pops like the main
// window (a popped form without the keep flag is deleted at once) and
// records the titles.
class ImageStack : public VelaFormManager
{
public:
    ImageStack()
    {
        resize(600, 800);
        title = new VelaTitleBar(this);
        menu = new QWidget(this);
    }
    ~ImageStack() override { clearForms(); }

    QWidget *menuBar() override { return menu; }
    VelaTitleBar *titleBar() override { return title; }
    void pushForm(VelaForm *form) override
    {
        // Pushing the current form again would put it into the stack twice.
        if (top() == form)
            return;
        if (VelaForm *old = top())
            old->deactivateForm();
        form->setFormManager(this);
        form->setParent(this);
        form->resize(600, 800);
        stack << form;
        menu->show();
        // setParent() hides a widget, so show() has to come after it.
        form->show();
        form->activateForm();
        form->setFocus();
    }
    void popForm(VelaForm *form) override
    {
        if (!form || !stack.contains(form))
            return;
        // Taken before the removal, because top() changes once the form is out of the list.
        const bool wasTop = top() == form;
        if (wasTop)
            form->deactivateForm();
        stack.removeAll(form);
        form->setFormManager(nullptr);
        // The class name has to be read before the form may be deleted.
        popped << form->metaObject()->className();
        if (form->formFlags() & VelaForm::KeepFlag)
            form->hide();
        else
            delete form;
        if (wasTop && top()) {
            menu->show();
            top()->activateForm();
            top()->setFocus();
        }
    }
    // The whole stack replaced, as a menu command does.
    void clearForms() override
    {
        while (top())
            popForm(top());
    }
    void updateTitleIcon(const QString &) override {}
    void updateTitle(const QString &t) override { titles << t; }
    void openUrl(const QString &, const QString &) override {}
    void home() override {}

    VelaForm *top() const
    {
        for (int i = stack.size() - 1; i >= 0; --i) {
            if (stack.at(i))
                return stack.at(i);
        }
        return nullptr;
    }
    template<class T> T *topAs() const { return qobject_cast<T *>(top()); }

    QList<QPointer<VelaForm>> stack;
    QStringList titles;
    QStringList popped;
    VelaTitleBar *title;
    QWidget *menu;
};

#endif
