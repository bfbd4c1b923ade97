#ifndef FILESCREENS_H
#define FILESCREENS_H

// The file manager and the file search screens.
#include "filemanager/qfilemanager.h"
#include "filemanager/velasearchfile.h"

#endif
