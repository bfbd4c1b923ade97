/* Simulated nodes of panelfw's test build (never part of the shipped tool).
 *
 * A node that is a regular file or a named pipe answers requests from the
 * lines "<request in hex> [<value> ...]" of "<node>.ioctl" and logs every
 * request to "<node>.log" as "0x<request> <argument>": the value passed, or
 * the block's 32-bit words (its bytes when smaller than four bytes). The
 * answer's values fill a block as consecutive 32-bit words; for a request
 * by value the first value is the result. "E<n>" fails with errno n; "=<n>"
 * makes a request with a block return n, leaving the block as it is; a
 * request without a line fails with ENOTTY.
 *
 * Reads of ordinary files are cut into pieces of at most the number of
 * bytes in "/var/lib/sim/panelfw-read" under the root, or fail with errno
 * n when it holds "E<n>". */
#ifndef PANELFW_PFSIM_H
#define PANELFW_PFSIM_H

#include <stddef.h>
#include <sys/types.h>

void pfsim_opened(int fd, const char *host);
void pfsim_closed(int fd);
int pfsim_is_simulated(int fd);
int pfsim_request(int fd, unsigned long req, int byValue, unsigned long value, void *data, size_t size);
ssize_t pfsim_read(int fd, void *buf, size_t n);

#endif
