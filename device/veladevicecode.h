#ifndef VELADEVICECODE_H
#define VELADEVICECODE_H

// The device code: a short text kept in the environment area near the end
// of the internal storage ("/dev/mmcblk0"). Written into the caller's
// 24-byte buffer as a zero-terminated text of at most 23 characters; an
// empty text when the storage cannot be read (not there, a failed size
// request, a storage too small to hold the area, a short read).
//
// The code identifies the device: it is never written to the log.
void GetDeviceCode(char *code);

#endif
