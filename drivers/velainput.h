#ifndef VELAINPUT_H
#define VELAINPUT_H

#include "device/velanode.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <linux/input.h>

// The host's own input record ("struct input_event").
using VelaInputRecord = struct input_event;

// An input device node, opened read-only through the node seam. A named
// pipe (the simulated device's input nodes) is opened without blocking,
// and the driver keeps a write end of its own open, so the pipe never
// reports end of file when a writer goes away.
class VelaInputNode
{
public:
    VelaInputNode() = default;
    ~VelaInputNode();
    VelaInputNode(const VelaInputNode &) = delete;
    VelaInputNode &operator=(const VelaInputNode &) = delete;

    // blocking: a real device is read in blocking mode (a pipe never is).
    bool open(const QString &devicePath, bool blocking);
    void close();
    bool isOpen() const { return m_node.isOpen(); }
    int fd() const { return m_node.fd(); }
    int error() const { return m_node.error(); }
    VelaNode &node() { return m_node; }

private:
    VelaNode m_node;
    int m_keeper = -1;
};

// The pointer calibration of the toolkit: seven integers a b c d e f s in
// "/etc/pointercal" (or the file named by POINTERCAL_FILE), mapping a raw
// position to x' = (a x + b y + c) / s, y' = (d x + e y + f) / s. Identity
// when the file is missing or damaged (a divisor of 0 included).
class VelaPointerCalibration
{
public:
    VelaPointerCalibration() = default;
    void load();
    void clear();
    QPoint transform(const QPoint &position) const;
    bool isIdentity() const;

private:
    qint64 m_a = 1, m_b = 0, m_c = 0, m_d = 0, m_e = 1, m_f = 0, m_s = 1;
};

// The calibrated base of the pen and touch drivers.
class VelaPointerHandler : public QObject
{
public:
    VelaPointerHandler();
    ~VelaPointerHandler() override;
    virtual void resume() = 0;
    virtual void suspend() = 0;
    QPoint transform(const QPoint &position) const { return m_calibration.transform(position); }

protected:
    VelaPointerCalibration m_calibration;
};

#endif
