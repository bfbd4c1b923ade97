#ifndef VELAMARKMODEL_H
#define VELAMARKMODEL_H

#include "library/bookinfo.h"

#include <QObject>

// The annotations and reading state of one open book.
class VelaMarkModel : public QObject
{
    Q_OBJECT

public:
    explicit VelaMarkModel(QObject *parent = nullptr) : QObject(parent) {}
    const BookInfo &info() const { return m_info; }

signals:
    void infoChanged(const BookInfo &info);

private:
    BookInfo m_info;
};

#endif
