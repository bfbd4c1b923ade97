#ifndef VELAFRAMEBUFFER_H
#define VELAFRAMEBUFFER_H

#include "device/velanode.h"
#include "drivers/velapixels.h"

#include <QString>

// The Linux framebuffer the e-paper screen draws on: the device named by
// the display string ("/dev/fb0" unless it names another), its
// geometry from the standard framebuffer requests and its memory mapped.
// Requests go through the node seam, so under a device root a regular file
// stands in for the panel: its size and depth come from its answers, its
// memory is the file, and every request is logged beside it.
class VelaFramebuffer
{
public:
    VelaFramebuffer() = default;
    ~VelaFramebuffer();
    VelaFramebuffer(const VelaFramebuffer &) = delete;
    VelaFramebuffer &operator=(const VelaFramebuffer &) = delete;

    // The device path a display string names ("vela:/dev/fb1").
    static QString devicePath(const QString &displaySpec);

    // Opens and maps the device. False when the device cannot be opened,
    // reports no usable geometry (a zero width, height or depth is refused)
    // or cannot be mapped; nothing stays open then.
    bool open(const QString &displaySpec);
    void close();

    bool isOpen() const { return m_data != nullptr; }
    int fd() const { return m_data ? m_node.fd() : -1; }
    QString device() const { return m_device; }
    QString errorText() const { return m_error; }
    bool isSimulated() const { return m_node.isSimulated(); }

    // The visible screen's memory; null when not open.
    uchar *data() const { return m_data; }
    const VelaPanelLayout &layout() const { return m_layout; }
    int grayscale() const { return m_grayscale; }
    int mmWidth() const { return m_mmWidth; }
    int mmHeight() const { return m_mmHeight; }

    // Panel requests on the open device; -1 when it is not open.
    int request(unsigned long req, unsigned long value);
    int request(unsigned long req, void *data, std::size_t size);

    // The simulated panel shows itself as "<node>.png" after each update.
    void writePicture() const;

private:
    VelaNode m_node;
    QString m_device;
    QString m_error;
    uchar *m_map = nullptr;
    std::size_t m_mapLength = 0;
    uchar *m_data = nullptr;
    VelaPanelLayout m_layout;
    int m_grayscale = 0;
    int m_mmWidth = 0;
    int m_mmHeight = 0;
};

#endif
