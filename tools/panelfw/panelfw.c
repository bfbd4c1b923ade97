/* panelfw: sends one command to the touch-panel driver.
 *
 *   panelfw 1          calibrate
 *   panelfw 2 n        polling time, 1 to 80
 *   panelfw 3 m        power mode, 0 to 3
 *   panelfw 4 path     firmware update from a file
 *   panelfw 6          firmware version (the result line's number)
 *   panelfw 9 k1 k2    calibration screen, when the keys k1 and k2 are held
 *
 * Exit status: 0 done; 1 usage or range error; the error number of a
 * failed open of the command node; 3 when the driver refused the request
 * or the firmware update failed. */
#include "panelfw.h"
#include "pfdev.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { ExitRefused = 3 };

void showUsage(void)
{
    fprintf(stderr, "\n"
                    "usage:  panelfw [cmd] [data]\n"
                    "  cmd = 1: calibrate\n"
                    "  cmd = 2: set polling time, data from 1 to 80.\n"
                    "  cmd = 3: set touch power mode:\n"
                    "           data = 0: D0, active mode\n"
                    "           data = 1: D1, sleep mode\n"
                    "           data = 2: D2, deep sleep mode\n"
                    "           data = 3: D3, power off\n"
                    "  cmd = 4: update touch firmware \n"
                    "           data = file path \n"
                    "  cmd = 6: read touch version \n"
                    "  cmd = 9: touch cal AP \n"
                    "           [data1] : hotkey one\n"
                    "           [data2] : hotkey two\n"
                    "\n");
}

/* A number as atoi reads it (leading blanks, a sign, digits up to the
 * first other character, 0 without digits), held at the int range instead
 * of overflowing. */
static int number(const char *s)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    int negative = 0;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    long long v = 0;
    while (*s >= '0' && *s <= '9') {
        if (v <= (long long)INT_MAX + 1)
            v = v * 10 + (*s - '0');
        ++s;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return (int)v;
}

int touch_update_firmware(int fd, const char *path)
{
    fprintf(stderr, "touch firmware:%s!\n", path);
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        fprintf(stderr, "open file failed\n");
        return -1;
    }
    struct stat st;
    int statError = fstat(file, &st) != 0 ? errno : 0;
    if (!statError && (!S_ISREG(st.st_mode) || st.st_size < 0))
        statError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (statError) {
        fprintf(stderr, "Dlfw:Read file error(%d)\n", statError);
        close(file);
        return -1;
    }
    /* The length field holds 32 bits. */
    if ((unsigned long long)st.st_size > UINT32_MAX
        || (unsigned long long)st.st_size > (unsigned long long)SIZE_MAX - 4) {
        fprintf(stderr, "Dlfw:file too large(%lld)\n", (long long)st.st_size);
        close(file);
        return -1;
    }
    const size_t length = (size_t)st.st_size;
    printf("file size is %d\n", (int)length);
    unsigned char *message = malloc(length + 4);
    if (!message) {
        fprintf(stderr, "Dlfw:out of memory(%d)\n", (int)length);
        close(file);
        return -1;
    }
    message[0] = (unsigned char)(length & 0xff);
    message[1] = (unsigned char)((length >> 8) & 0xff);
    message[2] = (unsigned char)((length >> 16) & 0xff);
    message[3] = (unsigned char)((length >> 24) & 0xff);
    size_t done = 0;
    while (done < length) {
        ssize_t n = pf_read(file, message + 4 + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            /* A file that ends before its size (it shrank meanwhile) is
               an input/output error as well. */
            fprintf(stderr, "Dlfw:Read file error(%d)\n", n < 0 ? errno : EIO);
            free(message);
            close(file);
            return -1;
        }
        done += (size_t)n;
    }
    close(file);
    int result = pf_request_data(fd, 4, message, length + 4);
    free(message);
    if (result < 0) {
        printf("ioctl(touch) test FAIL\n");
        return result;
    }
    printf("ioctl(touch) test PASS\n");
    return result;
}

int main(int argc, char **argv)
{
    int cmd = 0;
    int data = 0;
    const char *path = NULL;
    int hotkey1 = 0, hotkey2 = 0;

    switch (argc) {
    case 2:
        cmd = number(argv[1]);
        if (cmd != 1 && cmd != 6) {
            showUsage();
            return 1;
        }
        break;
    case 3:
        cmd = number(argv[1]);
        if (cmd == 2) {
            unsigned n = (unsigned)number(argv[2]);
            if (n == 0 || n > 80) {
                fprintf(stderr, "data must be between 1 to 80\n");
                return 1;
            }
            data = (int)n;
        } else if (cmd == 3) {
            unsigned m = (unsigned)number(argv[2]);
            if (m > 3) {
                fprintf(stderr, "power mode can only be 0, 1, 2 or 3\n");
                return 1;
            }
            data = (int)m;
        } else if (cmd == 4) {
            path = argv[2];
        } else {
            showUsage();
            return 1;
        }
        break;
    case 4:
        cmd = number(argv[1]);
        if (cmd != 9) {
            showUsage();
            return 1;
        }
        hotkey1 = number(argv[2]);
        hotkey2 = number(argv[3]);
        break;
    default:
        showUsage();
        return 1;
    }

    int fd = pf_open(PANELFW_NODE, O_RDONLY);
    if (fd < 0) {
        int error = errno;
        fprintf(stderr, "open error!\n");
        return error;
    }

    int result;
    int status = 0;
    if (cmd == 4) {
        result = touch_update_firmware(fd, path);
        fflush(stdout);
        if (result == 0) {
            fprintf(stderr, "Update FW SUCCESS\n");
        } else {
            fprintf(stderr, "Update FW FAIL\n");
            status = ExitRefused;
        }
    } else if (cmd == 9) {
        CheckHotKeyToCal(fd, hotkey1, hotkey2);
        result = action;
    } else {
        result = pf_request(fd, (unsigned long)cmd, (unsigned long)data);
        if (result < 0) {
            result = -1;
            status = ExitRefused;
        }
    }
    fprintf(stderr, "panelfw result: %d\n", result);
    pf_close(fd);
    return status;
}
