/*
 * Puts the build root in front of device paths and hands opens, requests, reads and child programs
 * to the system. In a simulation build pf_open registers the descriptor, the request functions
 * look it up to choose between the simulator and ioctl, and pf_close drops it, so open and close
 * must go through this pair.
 */
#include "pfdev.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifdef PANELFW_SIMULATION
#include "pfsim.h"
#endif

const char *pf_path(const char *devpath, char *buf, size_t size)
{
    int n = snprintf(buf, size, "%s%s", PANELFW_ROOT, devpath);
    /* snprintf returns the length it needed without the terminator, so 4096 characters already
       miss a 4096-byte buffer. */
    if (n < 0 || (size_t)n >= size)
        return NULL;
    return buf;
}

int pf_open(const char *devpath, int flags)
{
    char host[4096];
    if (!pf_path(devpath, host, sizeof host)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = open(host, flags | O_CLOEXEC);
#ifdef PANELFW_SIMULATION
    if (fd >= 0)
        pfsim_opened(fd, host);
#endif
    return fd;
}

int pf_close(int fd)
{
    if (fd < 0)
        return 0;
#ifdef PANELFW_SIMULATION
    /* Dropped before close, because the system may reuse the number for the next open. */
    pfsim_closed(fd);
#endif
    return close(fd);
}

int pf_request(int fd, unsigned long req, unsigned long value)
{
#ifdef PANELFW_SIMULATION
    if (pfsim_is_simulated(fd))
        return pfsim_request(fd, req, 1, value, NULL, 0);
#endif
    return ioctl(fd, req, value);
}

int pf_request_data(int fd, unsigned long req, void *data, size_t size)
{
#ifdef PANELFW_SIMULATION
    if (pfsim_is_simulated(fd))
        return pfsim_request(fd, req, 0, 0, data, size);
#else
    (void)size;
#endif
    return ioctl(fd, req, data);
}

ssize_t pf_read(int fd, void *buf, size_t n)
{
#ifdef PANELFW_SIMULATION
    return pfsim_read(fd, buf, n);
#else
    return read(fd, buf, n);
#endif
}

int pf_run(const char *devpath)
{
    char host[4096];
    if (!pf_path(devpath, host, sizeof host))
        return -1;
    /* Puts pending output ahead of anything the child prints. */
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        char *const argv[] = { (char *)devpath, NULL };
        execv(host, argv);
        /* Reached only when execv fails; the caller then gets 127. */
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void pf_sleep_ms(unsigned ms)
{
    struct timespec left;
    left.tv_sec = ms / 1000;
    left.tv_nsec = (long)(ms % 1000) * 1000000L;
    /* An interrupted nanosleep leaves the remaining time in left, so the loop resumes instead of
       restarting. */
    while (nanosleep(&left, &left) < 0 && errno == EINTR) {
    }
}
