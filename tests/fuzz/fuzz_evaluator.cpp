// Arithmetic expressions typed into the file search: tokens, postfix order
// and evaluation of any text.
#include "fuzzsupport.h"

#include "filemanager/velasearchfilelistmodel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    VelaSearchFileListModel::evaluate(QString::fromUtf8(FuzzSupport::bytes(data, size)));
    return 0;
}
