/*
 * Answers device requests from text files beside the node instead of a driver. pfsim_opened stores
 * a descriptor with its host path in a small table, and pfsim_request uses that path to append the
 * request to the log and then search the answer file for a line with the same request number.
 * pfsim_read does not use the table: one control file, read afresh on each call, shapes the reads
 * of all descriptors.
 */
#include "pfsim.h"
#include "pfdev.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define PFSIM_NODES 16

/* A slot is free while its fd is -1. Static storage starts as zero, which is a valid descriptor,
   so each function that touches the table runs initNodes first. */
static struct {
    int fd;
    char host[4096];
} nodes[PFSIM_NODES];
static int nodesReady;

static void initNodes(void)
{
    if (nodesReady)
        return;
    for (int i = 0; i < PFSIM_NODES; ++i)
        nodes[i].fd = -1;
    nodesReady = 1;
}

void pfsim_opened(int fd, const char *host)
{
    struct stat st;
    initNodes();
    /* Other node types, such as character devices, stay out of the table, and their requests go to
       the real ioctl. */
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)))
        return;
    for (int i = 0; i < PFSIM_NODES; ++i) {
        if (nodes[i].fd < 0) {
            nodes[i].fd = fd;
            snprintf(nodes[i].host, sizeof nodes[i].host, "%s", host);
            return;
        }
    }
}

void pfsim_closed(int fd)
{
    initNodes();
    for (int i = 0; i < PFSIM_NODES; ++i) {
        if (nodes[i].fd == fd)
            nodes[i].fd = -1;
    }
}

static const char *hostOf(int fd)
{
    initNodes();
    for (int i = 0; i < PFSIM_NODES; ++i) {
        /* The test for fd >= 0 keeps a descriptor of -1 from matching a free slot. */
        if (nodes[i].fd == fd && fd >= 0)
            return nodes[i].host;
    }
    return NULL;
}

int pfsim_is_simulated(int fd)
{
    return hostOf(fd) != NULL;
}

static void logRequest(const char *host, unsigned long req, int byValue, unsigned long value,
                       const void *data, size_t size)
{
    char path[4200];
    snprintf(path, sizeof path, "%s.log", host);
    FILE *log = fopen(path, "a");
    if (!log)
        return;
    fprintf(log, "0x%lx", req);
    if (byValue) {
        fprintf(log, " %lu", value);
    } else if (size < 4) {
        for (size_t i = 0; i < size; ++i)
            fprintf(log, " %u", ((const unsigned char *)data)[i]);
    } else {
        /* Longer blocks are logged as signed 32-bit words in host byte order; a 10-byte block
           gives two words, and its last two bytes are not logged. */
        for (size_t i = 0; i + 4 <= size; i += 4) {
            int32_t w;
            memcpy(&w, (const unsigned char *)data + i, 4);
            fprintf(log, " %d", (int)w);
        }
    }
    fputc('\n', log);
    fclose(log);
}

/* The sign is taken off first so that it works with both bases: "-0x10" gives -16. */
static long long answerValue(const char *text)
{
    int negative = 0;
    if (*text == '-') {
        negative = 1;
        ++text;
    }
    long long v;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        v = (long long)strtoull(text + 2, NULL, 16);
    else
        v = strtoll(text, NULL, 10);
    return negative ? -v : v;
}

int pfsim_request(int fd, unsigned long req, int byValue, unsigned long value, void *data, size_t size)
{
    const char *host = hostOf(fd);
    /* Logged before the search, so refused requests appear too and a block is recorded before an
       answer overwrites it. */
    logRequest(host, req, byValue, value, data, size);

    char path[4200];
    snprintf(path, sizeof path, "%s.ioctl", host);
    FILE *answers = fopen(path, "r");
    if (answers) {
        char line[4096];
        while (fgets(line, sizeof line, answers)) {
            char *save = NULL;
            char *field = strtok_r(line, " \t\r\n", &save);
            if (!field || field[0] == '#')
                continue;
            if (field[0] == '0' && (field[1] == 'x' || field[1] == 'X'))
                field += 2;
            /* The number is hexadecimal with or without 0x, so "10" stands for request 16. */
            char *end = NULL;
            unsigned long r = strtoul(field, &end, 16);
            if (end == field || *end || r != req)
                continue;
            char *v = strtok_r(NULL, " \t\r\n", &save);
            /* "E5" fails with errno 5; an E without a positive number gives EIO. */
            if (v && v[0] == 'E') {
                int e = atoi(v + 1);
                fclose(answers);
                errno = e > 0 ? e : EIO;
                return -1;
            }
            /* "=7" makes a block request return 7 and leaves the block as it was. */
            if (!byValue && v && v[0] == '=') {
                fclose(answers);
                return atoi(v + 1);
            }
            if (byValue) {
                fclose(answers);
                return v ? (int)answerValue(v) : 0;
            }
            unsigned char *bytes = data;
            if (size < 4) {
                if (v) {
                    long long x = answerValue(v);
                    /* Low byte first: 0x1234 in a 3-byte block becomes 34 12 00. */
                    for (size_t i = 0; i < size; ++i)
                        bytes[i] = (unsigned char)((x >> (8 * i)) & 0xff);
                }
            } else {
                /* Words past the end of the line keep what the caller passed in. */
                for (size_t i = 0; v && i + 4 <= size; i += 4) {
                    int32_t w = (int32_t)answerValue(v);
                    memcpy(bytes + i, &w, 4);
                    v = strtok_r(NULL, " \t\r\n", &save);
                }
            }
            fclose(answers);
            return 0;
        }
        fclose(answers);
    }
    /* Without an answer file or a matching line, the request fails as an unsupported ioctl would. */
    errno = ENOTTY;
    return -1;
}

ssize_t pfsim_read(int fd, void *buf, size_t n)
{
    char path[4096];
    if (pf_path("/var/lib/sim/panelfw-read", path, sizeof path)) {
        FILE *f = fopen(path, "r");
        if (f) {
            char text[32] = "";
            if (!fgets(text, sizeof text, f))
                text[0] = 0;
            fclose(f);
            if (text[0] == 'E') {
                int e = atoi(text + 1);
                errno = e > 0 ? e : EIO;
                return -1;
            }
            if (text[0] == 'Z')
                return 0; /* the file ends here */
            /* A positive number caps this read: with "100", a 4096-byte request gets at most 100
               bytes, so callers meet short reads. Zero or no number leaves n alone. */
            long piece = atol(text);
            if (piece > 0 && (size_t)piece < n)
                n = (size_t)piece;
        }
    }
    return read(fd, buf, n);
}
