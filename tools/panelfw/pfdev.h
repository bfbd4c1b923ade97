/* Device access of panelfw: paths, nodes, requests, file reads, waits and
 * the system programs it starts.
 *
 * Every device path goes through pf_path, which puts the build-time root
 * PANELFW_ROOT in front of it (empty in the shipped tool). The test build
 * (PANELFW_SIMULATION) answers requests on regular files and pipes from
 * "<node>.ioctl" and logs them to "<node>.log", like the main program's
 * simulated device; the shipped tool makes the real requests. */
#ifndef PANELFW_PFDEV_H
#define PANELFW_PFDEV_H

#include <stddef.h>
#include <sys/types.h>

#ifndef PANELFW_ROOT
#define PANELFW_ROOT ""
#endif

/* Waits of the calibration screen, in milliseconds. The test build divides
 * them by PANELFW_WAIT_DIVISOR. */
#ifndef PANELFW_WAIT_DIVISOR
#define PANELFW_WAIT_DIVISOR 1
#endif
#define PF_WAIT(ms) ((ms) / PANELFW_WAIT_DIVISOR)

/* The host path of a device path; NULL when it does not fit. */
const char *pf_path(const char *devpath, char *buf, size_t size);

/* open(2) of a device path; -1 with errno on failure. */
int pf_open(const char *devpath, int flags);
int pf_close(int fd);

/* A request whose argument is an integer passed by value. Returns the
 * request's result, -1 with errno on failure. */
int pf_request(int fd, unsigned long req, unsigned long value);
/* A request whose argument is the address of a block of size bytes. */
int pf_request_data(int fd, unsigned long req, void *data, size_t size);

/* read(2) of an ordinary file (the firmware file). */
ssize_t pf_read(int fd, void *buf, size_t n);

/* Runs the program at a device path with no arguments, through fork and
 * execv, and waits for it. Returns its exit status, -1 when it could not
 * be started. */
int pf_run(const char *devpath);

/* Sleeps ms milliseconds (signals do not shorten it). */
void pf_sleep_ms(unsigned ms);

#endif
