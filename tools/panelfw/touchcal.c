/* The hot-key calibration screen of panelfw (command 9): when both hot keys
 * are held at start, it shows its pictures through the framebuffer's private
 * requests, waits for a key, lets the touch driver calibrate the panel, and
 * then takes a touch on the OK sign (reboot), the power slider (power off)
 * or another key (calibrate again). */
#include "panelfw.h"
#include "pfdev.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/input.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <unistd.h>

#define KEYPAD_NODE "//dev//keypad_cmd"
#define FB_NODE "//dev//fb0"
#define KEY_INPUT "//dev//input//event0"
#define TOUCH_INPUT "//dev//input//event1"
#define REBOOT_PROGRAM "/sbin/reboot"
#define POWEROFF_PROGRAM "/sbin/poweroff"

#define FB_CLEAR 0xFFE1
#define FB_SHOW_RAW 0xFFE2
#define KEYPAD_GET_KEYS 1
#define TOUCH_CALIBRATE 1

#define POWER_SLIDER 143
#define TARGET_SIDE 80

/* Records read at most per wait: keys alone, touch or keys. */
#define KEY_RECORDS 16
#define TOUCH_RECORDS 8

/* An input device that cannot be opened is tried again at most once a
 * second. */
#define REOPEN_PAUSE_MS 1000

/* Result of the current round: 0 while it is open, then CheckTouchKey's answer, 1 reboot, 2
   calibrate again, 3 power off. */
int action;
static int fd5 = -1;
static int keypadFd = -1;

static const int continueKeys[] = { KEY_PAGEUP, KEY_LEFT, KEY_RIGHT, KEY_PAGEDOWN, KEY_VOLUMEDOWN, KEY_VOLUMEUP,
                                    KEY_MENU, KEY_WAKEUP, KEY_BACK, KEY_REFRESH, KEY_SEARCH };

static int isContinueKey(int code)
{
    for (size_t i = 0; i < sizeof continueKeys / sizeof continueKeys[0]; ++i) {
        if (continueKeys[i] == code)
            return 1;
    }
    return 0;
}

/* KEY_WAKEUP in the table has the same code, 143, as POWER_SLIDER. The slider therefore ends the
   wait before calibration, but must be left out here, where it means power off. */
static int isCalibrateAgainKey(int code)
{
    return code != POWER_SLIDER && isContinueKey(code);
}

int test_bit(int nr, const void *bitmap)
{
    /* The bitmap covers the key codes 0 to 511. */
    if (nr < 0 || nr > 511)
        return 0;
    const unsigned char *bytes = bitmap;
    /* Bits count from the lowest of each byte: code 158 is bit 6 of byte 19, since 158 = 19 * 8 +
       6. */
    return (bytes[nr / 8] >> (nr % 8)) & 1;
}

/* Returns how many of the two descriptors can be read, or 0 on time-out, on error and when both
   are negative. A negative descriptor is left out, so a caller can wait for one device alone. */
static int waitReadable(int fd1, int fd2, unsigned ms, int *ready1, int *ready2)
{
    fd_set set;
    FD_ZERO(&set);
    int max = -1;
    if (fd1 >= 0) {
        FD_SET(fd1, &set);
        max = fd1;
    }
    if (fd2 >= 0) {
        FD_SET(fd2, &set);
        if (fd2 > max)
            max = fd2;
    }
    *ready1 = *ready2 = 0;
    if (max < 0)
        return 0;
    struct timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (long)(ms % 1000) * 1000L;
    int n;
    /* A signal must not pass for a time-out, so an interrupted select() is started again. */
    do {
        n = select(max + 1, &set, NULL, NULL, &tv);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return 0;
    *ready1 = fd1 >= 0 && FD_ISSET(fd1, &set);
    *ready2 = fd2 >= 0 && FD_ISSET(fd2, &set);
    return n;
}

/* One attempt at seeing a continue key: 1 when a press arrives within the wait, otherwise 0, on
   which CheckHotKeyToCal calls again. */
int CheckContinueKey(void)
{
    struct input_event records[KEY_RECORDS];
    int result = 0;
    int fd = pf_open(KEY_INPUT, O_RDONLY | O_NONBLOCK);
    memset(records, 0, sizeof records);
    if (fd < 0) {
        fprintf(stderr, "[key]cannot open %s (%d)\n", KEY_INPUT, errno);
        /* The caller repeats at once on 0; this pause keeps it from spinning while the node cannot
           be opened. */
        pf_sleep_ms(REOPEN_PAUSE_MS);
        return 0;
    }
    int ready = 0, unused = 0;
    if (waitReadable(fd, -1, PF_WAIT(5000), &ready, &unused) > 0 && ready) {
        ssize_t n = read(fd, records, sizeof records);
        /* n counts bytes, so the division gives whole records; a failed or empty read skips the
           loop. */
        for (ssize_t i = 0; n > 0 && i < n / (ssize_t)sizeof records[0]; ++i) {
            const struct input_event *ev = &records[i];
            fprintf(stderr, "[key] type=%d, code=%d, value=%d\n", ev->type, ev->code, ev->value);
            /* Value 1 is a press; releases (0) and repeats (2) are ignored. */
            if (ev->type == EV_KEY && ev->value == 1 && isContinueKey(ev->code))
                result = 1;
        }
    }
    pf_close(fd);
    return result;
}

/* One attempt at reading the user's choice: 1 for a touch inside the rectangle, 2 for a
   calibrate-again key, 3 for the power slider, 0 for none of these. */
int CheckTouchKey(int x, int y, int w, int h)
{
    struct input_event records[TOUCH_RECORDS];
    int result = 0;
    memset(records, 0, sizeof records);
    int touchFd = pf_open(TOUCH_INPUT, O_RDONLY | O_NONBLOCK);
    int keyFd = pf_open(KEY_INPUT, O_RDONLY | O_NONBLOCK);
    fprintf(stderr, "[key]key_fd=%d,touch_fd=%d\n max=%d", keyFd, touchFd, keyFd > touchFd ? keyFd : touchFd);
    /* With one device missing, the other is still waited for. With both missing, waitReadable
       returns at once and only this pause slows the caller's loop. */
    if (touchFd < 0 || keyFd < 0) {
        fprintf(stderr, "[key]cannot open %s\n", touchFd < 0 ? TOUCH_INPUT : KEY_INPUT);
        pf_sleep_ms(REOPEN_PAUSE_MS);
    }
    int touchReady = 0, keyReady = 0;
    if (waitReadable(touchFd, keyFd, PF_WAIT(10000), &touchReady, &keyReady) > 0) {
        if (touchReady) {
            int tx = 0, ty = 0;
            ssize_t n = read(touchFd, records, sizeof records);
            for (ssize_t i = 0; n > 0 && i < n / (ssize_t)sizeof records[0]; ++i) {
                const struct input_event *ev = &records[i];
                fprintf(stderr, "[touch] type=%d, code=%d, value=%d\n", ev->type, ev->code, ev->value);
                if (ev->type == EV_ABS && ev->code == ABS_X)
                    tx = ev->value;
                else if (ev->type == EV_ABS && ev->code == ABS_Y)
                    ty = ev->value;
            }
            /* The borders do not count: on a 600 x 800 screen the square starts at 260, 360, so x
               must be 261 to 339 and y 361 to 439. */
            if (x < tx && tx < x + w && y < ty && ty < y + h) {
                fprintf(stderr, "[key]Touch OK(%d,%d)", tx, ty);
                result = 1;
            }
        } else if (keyReady) {
            ssize_t n = read(keyFd, records, sizeof records);
            for (ssize_t i = 0; n > 0 && i < n / (ssize_t)sizeof records[0]; ++i) {
                const struct input_event *ev = &records[i];
                fprintf(stderr, "[key] type=%d, code=%d, value=%d\n", ev->type, ev->code, ev->value);
                if (ev->type == EV_KEY && ev->value == 1) {
                    if (ev->code == POWER_SLIDER)
                        result = 3;
                    else if (isCalibrateAgainKey(ev->code))
                        result = 2;
                }
            }
        }
    }
    pf_close(touchFd);
    pf_close(keyFd);
    return result;
}

/* An unknown image number still clears the screen if asked, but draws nothing. width and height
   must fit the fixed byte count, which holds two pixels per byte: 564 * 592 / 2 = 166944. */
void ShowRawImage(int image, int clear, int width, int height)
{
    if (clear == 1) {
        if (fd5 >= 0)
            pf_request(fd5, FB_CLEAR, 0);
        fprintf(stderr, "Dlfw: Clean Screen\n");
    }
    const unsigned char *pixels;
    uint32_t bytes;
    uint32_t left = 0, top = 0;
    switch (image) {
    case 1:
        pixels = aulTouchCal_Data;
        bytes = 166944;
        break;
    case 2:
        pixels = aulCalibrationDone_Data;
        bytes = 24000;
        break;
    case 3:
        pixels = aulkeyPrompt_Data;
        bytes = 10440;
        /* Centres the 348 pixel wide prompt on a 600 pixel wide screen: (600 - 348) / 2 = 126. */
        left = 126;
        top = 600;
        break;
    default:
        return;
    }
    fprintf(stderr, "RawImageSize=%d\n", (int)bytes);
    /* The request takes one block: these seven words (28 bytes) with position, size and byte
       count, directly followed by the pixels. */
    const uint32_t header[7] = { 0, left, top, (uint32_t)width, (uint32_t)height, 0, bytes };
    unsigned char *message = malloc(sizeof header + bytes);
    if (!message) {
        fprintf(stderr, "Dlfw: out of memory\n");
        return;
    }
    memcpy(message, header, sizeof header);
    memcpy(message + sizeof header, pixels, bytes);
    if (fd5 >= 0)
        pf_request_data(fd5, FB_SHOW_RAW, message, sizeof header + bytes);
    free(message);
}

/* The visible resolution; 600 x 800 when the framebuffer cannot tell. */
static void screenSize(int *xres, int *yres)
{
    struct fb_var_screeninfo info;
    /* Zeroed so that a request which succeeds without filling the block fails the range test below
       and gives 600 x 800. The lower limit keeps the centred touch square from starting at a
       negative position. */
    memset(&info, 0, sizeof info);
    if (fd5 >= 0 && pf_request_data(fd5, FBIOGET_VSCREENINFO, &info, sizeof info) == 0 && info.xres >= TARGET_SIDE
        && info.yres >= TARGET_SIDE && info.xres <= 65535 && info.yres <= 65535) {
        *xres = (int)info.xres;
        *yres = (int)info.yres;
        return;
    }
    *xres = 600;
    *yres = 800;
}

static int hotKeysHeld(int hotkey1, int hotkey2)
{
    unsigned char bitmap[64];
    keypadFd = pf_open(KEYPAD_NODE, O_RDONLY);
    if (keypadFd < 0)
        return 0;
    memset(bitmap, 0, sizeof bitmap);
    pf_request_data(keypadFd, KEYPAD_GET_KEYS, bitmap, sizeof bitmap);
    /* The first answer is dropped and its bits are wiped, so only the second request decides
       whether the keys are held. */
    memset(bitmap, 0, sizeof bitmap);
    int answer = pf_request_data(keypadFd, KEYPAD_GET_KEYS, bitmap, sizeof bitmap);
    return answer == 0 && test_bit(hotkey1, bitmap) && test_bit(hotkey2, bitmap);
}

/* Runs the rounds of picture, key wait, calibration and choice; fd receives the calibration
   request. held is not read again, so a round ends the loop only through its choice. Without both
   hot keys, just the framebuffer is opened. */
void CheckHotKeyToCal(int fd, int hotkey1, int hotkey2)
{
    int held = hotKeysHeld(hotkey1, hotkey2);
    fd5 = pf_open(FB_NODE, O_RDWR);
    while (held) {
        action = 0;
        fprintf(stderr, "Ready To Cal\n");
        if (fd5 >= 0)
            ShowRawImage(1, 1, 564, 592);
        pf_sleep_ms(PF_WAIT(1000));
        while (!CheckContinueKey()) {
        }
        pf_request(fd, TOUCH_CALIBRATE, 0);
        pf_sleep_ms(PF_WAIT(1000));
        ShowRawImage(2, 1, 240, 200);
        int xres, yres;
        screenSize(&xres, &yres);
        const int left = (xres - TARGET_SIDE) / 2;
        const int top = (yres - TARGET_SIDE) / 2;
        /* clear is 0 here, since clearing would wipe the picture drawn just before. */
        ShowRawImage(3, 0, 348, 60);
        int chosen;
        while ((chosen = CheckTouchKey(left, top, TARGET_SIDE, TARGET_SIDE)) == 0) {
        }
        action = chosen;
        fprintf(stderr, "Next Action=%d\n", action);
        if (action == 1) {
            pf_run(REBOOT_PROGRAM);
            break;
        }
        if (action == 2) {
            pf_sleep_ms(PF_WAIT(1000));
            continue;
        }
        if (action == 3) {
            if (fd5 >= 0)
                pf_request(fd5, FB_CLEAR, 0);
            pf_run(POWEROFF_PROGRAM);
            /* Nothing more may run while the system goes down; pause() returns after a handled
               signal, hence the endless loop. */
            for (;;)
                pause();
        }
        break;
    }
    fprintf(stderr, "[keyAP]check hotkey done\n");
}
