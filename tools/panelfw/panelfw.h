/* panelfw: commands to the touch-panel driver and the hot-key calibration
 * screen. */
#ifndef PANELFW_PANELFW_H
#define PANELFW_PANELFW_H

/* Command node of the touch-panel driver; its requests are numbered like
 * the commands. */
#define PANELFW_NODE "/dev/panelfw"

void showUsage(void);
int touch_update_firmware(int fd, const char *path);

/* Calibration screen (command 9). */
void CheckHotKeyToCal(int fd, int hotkey1, int hotkey2);
int CheckContinueKey(void);
int CheckTouchKey(int x, int y, int w, int h);
int test_bit(int nr, const void *bitmap);
void ShowRawImage(int image, int clear, int width, int height);

/* The next action chosen after a calibration: 0 none yet, 1 reboot,
 * 2 calibrate again, 3 power off. */
extern int action;

/* The built-in 4-bit pictures (low nibble the left pixel). */
extern const unsigned char aulTouchCal_Data[];
extern const unsigned char aulCalibrationDone_Data[];
extern const unsigned char aulkeyPrompt_Data[];

#endif
