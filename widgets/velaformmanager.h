#ifndef VELAFORMMANAGER_H
#define VELAFORMMANAGER_H

#include <QString>
#include <QWidget>

class VelaForm;
class VelaTitleBar;

// The form-stack interface every form reaches through its manager pointer.
// The main window implements it.
class VelaFormManager : public QWidget
{
    Q_OBJECT

public:
    explicit VelaFormManager(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags())
        : QWidget(parent, f) {}

    // The bottom menu bar; forms only hide and show it.
    virtual QWidget *menuBar() = 0;
    virtual VelaTitleBar *titleBar() = 0;
    // Makes form the top of the stack.
    virtual void pushForm(VelaForm *form) = 0;
    // Takes form off the stack; null means the top.
    virtual void popForm(VelaForm *form) = 0;
    virtual void clearForms() = 0;

public slots:
    virtual void updateTitleIcon(const QString &name) = 0;
    virtual void updateTitle(const QString &title) = 0;
    virtual void openUrl(const QString &url, const QString &bookmark) = 0;
    void openUrl(const QString &url) { openUrl(url, QString()); }
    virtual void home() = 0;
};

#endif
