/* Included before each panelfw source its fuzz target builds: the tool's
 * messages are formatted as usual, then dropped, so that a long run does
 * not fill its log with them. */
#ifndef PANELFWQUIET_H
#define PANELFWQUIET_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif
int panelfw_quiet_fprintf(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
int panelfw_quiet_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
#ifdef __cplusplus
}
#endif

#define fprintf panelfw_quiet_fprintf
#define printf panelfw_quiet_printf

#endif
