// The wireless scan's event stream, as the driver (or the simulated
// device's scan file) hands it over, and the tagged records made from it.
#include "fuzzsupport.h"

#include "services/wifi/wifiscan.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    if (size > 256 * 1024)
        return 0;
    const QByteArray stream = FuzzSupport::bytes(data, size);
    for (int maxQuality : {0, 100}) {
        const QVector<WifiScanCell> cells = WifiScan::readStream(stream, maxQuality);
        for (const WifiScanCell &c : cells) {
            if (c.name.size() > 32)
                __builtin_trap();
            WifiScan::modeName(c.mode);
        }
        WifiScan::tagged(cells);
    }
    return 0;
}
