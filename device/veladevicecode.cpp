#include "device/veladevicecode.h"

#include "device/velanode.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char StorageNode[] = "/dev/mmcblk0";
const quint64 SectorSize = 512;
const quint64 AreaFromEnd = 50;   // sectors from the end to the area's start
const quint64 CodeOffset = 921;   // bytes into the area
const int CodeLength = 23;

// The storage's size in sectors: the block device's answer to the size
// request. A regular file standing in for it answers from its answer file
// when that has a line for the request (a failure too), else with the
// file's own size.
bool storageSectors(VelaNode &node, quint64 &sectors)
{
    unsigned long size = 0;
    if (node.requestData(BLKGETSIZE, &size) >= 0) {
        sectors = size;
        return true;
    }
    if (node.isSimulated() && node.error() == ENOTTY) {
        struct stat st;
        if (::fstat(node.fd(), &st) != 0)
            return false;
        sectors = quint64(st.st_size) / SectorSize;
        return true;
    }
    return false;
}

} // namespace

void GetDeviceCode(char *code)
{
    if (!code)
        return;
    code[0] = '\0';

    quint64 sectors = 0;
    {
        VelaNode sizeNode(QLatin1String(StorageNode), O_RDONLY);
        if (!sizeNode.isOpen() || !storageSectors(sizeNode, sectors)) {
            qDebug("GetDeviceCode: no storage size");
            return;
        }
    }
    if (sectors < AreaFromEnd) {
        qDebug("GetDeviceCode: storage of %llu sectors too small", static_cast<unsigned long long>(sectors));
        return;
    }
    const quint64 areaStart = (sectors - AreaFromEnd) * SectorSize;
    qDebug("ENVDATASTART =%lld", static_cast<long long>(areaStart));

    VelaNode storage(QLatin1String(StorageNode), O_RDONLY);
    if (!storage.isOpen())
        return;
    char buffer[CodeLength];
    int done = 0;
    while (done < CodeLength) {
        const ssize_t n = ::pread(storage.fd(), buffer + done, size_t(CodeLength - done),
                                  off_t(areaStart + CodeOffset + quint64(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            qDebug("GetDeviceCode: short read");
            return;
        }
        done += int(n);
    }
    int length = 0;
    while (length < CodeLength && buffer[length] != '\n' && buffer[length] != '\0')
        ++length;
    std::memcpy(code, buffer, size_t(length));
    code[length] = '\0';
    qDebug("GetDeviceCode: %d characters", length);
}
