#ifndef VELAWEBVIEW_H
#define VELAWEBVIEW_H

#include "widgets/velaform.h"

// The browser screen. "setting/wifi/WebViewExist" is true exactly while one
// exists.
class VelaWebView : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaWebView(QWidget *parent = nullptr);
    ~VelaWebView() override;
    void activateForm() override;

    // 1 when no Wi-Fi connection exists.
    int m_netStatus = 0;

signals:
    void updateList();
};

#endif
