#ifndef QSETTINGLANGUAGELIST_H
#define QSETTINGLANGUAGELIST_H

#include "widgets/velaform.h"

#include <QModelIndex>

class QStringListModel;
class QLanguageList;

namespace Ui {
class QSettingLanguageList;
}

// The language page: 24 languages in a paged list. A choice other than the
// current one stores "setting/language", shows the busy pop-up and ends the
// program (exit code 0) after a short wait; the language applies at the
// next start.
class QSettingLanguageList : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingLanguageList(QWidget *parent = nullptr);
    ~QSettingLanguageList() override;

    void activateForm() override;
    void deactivateForm() override {}

    // The code and id tables: ids 0..23 are listed, -1..-6 are known codes
    // without a row; anything else reads as English (0).
    static QString languageCode(int id);
    static int languageId(const QString &code);
    int currentLanguageId() const { return m_currentId; }
    QLanguageList *list() const;

    // The wait between the choice and the end of the program (ms); the
    // device's is 1500, tests shorten it.
    static void setQuitDelay(int ms);

signals:
    void recoverTitle();
    void restoreBegin(QString text);

public slots:
    void settingItemSelect(const QModelIndex &index);
    void languageChange();
    void popform();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::QSettingLanguageList *ui;
    QStringListModel *m_model;
    int m_currentId = 0;
    QString m_chosen;
};

#endif
