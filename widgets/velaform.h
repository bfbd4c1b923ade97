#ifndef VELAFORM_H
#define VELAFORM_H

#include <QWidget>

class VelaFormManager;

// Base of every full-screen screen. A form lives on the form stack of its
// manager; it never shows or hides itself but asks the manager.
class VelaForm : public QWidget
{
    Q_OBJECT

public:
    enum { KeepFlag = 1 };

    explicit VelaForm(QWidget *parent = nullptr);
    ~VelaForm() override;

    VelaFormManager *formManager() const { return m_manager; }
    int formFlags() const { return m_flags; }
    // True while the form's destructor runs: the form leaves its stack then,
    // and the manager must not dispose of it again.
    bool isBeingDestroyed() const { return m_dying; }

    virtual void setFormManager(VelaFormManager *manager);
    virtual void setFormFlag(int flag, bool on);
    virtual void activateForm();
    virtual void deactivateForm();

public slots:
    virtual void closeForm();
    virtual void maximizeForm(bool on);
    void maximizeForm();
    void closeSelf();

private:
    VelaFormManager *m_manager = nullptr;
    int m_flags = 0;
    bool m_dying = false;
};

#endif
