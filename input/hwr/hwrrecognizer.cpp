// The handwriting recognizer. Stroke preparation (normalisation, thinning,
// conversion to the internal point list), feature extraction on a 40 x 40
// direction grid, projection and packing, group selection and the matching
// cascade, the user sample list and the self test.
//
// Everything lives at fixed places of the caller's work area; the model is
// only read. No heap, no library calls: copies and fills are small loops.
#include "input/hwr/hwrrecognizer.h"

namespace {

// Work-area layout (byte offsets).
enum {
    W_BLOCKS = 0,        // block table: entry k the offset of model block k - 1
    W_LAST = 828,        // last stroke count, complexity, filter
    W_PROJ = 832,        // projected features, one byte per dimension
    W_PACKED = 960,      // packed features
    W_REGION = 1024,     // x/y mapping tables, grid, bucket lists, histogram in turn
    W_XMAP = 1024,
    W_YMAP = 2048,
    W_GRID = 1024,
    W_HIST = 1024,
    W_DIST = 1536,       // stage distance tables, 256 bytes per feature
    W_CAND = 2560,       // candidate scores, then candidate indexes
    W_POINTS = 5120,     // internal point list
    W_POINTS_END = 7168, // the list never grows into the raw features
    W_SUMS = 5888,       // projection sums (32-bit)
    W_BUCKADDR = 6400,   // bucket list offsets (32-bit)
    W_BUCKLEN = 6656,    // bucket lengths (8-bit)
    W_RAW = 7168         // raw feature counters
};

// Model header fields.
enum {
    H_SCHEME = 6,
    H_TWOTABLE = 7,
    H_WORK_SMALL = 8,
    H_WORK = 10,
    H_DIMS = 18,
    H_WINDOW = 19,
    H_STAGE_FEATURES = 20,
    H_STAGE_TARGETS = 24,
    H_WEIGHTS = 36,
    H_NIBBLES = 38,
    H_GROUPS = 40,
    H_FINE = 42,
    H_PROJLOC = 44,
    H_CODELOC = 46,
    H_SELFTEST = 48,
    H_REF_PROJLOC = 52,
    H_REF_CODELOC = 53,
    H_REF_SELFTEST = 54,
    H_SELFTEST_BYTE = 55,
    H_REF_NIBBLES = 89,
    H_REF_GROUPS = 90,
    H_REF_FINE = 91,
    H_BLOCKLEN = 92,
    H_BUCKETS = 96,
    H_LASTBLOCK = 209,
    H_REF_WEIGHTS = 221,
    H_BUDGET = 222,
    H_COUNTERS = 224,
    H_NGROUPS = 226,
    H_EXTRA_STROKE = 228,   // distance added per stroke a Chinese template has beyond the written ones, in 16ths
    H_JOIN = 229,           // distance a reading of a written stroke as two joined ones pays, in 16ths; 0 none
    H_FEATURE_REF = 256,
    H_FEATURE_PAGE = 320
};

const int GridSize = 40;
const int MaxStrokes = 64;
const int Features = 48;
const int RecordBytes = 36;
const int UserEntry = 54;

HwrCommandRecord rec;
int isReady = 0;

// Result of the self test: its own small record, never the caller's.
WORD selfTestResult[1 + 2 * 32];

inline uint16_t rd16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t rd32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
inline void wr16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void wr32(uint8_t *p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24); }
inline int iabs(int v) { return v < 0 ? -v : v; }

void fill(uint8_t *p, int n, uint8_t v)
{
    for (int i = 0; i < n; ++i)
        p[i] = v;
}

// The start of model block `ref` (a block-table index) as bound by command 3.
const uint8_t *block(int ref)
{
    return rec.model + rd32(rec.work + W_BLOCKS + 4 * ref);
}

// A table given by a block reference at header position refAt and a 16-bit
// offset at header position offAt.
const uint8_t *table(int refAt, int offAt)
{
    return block(rec.model[refAt]) + rd16(rec.model + offAt);
}

int workSize()
{
    return rd16(rec.model + ((rec.flags & HWR_FLAG_SMALL) ? H_WORK_SMALL : H_WORK));
}

// ---------------------------------------------------------------- points

// Pairs of 16-bit values in the work area.
inline uint16_t *points() { return reinterpret_cast<uint16_t *>(rec.work + W_POINTS); }
const int MaxPairs = (W_POINTS_END - W_POINTS) / 4;

// Converts the stroke buffer into the internal point list; the number of
// strokes kept.
int convert()
{
    uint16_t *out = points();
    int n = 0;           // pairs written
    int kept = 0;
    const bool bytes = rec.flags & HWR_FLAG_BYTES;
    const uint8_t *b8 = reinterpret_cast<const uint8_t *>(rec.strokes);
    const WORD *b16 = rec.strokes;
    int pos = 0;
    auto next = [&]() -> int { return bytes ? b8[pos++] : int(int16_t(b16[pos++])); };
    const int strokes = next();
    for (int s = 0; s < strokes; ++s) {
        const int count = next();
        if (count <= 0)
            continue;
        const int start = n;
        int px = -1, py = -1;
        for (int i = 0; i < count; ++i) {
            const int x = next();
            const int y = next();
            if (kept >= MaxStrokes)
                continue;
            if (x < 0 || y < 0 || x >= 1024 || y >= 1024)
                continue;
            if (x == px && y == py)
                continue;
            if (n + 3 > MaxPairs)   // room for this pair, a marker and the end pair
                continue;
            out[2 * n] = uint16_t(x);
            out[2 * n + 1] = uint16_t(y);
            ++n;
            px = x;
            py = y;
        }
        if (kept >= MaxStrokes || n == start)
            continue;
        if (n == start + 1) {
            out[2 * n] = out[2 * n - 2];
            out[2 * n + 1] = out[2 * n - 1];
            ++n;
        }
        out[2 * n] = 0xFFFF;
        out[2 * n + 1] = 0;
        ++n;
        ++kept;
    }
    if (n > 0)
        out[2 * n - 1] = 0xFFFF;   // the last stroke's marker ends the list
    else {
        out[0] = 0xFFFF;
        out[1] = 0xFFFF;
    }
    return kept;
}

// ---------------------------------------------------------------- features

struct AxisStats
{
    int lo, hi;
    int32_t moment;
};

// Fills the mapping table of one axis: the ink centre maps to 19/20.
void mapAxis(uint8_t *map, int lo, int hi, int pad, int32_t moment, int32_t path)
{
    fill(map, 1024, 0);
    if (lo == hi) {
        map[lo] = 19;
        return;
    }
    const int c = path > 0 ? int((moment + path / 2) / path) : (lo + hi) / 2;
    auto ramp = [map](int a, int b, int v0, int v1) {
        if (b < a)
            return;
        for (int x = a; x <= b; ++x) {
            if (x < 0 || x > 1023)
                continue;
            map[x] = a == b ? 0 : uint8_t(v0 + (x - a) * (v1 - v0) / (b - a));
        }
    };
    ramp(lo - pad, c - 1, 0, 19);
    ramp(c, hi + pad, 20, 39);
}

// Sector bit and neighbour mask of a segment.
void sector(int dx, int dy, uint8_t *bit, uint8_t *mask)
{
    static const uint8_t table[8][2] = {
        {0x10, 0x38}, {0x08, 0x1C}, {0x80, 0xC1}, {0x01, 0x83},
        {0x20, 0x70}, {0x40, 0xE0}, {0x04, 0x0E}, {0x02, 0x07}};
    int k;
    if (iabs(dx) >= iabs(dy))
        k = (dx > 0 ? 2 : 0) + (dy > 0 ? 1 : 0);
    else
        k = 4 + (dy > 0 ? 2 : 0) + (dx >= 0 ? 1 : 0);
    *bit = table[k][0];
    *mask = table[k][1];
}

// The direction number of one grid step.
int direction(int sx, int sy)
{
    if (sy == 0)
        return sx > 0 ? 0 : 4;
    if (sx == 0)
        return sy > 0 ? 2 : 6;
    if (sx > 0)
        return sy > 0 ? 1 : 7;
    return sy > 0 ? 3 : 5;
}

// Rasterises a line on the grid; high selects the pen-up nibble. The end
// cell gets the last step's code when writeEnd is set.
void rasterise(uint8_t *grid, int x0, int y0, int x1, int y1, bool high, bool writeEnd)
{
    const int dx = x1 - x0, dy = y1 - y0;
    const int ax = iabs(dx), ay = iabs(dy);
    const int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    const int sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    const bool alongX = ax >= ay;
    const int major = alongX ? ax : ay;
    const int minor = alongX ? ay : ax;
    int err = 2 * minor - major;
    int x = x0, y = y0;
    int code = 0;
    for (int i = 0; i < major; ++i) {
        int stepX, stepY;
        if (err < 0) {
            stepX = alongX ? sx : 0;
            stepY = alongX ? 0 : sy;
            err += 2 * minor;
        } else {
            stepX = sx;
            stepY = sy;
            err += 2 * (minor - major);
        }
        code = 8 + direction(stepX, stepY);
        uint8_t &cell = grid[y * GridSize + x];
        cell = high ? uint8_t((cell & 0x0F) | (code << 4)) : uint8_t((cell & 0xF0) | code);
        x += stepX;
        y += stepY;
    }
    if (writeEnd && code) {
        uint8_t &cell = grid[y * GridSize + x];
        cell = high ? uint8_t((cell & 0x0F) | (code << 4)) : uint8_t((cell & 0xF0) | code);
    }
}

// Pen-up connections on the mapped list (markers (255, 0) between strokes,
// (255, 255) at the end): from each stroke's last point to the next one's
// first.
void drawPenUps(uint8_t *grid)
{
    const uint16_t *p = points();
    int lastX = -1, lastY = -1;
    bool strokeStart = true;
    for (int i = 0; i < MaxPairs; ++i) {
        const int x = p[2 * i], y = p[2 * i + 1];
        if (x == 255) {
            if (y == 255)
                break;
            strokeStart = true;
            continue;
        }
        if (strokeStart && lastX >= 0 && (lastX != x || lastY != y))
            rasterise(grid, lastX, lastY, x, y, true, true);
        strokeStart = false;
        lastX = x;
        lastY = y;
    }
}

// One scan line of 20 cells from cell `start` stepping by `step`.
void scanLine(const uint8_t *grid, uint8_t *raw, int start, int step, int first, int second, int distinct,
              int distinctStride)
{
    int layer = 0;
    bool inLayer = false;
    unsigned seen = 0;
    int cell = start;
    for (int i = 0; i < 20; ++i, cell += step) {
        const uint8_t v = grid[cell];
        if (v >> 4)
            seen |= 1u << ((v >> 4) & 7);
        if (v & 0x0F) {
            const int d = v & 7;
            if (layer == 0) {
                ++raw[first + 16 * d];
                layer = 1;
                inLayer = true;
                continue;
            }
            if (layer == 1 && !inLayer) {
                ++raw[second + 16 * d];
                layer = 2;
            }
            seen |= 1u << d;
        } else {
            inLayer = false;
        }
    }
    for (int d = 0; d < 8; ++d)
        if (seen & (1u << d))
            ++raw[distinct + distinctStride * d];
}

void scanStraight(const uint8_t *grid, uint8_t *raw)
{
    for (int c = 0; c < 40; ++c) {
        const int band = c / 10, half = (c % 10) / 5;
        const int starts[4] = {c * 40, c, c * 40 + 39, 39 * 40 + c};
        const int steps[4] = {1, 40, -1, -40};
        for (int side = 0; side < 4; ++side)
            scanLine(grid, raw, starts[side], steps[side], 4 * side + band, 128 + 4 * side + band,
                     512 + 8 * side + 2 * band + half, 32);
    }
}

void scanDiagonal(const uint8_t *grid, uint8_t *raw, int base, int distinctBase)
{
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 5; ++k) {
                const int r = 10 * i + 5 * j + k;
                const int starts[8] = {(19 - r) * 40, r, (19 - r) * 40 + 39, 39 - r,
                                       (20 + r) * 40 + 39, 39 * 40 + 39 - r, (20 + r) * 40, 39 * 40 + r};
                const int steps[8] = {41, 41, 39, 39, -41, -41, -39, -39};
                for (int kind = 0; kind < 8; ++kind)
                    scanLine(grid, raw, starts[kind], steps[kind], base + 2 * kind + i,
                             base + 128 + 2 * kind + i, distinctBase + 4 * kind + 2 * i + j, 32);
            }
}

// Extracts the features of the point list: raw counters, projection and
// packing. False for a dot.
bool extract(int strokes)
{
    uint8_t *w = rec.work;
    uint16_t *p = points();

    // 1. Axis statistics.
    AxisStats ax = {1023, 0, 0}, ay = {1023, 0, 0};
    int32_t path = 0;
    {
        int px = -1, py = -1;
        for (int i = 0; i < MaxPairs; ++i) {
            const int x = p[2 * i], y = p[2 * i + 1];
            if (x == 0xFFFF) {
                if (px >= 0) {
                    path += 2;
                    ax.moment += 2 * px;
                    ay.moment += 2 * py;
                }
                px = py = -1;
                if (y == 0xFFFF)
                    break;
                continue;
            }
            if (x < ax.lo) ax.lo = x;
            if (x > ax.hi) ax.hi = x;
            if (y < ay.lo) ay.lo = y;
            if (y > ay.hi) ay.hi = y;
            if (px >= 0) {
                const int16_t len = int16_t((iabs(x - px) > iabs(y - py) ? iabs(x - px) : iabs(y - py)) + 1);
                path += 2 * len - 2;
                ax.moment += len * (px + x) - 2 * x;
                ay.moment += len * (py + y) - 2 * y;
            }
            px = x;
            py = y;
        }
    }
    const int width = ax.hi - ax.lo + 1, height = ay.hi - ay.lo + 1;

    // 2. A dot.
    if (strokes == 1 && width <= 3 && height <= 3)
        return false;

    // 3. Aspect padding.
    int padX = 0, padY = 0;
    if (width > height && width >= 3 * height)
        padY = (width - 2 * height) / 2;
    else if (height >= width && height >= 3 * width)
        padX = (height - 2 * width) / 2;

    // 4, 5. Mapping onto the grid.
    mapAxis(w + W_XMAP, ax.lo, ax.hi, padX, ax.moment, path);
    mapAxis(w + W_YMAP, ay.lo, ay.hi, padY, ay.moment, path);
    for (int i = 0; i < MaxPairs; ++i) {
        uint16_t &x = p[2 * i], &y = p[2 * i + 1];
        if (x == 0xFFFF) {
            const bool end = y == 0xFFFF;
            x = 255;
            y = end ? 255 : 0;
            if (end)
                break;
            continue;
        }
        x = w[W_XMAP + x];
        y = w[W_YMAP + y];
    }

    // 6. Stroke orientation.
    if (strokes > 1) {
        int s = 0;
        while (p[2 * s] != 255 || p[2 * s + 1] != 255) {
            int e = s;
            while (p[2 * e] != 255)
                ++e;
            int minX = 255, minY = 255, maxX = 0, maxY = 0;
            bool right = false, down = false;
            for (int i = s; i < e; ++i) {
                const int x = p[2 * i], y = p[2 * i + 1];
                if (x < minX) minX = x;
                if (y < minY) minY = y;
                if (x > maxX) maxX = x;
                if (y > maxY) maxY = y;
                if (x > minX + 2) right = true;
                if (y > minY + 2) down = true;
            }
            const int sw = maxX - minX, sh = maxY - minY;
            if (!(right && down) && ((sh * 4 < sw && !right) || (sw * 4 < sh && !down))) {
                for (int a = s, b = e - 1; a < b; ++a, --b) {
                    const uint16_t tx = p[2 * a], ty = p[2 * a + 1];
                    p[2 * a] = p[2 * b];
                    p[2 * a + 1] = p[2 * b + 1];
                    p[2 * b] = tx;
                    p[2 * b + 1] = ty;
                }
            }
            if (p[2 * e + 1] == 255)
                break;
            s = e + 1;
        }
    }

    // 7. Drawing and complexity.
    uint8_t *grid = w + W_GRID;
    fill(grid, GridSize * GridSize, 0);
    int pieces = 0;
    {
        int s = 0;
        for (;;) {
            int e = s;
            while (p[2 * e] != 255)
                ++e;
            // The stroke's last drawn segment writes its end cell.
            int lastSeg = -1;
            for (int i = s; i + 1 < e; ++i)
                if (p[2 * i] != p[2 * i + 2] || p[2 * i + 1] != p[2 * i + 3])
                    lastSeg = i;
            bool open = false;
            int pieceLen = 0;
            uint8_t pieceMask = 0;
            for (int i = s; i + 1 < e; ++i) {
                const int x0 = p[2 * i], y0 = p[2 * i + 1], x1 = p[2 * i + 2], y1 = p[2 * i + 3];
                if (x0 == x1 && y0 == y1)
                    continue;
                rasterise(grid, x0, y0, x1, y1, false, i == lastSeg);
                const int len = iabs(x1 - x0) + iabs(y1 - y0);
                uint8_t bit, mask;
                sector(x1 - x0, y1 - y0, &bit, &mask);
                if (!open) {
                    open = true;
                    pieceLen = len;
                    pieceMask = mask;
                } else if (pieceLen + len < 5 || (bit & pieceMask)) {
                    pieceLen += len;
                } else {
                    ++pieces;
                    pieceLen = len;
                    pieceMask = mask;
                }
            }
            if (open)
                ++pieces;
            if (p[2 * e + 1] == 255)
                break;
            s = e + 1;
        }
    }
    const int complexity = pieces + 1;

    // 8, 9. Pen-up connections and scans.
    const uint8_t scheme = rec.model[H_SCHEME];
    uint8_t *raw = w + W_RAW;
    const int counters = rd16(rec.model + H_COUNTERS) > 1024 ? 1024 : rd16(rec.model + H_COUNTERS);
    if (scheme == 'P' || scheme == 'Z')
        drawPenUps(grid);
    fill(raw, 1024, 0);
    if (scheme == 'Z') {
        scanDiagonal(grid, raw, 0, 256);
    } else if (scheme == '<') {
        scanDiagonal(grid, raw, 256, 768);
        drawPenUps(grid);
        scanStraight(grid, raw);
    } else {
        scanStraight(grid, raw);
        scanDiagonal(grid, raw, 256, 768);
    }

    // 10. Buckets by counter value.
    uint8_t *lens = w + W_BUCKLEN;
    fill(lens, 16, 0);
    for (int b = 0; b < 16; ++b)
        wr32(w + W_BUCKADDR + 4 * b, W_REGION + rd16(rec.model + H_BUCKETS + 2 * b));
    for (int pos = 0; pos < counters; ++pos) {
        const int v = raw[pos];
        if (v == 0 || v > 16)
            continue;
        const int b = v - 1;
        const int start = rd16(rec.model + H_BUCKETS + 2 * b);
        const int end = b < 15 ? rd16(rec.model + H_BUCKETS + 2 * b + 2) : 4096;
        const int room = (end > start ? end - start : 0) / 2;
        if (lens[b] >= room || lens[b] == 255)
            continue;   // a full list drops later positions
        wr16(w + W_REGION + start + 2 * lens[b], uint16_t(pos));
        ++lens[b];
    }

    // 11. Projection.
    int dims = rec.model[H_DIMS];
    if (dims > 96)
        dims = 96;
    const uint8_t *weights = table(H_REF_WEIGHTS, H_WEIGHTS);
    const uint8_t *projloc = table(H_REF_PROJLOC, H_PROJLOC);
    for (int j = 0; j < dims; ++j) {
        const uint8_t *idx = block(projloc[j]) + 256 * projloc[128 + j];
        int32_t sum = 0;
        for (int b = 0; b < 16; ++b) {
            const uint8_t *list = w + rd32(w + W_BUCKADDR + 4 * b);
            const uint8_t *wv = weights + 512 * b;
            int16_t part = 0;
            for (int k = 0; k < lens[b]; ++k)
                part = int16_t(part + int16_t(rd16(wv + 2 * idx[rd16(list + 2 * k)])));
            sum += part;
        }
        wr32(w + W_SUMS + 4 * j, uint32_t(sum));
        int v = (sum >> 7) + 64;
        w[W_PROJ + j] = uint8_t(v < 0 ? 0 : (v > 127 ? 127 : v));
    }

    // 12. Packing.
    const uint8_t *nib = table(H_REF_NIBBLES, H_NIBBLES);
    for (int i = 0; i < dims / 2; ++i)
        w[W_PACKED + i] = uint8_t((nib[128 * i + w[W_PROJ + 2 * i]] & 0xF0)
                                  | (nib[128 * i + w[W_PROJ + 2 * i + 1]] & 0x0F));

    w[W_LAST] = uint8_t(strokes);
    w[W_LAST + 1] = uint8_t(complexity > 255 ? 255 : complexity);
    return true;
}

// ---------------------------------------------------------------- matching

// Character code of template t.
uint16_t codeOf(unsigned t)
{
    const uint8_t *loc = table(H_REF_CODELOC, H_CODELOC) + (t >> 8) + (t >= 0x8000 ? 128 : 0);
    return rd16(block(loc[0]) + 256 * loc[128] + 2 * (t & 0xFF));
}

const uint8_t *templateBytes(int feature)
{
    return block(rec.model[H_FEATURE_REF + feature]) + 256 * rec.model[H_FEATURE_PAGE + feature];
}

// Fine distance between packed input bytes and a byte row; swapped reads
// the row's nibbles the template way round.
uint16_t fineDistance(const uint8_t *input, const uint8_t *row, int rowStride, bool swapped)
{
    const uint8_t *fine = table(H_REF_FINE, H_FINE);
    uint16_t d = 0;
    for (int i = 0; i < Features; ++i) {
        const uint8_t *vt = fine + 512 + 32 * i;
        const uint8_t t = row[i * rowStride];
        const int in1 = input[i] >> 4, in2 = input[i] & 15;
        const int t1 = swapped ? (t & 15) : (t >> 4);
        const int t2 = swapped ? (t >> 4) : (t & 15);
        d = uint16_t(d + rd16(fine + 2 * iabs(vt[in1] - vt[t1])));
        d = uint16_t(d + rd16(fine + 2 * iabs(vt[16 + in2] - vt[16 + t2])));
    }
    return d;
}

// Distance tables for packed features [from, from + n) at W_DIST.
void distanceTables(int from, int n)
{
    for (int f = 0; f < n; ++f) {
        const uint8_t in = rec.work[W_PACKED + from + f];
        uint8_t *t = rec.work + W_DIST + 256 * f;
        for (int b = 0; b < 256; ++b)
            t[b] = uint8_t(iabs((b & 15) - (in >> 4)) + iabs((b >> 4) - (in & 15)));
    }
}

// Adds the distance of packed features [from, from + n) to each candidate's
// score; candidate k is template idx[k].
void addStage(uint8_t *scores, const uint16_t *idx, int count, int from, int n)
{
    for (int f0 = 0; f0 < n; f0 += 4) {
        const int m = n - f0 < 4 ? n - f0 : 4;
        distanceTables(from + f0, m);
        for (int f = 0; f < m; ++f) {
            const uint8_t *t = rec.work + W_DIST + 256 * f;
            const uint8_t *tb = templateBytes(from + f0 + f);
            for (int k = 0; k < count; ++k)
                scores[k] = uint8_t(scores[k] + t[tb[idx[k]]]);
        }
    }
}

// Keeps the candidates below the threshold where more than target have that
// score or less; compacts scores and indexes. The new count.
int prune(uint8_t *scores, uint16_t *idx, int count, int target)
{
    if (count <= target)
        return count;
    uint16_t *hist = reinterpret_cast<uint16_t *>(rec.work + W_HIST);
    for (int v = 0; v < 256; ++v)
        hist[v] = 0;
    for (int k = 0; k < count; ++k)
        ++hist[scores[k]];
    int threshold = 256, total = 0;
    for (int v = 0; v < 256; ++v) {
        total += hist[v];
        if (total > target) {
            threshold = v;
            break;
        }
    }
    int n = 0;
    for (int k = 0; k < count; ++k)
        if (scores[k] < threshold) {
            scores[n] = scores[k];
            idx[n] = idx[k];
            ++n;
        }
    return n;
}

bool survives(const uint16_t *idx, int count, uint16_t code)
{
    for (int k = 0; k < count; ++k)
        if (codeOf(idx[k]) == code)
            return true;
    return false;
}

// Turns the result's template indexes into codes and removes duplicates.
void resultCodes()
{
    WORD *r = rec.result;
    int n = r[0];
    for (int k = 0; k < n; ++k)
        r[1 + 2 * k] = codeOf(r[1 + 2 * k]);
    if (rec.flags & HWR_FLAG_KEEPDUPS)
        return;
    int m = 0;
    for (int k = 0; k < n; ++k) {
        bool dup = false;
        for (int j = 0; j < m; ++j)
            if (r[1 + 2 * j] == r[1 + 2 * k])
                dup = true;
        if (dup)
            continue;
        r[1 + 2 * m] = r[1 + 2 * k];
        r[2 + 2 * m] = r[2 + 2 * k];
        ++m;
    }
    r[0] = WORD(m);
}

// The stroke count of template t's group when that is a Chinese group
// (masks 0x01, 0x02, 0x80), else 0.
int templateStrokes(unsigned t)
{
    const uint8_t *g = table(H_REF_GROUPS, H_GROUPS);
    const int ngroups = rd16(rec.model + H_NGROUPS);
    for (int i = 0; i < ngroups; ++i, g += 8) {
        const unsigned first = rd16(g + 2);
        if (t >= first && t < first + g[4])
            return (rd16(g) & 0x83) ? g[5] : 0;
    }
    return 0;
}

// Candidate range r (from 1), written from the work area's end downward.
uint8_t *rangeAt(int r)
{
    return rec.work + workSize() - 14 - 4 * (r - 1);
}

// Selects the template groups into candidate ranges; the number of ranges
// (0: none fits). *total gets the templates they hold.
int selectGroups(int strokes, int complexity, int *total)
{
    const uint8_t *groups = table(H_REF_GROUPS, H_GROUPS);
    const int ngroups = rd16(rec.model + H_NGROUPS);
    int budget = rd16(rec.model + H_BUDGET);
    if (budget == 0)
        budget = 2048;
    int lowest, highest;
    if (rec.model[H_WINDOW] & 1) {
        lowest = strokes - 1;
        highest = complexity + 1;
    } else {
        const int q = complexity / 4;
        lowest = (strokes > q + q / 2 ? strokes : q + q / 2) - 1;
        if (strokes < complexity / 8)
            highest = complexity - q - 2;
        else if (strokes < q)
            highest = complexity - q - 1;
        else
            highest = complexity - q;
        if (highest < strokes)
            highest = strokes;
        highest += 2;
    }
    const int nibble = rec.work[W_PACKED] >> 4;
    int ranges = 0;
    *total = 0;
    int lastGroup = -2;
    for (int g = 0; g < ngroups; ++g) {
        const uint8_t *gr = groups + 8 * g;
        const uint16_t mask = rd16(gr);
        const int first = rd16(gr + 2), count = gr[4], gs = gr[5];
        if (!(mask & rec.filter) || nibble < gr[6] || nibble > gr[7])
            continue;
        bool ok;
        if (mask & 0x3178)
            ok = gs == strokes;
        else
            ok = (mask & 0x8000) || (gs >= lowest && gs <= highest);
        if (!ok || count == 0)
            continue;
        uint8_t *prev = ranges > 0 ? rangeAt(ranges) : nullptr;
        if (prev && lastGroup == g - 1 && rd16(prev) + rd16(prev + 2) == first
            && rd16(prev + 2) + count <= budget) {
            wr16(prev + 2, uint16_t(rd16(prev + 2) + count));
        } else {
            if (rangeAt(ranges + 1) < rec.work + W_CAND + 2 * 2048 + 128)
                break;   // no room for more ranges
            ++ranges;
            uint8_t *r = rangeAt(ranges);
            wr16(r, uint16_t(first));
            wr16(r + 2, uint16_t(count));
        }
        *total += count;
        lastGroup = g;
    }
    *total = (*total + 1) & ~1;
    return ranges;
}

// Puts (code, d) into a result record's list of `have` pairs, after those
// of no larger distance, keeping at most `want`; the list's new length.
int insertSorted(WORD *list, int have, int want, WORD code, WORD d)
{
    int at = 0;
    while (at < have && list[2 + 2 * at] <= d)
        ++at;
    const int last = have < want ? have : want - 1;
    for (int j = last; j > at; --j) {
        list[1 + 2 * j] = list[1 + 2 * (j - 1)];
        list[2 + 2 * j] = list[2 + 2 * (j - 1)];
    }
    list[1 + 2 * at] = code;
    list[2 + 2 * at] = d;
    return have < want ? have + 1 : want;
}

// The stage 0 scores of templates [first, first + count) into out[], by
// the distance tables of the first features (at most four) at W_DIST.
void stageZero(uint8_t *out, int first, int count, int features)
{
    const int n = features < 4 ? features : 4;
    const uint8_t *bytes[4] = {nullptr, nullptr, nullptr, nullptr};
    const uint8_t *dist[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int f = 0; f < n; ++f) {
        bytes[f] = templateBytes(f) + first;
        dist[f] = rec.work + W_DIST + 256 * f;
    }
    for (int k = 0; k < count; ++k) {
        uint8_t sc = 0;
        for (int f = 0; f < n; ++f)
            sc = uint8_t(sc + dist[f][bytes[f][k]]);
        out[k] = sc;
    }
}

// Matching: group selection, the cascade, the fine distance and the top
// list into the result. Returns the status byte, or 0xFFFC without groups.
int match(int strokes, int complexity, uint16_t *considered)
{
    int total = 0;
    const int ranges = selectGroups(strokes, complexity, &total);
    *considered = 0;
    if (ranges == 0)
        return 0xFFFC;
    *considered = uint16_t(total);
    const int budget = rd16(rec.model + H_BUDGET) ? rd16(rec.model + H_BUDGET) : 2048;
    const int ws = workSize();
    const int freeSpace = ws - 2570 - 4 * ranges;
    int targets[4];
    for (int s = 0; s < 4; ++s)
        targets[s] = rd16(rec.model + H_STAGE_TARGETS + 2 * s);
    int nfeat[4];
    for (int s = 0; s < 4; ++s)
        nfeat[s] = rec.model[H_STAGE_FEATURES + s];

    uint8_t *scores = rec.work + W_CAND;
    uint16_t *idx;
    int count = 0;
    const int scoreBytes = total > 128 ? total : 128;
    const bool lowMemory = scoreBytes + 2 * targets[0] > freeSpace;
    if (!lowMemory) {
        idx = reinterpret_cast<uint16_t *>(scores + scoreBytes);
        // Stage 0 over every admitted template, then one pruning.
        distanceTables(0, nfeat[0] < 4 ? nfeat[0] : 4);
        int n = 0;
        for (int r = 1; r <= ranges; ++r) {
            const uint8_t *rg = rangeAt(r);
            const int first = rd16(rg), cnt = rd16(rg + 2);
            stageZero(scores + n, first, cnt, nfeat[0]);
            n += cnt;
        }
        // The indexes of the survivors follow the scores.
        uint16_t *hist = reinterpret_cast<uint16_t *>(rec.work + W_HIST);
        int threshold = 256;
        if (n > targets[0]) {
            for (int v = 0; v < 256; ++v)
                hist[v] = 0;
            for (int k = 0; k < n; ++k)
                ++hist[scores[k]];
            int sum = 0;
            for (int v = 0; v < 256; ++v) {
                sum += hist[v];
                if (sum > targets[0]) {
                    threshold = v;
                    break;
                }
            }
        }
        int k = 0;
        n = 0;
        for (int r = 1; r <= ranges; ++r) {
            const uint8_t *rg = rangeAt(r);
            const int first = rd16(rg), cnt = rd16(rg + 2);
            for (int t = first; t < first + cnt; ++t, ++k)
                if (scores[k] < threshold) {
                    scores[n] = scores[k];
                    idx[n] = uint16_t(t);
                    ++n;
                }
        }
        count = n;
    } else {
        // Low memory: indexes from a third of the free space on, pruned
        // whenever the gathered candidates come near that third.
        const int third = (freeSpace / 3) & ~1;
        idx = reinterpret_cast<uint16_t *>(scores + third);
        const int limit = third - budget;
        distanceTables(0, nfeat[0] < 4 ? nfeat[0] : 4);
        int n = 0;
        for (int r = 1; r <= ranges; ++r) {
            const uint8_t *rg = rangeAt(r);
            const int first = rd16(rg), cnt = rd16(rg + 2);
            stageZero(scores + n, first, cnt, nfeat[0]);
            for (int t = first; t < first + cnt; ++t)
                idx[n++] = uint16_t(t);
            if (n > limit)
                n = prune(scores, idx, n, targets[0]);
        }
        count = n;
    }
    int status = 0;
    if (rec.check && !survives(idx, count, rec.check))
        status = 0xFF;

    int from = nfeat[0];
    for (int s = 1; s < 4; ++s) {
        addStage(scores, idx, count, from, nfeat[s]);
        from += nfeat[s];
        count = prune(scores, idx, count, targets[s]);
        if (s == 2)
            for (int k = 0; k < count; ++k)
                scores[k] = uint8_t(scores[k] >> 1);
        if (rec.check && !status && !survives(idx, count, rec.check))
            status = 0xFF - s;
    }

    // Fine distance and the top list. A model may ask for a distance per
    // stroke that a Chinese template has beyond those written: a character
    // written neatly with its own strokes then stands before a look-alike
    // with more of them (十 before 斗, 口 before 日).
    const int extraStroke = 16 * rec.model[H_EXTRA_STROKE];
    WORD *res = rec.result;
    const int want = rec.count;
    int have = 0;
    const uint8_t *packed = rec.work + W_PACKED;
    const uint8_t *featureBytes[Features];
    for (int i = 0; i < Features; ++i)
        featureBytes[i] = templateBytes(i);
    for (int k = 0; k < count; ++k) {
        uint8_t row[Features];
        for (int i = 0; i < Features; ++i)
            row[i] = featureBytes[i][idx[k]];
        uint16_t d = fineDistance(packed, row, 1, true);
        if (d >= 0x7FFF)
            continue;
        if (extraStroke) {
            const int more = templateStrokes(idx[k]) - strokes;
            if (more > 0)
                d = uint16_t(d + more * extraStroke < 0x7FFE ? d + more * extraStroke : 0x7FFE);
        }
        if (have == want && d >= res[2 * have])
            continue;
        have = insertSorted(res, have, want, idx[k], d);
    }
    res[0] = WORD(have);
    return status;
}

// ---------------------------------------------------------------- user list

int userSearch(uint16_t filter, int strokes)
{
    uint8_t *u = rec.user;
    rec.check = 0xFFFF;
    rec.userIndex = 0xFFFF;
    if (!u || u[0] != 'A')
        return 0;
    const int entries = rd16(u + 4);
    uint16_t best = 0xFFFF;
    for (int e = 0; e < entries; ++e) {
        const uint8_t *en = u + UserEntry * (1 + e);
        if (!(rd16(en + 2) & filter) || en[1] != strokes)
            continue;
        const uint16_t d = fineDistance(rec.work + W_PACKED, en + 6, 1, false);
        if (d < best) {
            best = d;
            rec.check = d;
            rec.userIndex = uint16_t(e);
        }
    }
    return rec.userIndex != 0xFFFF;
}

void userWrite(uint8_t *en, uint16_t code)
{
    en[0] = 0;
    en[1] = rec.userIndex ? uint8_t(rec.userIndex) : rec.work[W_LAST];
    wr16(en + 2, rec.check ? rec.check : rd16(rec.work + W_LAST + 2));
    wr16(en + 4, code);
    for (int i = 0; i < Features; ++i)
        en[6 + i] = rec.work[W_PACKED + i];
}

int commandUser()
{
    uint8_t *u = rec.user;
    const int sub = rec.count;
    if (sub == 4)
        return UserEntry;
    if (!u)
        return 0xFFFF;
    if (sub == 3) {
        fill(u, UserEntry, 0);
        u[0] = 'A';
        wr16(u + 2, rec.index);
        wr16(u + 4, 0);
        wr16(u + 6, Features);
        return 0;
    }
    if (u[0] != 'A') {
        if (sub == 5) {
            rec.check = rec.userIndex = 0xFFFF;
        }
        return 0xFFFF;
    }
    const int capacity = rd16(u + 2);
    int entries = rd16(u + 4);
    switch (sub) {
    case 0:
        if (capacity == 0)
            return 0xFFFF;
        if (entries >= capacity) {
            for (int e = 1; e < capacity; ++e)
                for (int b = 0; b < UserEntry; ++b)
                    u[UserEntry * e + b] = u[UserEntry * (e + 1) + b];
            entries = capacity - 1;
        }
        userWrite(u + UserEntry * (1 + entries), rec.index);
        wr16(u + 4, uint16_t(entries + 1));
        return 0;
    case 1:
        if (rec.index >= capacity)
            return 0xFFFF;
        userWrite(u + UserEntry * (1 + rec.index), rd16(u + UserEntry * (1 + rec.index) + 4));
        if (entries < capacity)
            wr16(u + 4, uint16_t(entries + 1));
        return 0;
    case 2:
        if (rec.index >= entries)
            return 0xFFFF;
        for (int e = rec.index + 1; e < entries; ++e)
            for (int b = 0; b < UserEntry; ++b)
                u[UserEntry * e + b] = u[UserEntry * (e + 1) + b];
        wr16(u + 4, uint16_t(entries - 1));
        return 0;
    case 5:
        userSearch(rec.filter, rec.work[W_LAST]);
        return rec.check;
    case 6:
        if (rec.index >= entries)
            return 0xFFFF;
        rec.index = rd16(u + UserEntry * (1 + rec.index) + 4);
        return 0;
    default:
        return 0xFFFF;
    }
}

// ---------------------------------------------------------------- commands

int commandBind()
{
    int blocks = rec.model[H_LASTBLOCK] + 1;
    if (blocks > 206)
        blocks = 206;   // the block table ends where the last recognition's data starts
    const uint8_t *lens = rec.model + rd32(rec.model + H_BLOCKLEN) + 2;
    uint32_t at = 0;
    uint8_t sum = 0;
    wr32(rec.work, 0);
    for (int k = 1; k <= blocks; ++k) {
        wr32(rec.work + 4 * k, at);
        const int len = rd16(lens + 2 * (k - 1));
        if (rec.flags & HWR_FLAG_CHECKSUM)
            for (int i = 0; i < len; ++i)
                sum = uint8_t(sum + rec.model[at + i]);
        at += uint32_t(len);
    }
    return sum;
}

int commandRecognize()
{
    uint8_t *w = rec.work;
    int strokes, complexity;
    if (rec.filter == 2) {
        strokes = w[W_LAST];
        complexity = w[W_LAST + 1];
    } else {
        strokes = convert();
        if (strokes == 0)
            return 0xFC;
        if (!extract(strokes)) {
            if (rec.result)
                rec.result[0] = 0;
            return 0xFC;
        }
        complexity = w[W_LAST + 1];
        wr16(w + W_LAST + 2, rec.filter);
        if (rec.count == 0)
            return strokes * 256 + rec.model[H_DIMS];
    }
    rec.result[0] = 0;
    rec.userIndex = 0;
    uint16_t considered = 0;
    const uint16_t check = rec.check;
    int status = match(strokes, complexity, &considered);
    if (status == 0xFFFC)
        return 0xFFFC;
    if (!(rec.flags & HWR_FLAG_INDEXES) && rec.result[0] > 0)
        resultCodes();
    rec.check = considered;
    if (check && status == 0) {
        status = 0;
        for (int k = 0; k < rec.result[0]; ++k)
            if (rec.result[1 + 2 * k] == check) {
                status = k + 1;
                break;
            }
    }
    // The best user sample goes before the first candidate with a larger
    // distance.
    if (rec.user) {
        const uint16_t keepCheck = rec.check;
        if (userSearch(rec.filter, strokes)) {
            WORD *r = rec.result;
            const uint16_t code = rd16(rec.user + UserEntry * (1 + rec.userIndex) + 4);
            const uint16_t d = rec.check;
            int n = r[0];
            int at = 0;
            while (at < n && r[2 + 2 * at] <= d)
                ++at;
            if (n == 0) {
                r[0] = 1;
                n = 1;
            }
            if (at < n) {
                for (int j = n - 1; j > at; --j) {
                    r[1 + 2 * j] = r[1 + 2 * (j - 1)];
                    r[2 + 2 * j] = r[2 + 2 * (j - 1)];
                }
                r[1 + 2 * at] = code;
                r[2 + 2 * at] = d;
            }
        }
        rec.check = keepCheck;
    }
    if (rec.flags & HWR_FLAG_CHECKSUM) {
        uint8_t sum = 0;
        for (int i = 0; i < Features; ++i)
            sum = uint8_t(sum + w[W_PACKED + i]);
        for (int k = 0; k < 1 + 2 * rec.result[0]; ++k)
            sum = uint8_t(sum + rec.result[k] + (rec.result[k] >> 8));
        status = (status & 0xFF) | (sum << 8);
    }
    return status;
}

int commandSelfTest()
{
    const uint8_t *st = table(H_REF_SELFTEST, H_SELFTEST);
    const HwrCommandRecord saved = rec;
    rec.command = st[0];
    rec.flags = st[1];
    rec.filter = rd16(st + 2);
    // st + 4 .. st + 23: five 32-bit pointer slots, replaced by our own.
    rec.user = nullptr;
    rec.strokes = reinterpret_cast<WORD *>(const_cast<uint8_t *>(st + RecordBytes));
    rec.result = selfTestResult;
    rec.count = rd16(st + 24);
    if (rec.count > 32)
        rec.count = 32;
    rec.index = rd16(st + 26);
    rec.check = rd16(st + 28);
    rec.userIndex = rd16(st + 30);
    // The stored strokes are read, never prepared: they are already fit.
    const int value = commandRecognize();
    rec.model = saved.model;
    rec.work = saved.work;
    const uint8_t expected = saved.model[H_SELFTEST_BYTE];
    rec = saved;
    const int high = (value >> 8) & 0xFF;
    return high == expected ? 0 : high;
}

} // namespace

HwrCommandRecord *hwr_record(void)
{
    return &rec;
}

int hwr_ready(void)
{
    return isReady;
}

int hwr_command(void)
{
    switch (rec.command) {
    case HWR_CMD_INIT:
        if (!rec.model)
            return 0;
        rec.index = uint16_t(workSize());
        return rec.index;
    case HWR_CMD_BIND:
        if (!rec.model || !rec.work)
            return 0;
        return commandBind();
    case HWR_CMD_RECOGNIZE:
        if (!rec.model || !rec.work || (!rec.strokes && rec.filter != 2) || !rec.result)
            return 0xFC;
        return commandRecognize();
    case HWR_CMD_USER:
        if (!rec.model || !rec.work)
            return 0xFFFF;
        return commandUser();
    case HWR_CMD_CODES:
        if (!rec.model || !rec.work || !rec.result)
            return 0;
        resultCodes();
        return rec.result[0];
    case HWR_CMD_SELFTEST:
        if (!rec.model || !rec.work)
            return 0xFF;
        return commandSelfTest();
    default:
        return rec.command;
    }
}

int hwr_init(const uint8_t *model)
{
    if (!model)
        return 0;
    rec.model = model;
    rec.command = 0;
    rec.flags = 0;
    rec.filter = 0;
    rec.work = nullptr;
    rec.user = nullptr;
    rec.strokes = nullptr;
    rec.result = nullptr;
    rec.count = 0;
    rec.index = 0;
    rec.check = 0;
    rec.userIndex = 0;
    rec.command = HWR_CMD_INIT;
    return hwr_command();
}

int hwr_init_builtin(void)
{
    if (hwr_builtin_model_size < 512)
        return 0;   // a build without its model recognizes nothing
    hwr_init(hwr_builtin_model);
    isReady = 1;
    return 0;
}

int hwr_set_workspace(uint8_t *work)
{
    if (!work)
        return 0;
    rec.work = work;
    rec.command = HWR_CMD_BIND;
    hwr_command();
    return 1;
}

static int bufferBytes(const WORD *s);

namespace {

// ---------------------------------------------------------------- joined strokes

// A hand in a hurry joins two strokes in one pen-down: the pen's way from
// the end of one to the start of the next is written as a straight piece
// inside the stroke. Every such reading of the written strokes (a straight
// piece between two corners, neither the stroke's first nor its last, left
// out as the pen-up it stands for) is recognized too, the longest pieces
// first, and a character found so pays the model's distance for the join.
const int MaxJoinReadings = 4;
const int MaxCorners = 32;
const int JoinBufferWords = 1100;   // a prepared buffer (under 2,050 bytes) and one stroke more
WORD joinBuffer[JoinBufferWords];
WORD joinResult[1 + 2 * 32];
WORD gathered[1 + 2 * 32];

struct JoinPiece
{
    int at;       // word index of the stroke's point count in the buffer
    int from, to; // the piece's corners, point indexes in the stroke
    int length;
};

// The corners of the points [a, b] of a stroke whose pairs start at p: the
// points standing more than the tolerance off the line between the corners
// around them, in order, appended to corner[].
void cornersOf(const WORD *p, int a, int b, int64_t tolerance, int *corner, int &count, int depth)
{
    if (b - a < 2 || depth > 24)
        return;
    const int64_t ax = p[2 * a], ay = p[2 * a + 1];
    const int64_t dx = int64_t(p[2 * b]) - ax, dy = int64_t(p[2 * b + 1]) - ay;
    const int64_t len2 = dx * dx + dy * dy;
    int64_t worst = -1;
    int at = -1;
    for (int i = a + 1; i < b; ++i) {
        const int64_t px = int64_t(p[2 * i]) - ax, py = int64_t(p[2 * i + 1]) - ay;
        int64_t d;
        if (len2 == 0) {
            d = px * px + py * py;
        } else {
            const int64_t cross = dy * px - dx * py;
            d = (cross * cross) / len2;
        }
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (at < 0 || worst <= tolerance * tolerance)
        return;
    cornersOf(p, a, at, tolerance, corner, count, depth + 1);
    if (count < MaxCorners)
        corner[count++] = at;
    cornersOf(p, at, b, tolerance, corner, count, depth + 1);
}

// The longest inner straight pieces of the strokes, at most MaxJoinReadings,
// longest first; their number.
int joinPieces(const WORD *s, JoinPiece *pieces)
{
    int minX = 0xFFFF, minY = 0xFFFF, maxX = 0, maxY = 0;
    int i = 1;
    for (int k = 0; k < s[0]; ++k) {
        const int n = s[i++];
        for (int q = 0; q < n; ++q, i += 2) {
            if (s[i] >= 1024 || s[i + 1] >= 1024)
                return 0;   // not prepared: nothing read
            minX = s[i] < minX ? s[i] : minX;
            maxX = s[i] > maxX ? s[i] : maxX;
            minY = s[i + 1] < minY ? s[i + 1] : minY;
            maxY = s[i + 1] > maxY ? s[i + 1] : maxY;
        }
    }
    const int size = maxX - minX > maxY - minY ? maxX - minX : maxY - minY;
    const int64_t tolerance = size / 32 > 3 ? size / 32 : 3;
    const int shortest = size / 16;
    int count = 0;
    i = 1;
    for (int k = 0; k < s[0]; ++k) {
        const int at = i;
        const int n = s[i++];
        const WORD *p = s + i;
        i += 2 * n;
        if (n < 4)
            continue;
        int corner[MaxCorners + 2];
        int c = 0;
        corner[c++] = 0;
        cornersOf(p, 0, n - 1, tolerance, corner, c, 0);
        corner[c++] = n - 1;
        for (int j = 1; j + 2 < c; ++j) {
            const int from = corner[j], to = corner[j + 1];
            const int length = iabs(p[2 * to] - p[2 * from]) + iabs(p[2 * to + 1] - p[2 * from + 1]);
            if (length < shortest)
                continue;
            // Kept longest first.
            int pos = count < MaxJoinReadings ? count : MaxJoinReadings - 1;
            if (count == MaxJoinReadings && pieces[pos].length >= length)
                continue;
            while (pos > 0 && pieces[pos - 1].length < length) {
                pieces[pos] = pieces[pos - 1];
                --pos;
            }
            pieces[pos] = JoinPiece{at, from, to, length};
            if (count < MaxJoinReadings)
                ++count;
        }
    }
    return count;
}

// The strokes with the piece left out: its stroke becomes two.
void splitAt(const WORD *s, int words, const JoinPiece &piece)
{
    int out = 0;
    joinBuffer[out++] = WORD(s[0] + 1);
    int i = 1;
    while (i < piece.at)
        joinBuffer[out++] = s[i++];
    const int n = s[i++];
    const WORD *p = s + i;
    joinBuffer[out++] = WORD(piece.from + 1);
    for (int q = 0; q <= piece.from; ++q) {
        joinBuffer[out++] = p[2 * q];
        joinBuffer[out++] = p[2 * q + 1];
    }
    joinBuffer[out++] = WORD(n - piece.to);
    for (int q = piece.to; q < n; ++q) {
        joinBuffer[out++] = p[2 * q];
        joinBuffer[out++] = p[2 * q + 1];
    }
    i += 2 * n;
    while (i < words)
        joinBuffer[out++] = s[i++];
}

// Adds the record's candidates at their distance plus cost to the kept
// list (each character once, at its least distance, the best `most`).
void gather(WORD *kept, const WORD *found, int cost, int most)
{
    for (int k = 0; k < found[0]; ++k) {
        const WORD code = found[1 + 2 * k];
        const int d0 = found[2 + 2 * k] + cost;
        const WORD d = WORD(d0 < 0x7FFE ? d0 : 0x7FFE);
        int n = kept[0];
        int old = -1;
        for (int j = 0; j < n; ++j)
            if (kept[1 + 2 * j] == code)
                old = j;
        if (old >= 0) {
            if (kept[2 + 2 * old] <= d)
                continue;
            for (int j = old; j + 1 < n; ++j) {   // taken out, put back below
                kept[1 + 2 * j] = kept[3 + 2 * j];
                kept[2 + 2 * j] = kept[4 + 2 * j];
            }
            --n;
        } else if (n == most && kept[2 * n] <= d) {
            continue;
        }
        kept[0] = WORD(insertSorted(kept, n, most, code, d));
    }
}

void recognizeOnce(WORD *strokes, int filter, int most, WORD *result)
{
    rec.strokes = strokes;
    rec.count = uint16_t(most);
    rec.filter = uint16_t(filter);
    rec.result = result;
    rec.command = HWR_CMD_RECOGNIZE;
    hwr_command();
}

} // namespace

int hwr_recognize(WORD *strokes, int filter, int most, WORD *result)
{
    if (!strokes || strokes[0] == 0 || !result || most <= 0 || filter == 0)
        return 0;
    const int join = rec.model ? 16 * rec.model[H_JOIN] : 0;
    const int bytes = bufferBytes(strokes);
    // Prepared strokes (under 2,050 bytes) fit the join buffer with their
    // one stroke more.
    const bool joins = join > 0 && (filter & 0x83) && filter != 2 && rec.flags == 0 && most <= 32 && bytes < 2050;
    JoinPiece pieces[MaxJoinReadings];
    const int readings = joins ? joinPieces(strokes, pieces) : 0;
    gathered[0] = 0;
    // No status is read here: no check code is followed through the
    // cascade (the one a recognition leaves, its count of templates
    // considered, would be taken for a character's code).
    for (int k = 0; k < readings; ++k) {
        splitAt(strokes, bytes / 2, pieces[k]);
        joinResult[0] = 0;
        rec.check = 0;
        recognizeOnce(joinBuffer, filter, most, joinResult);
        gather(gathered, joinResult, join, most);
    }
    // The strokes as written last, so that a repeat (filter 2) matches
    // their features.
    rec.check = 0;
    recognizeOnce(strokes, filter, most, result);
    if (readings > 0) {
        const uint16_t considered = rec.check;
        gather(result, gathered, 0, most);
        rec.check = considered;
    }
    return result[0];
}

// The size in bytes of a stroke buffer; stops counting past 32769 bytes.
// Buffers hold at most 16384 words (the canvas's): a count word beyond
// them makes the buffer oversized.
static int bufferBytes(const WORD *s)
{
    int bytes = 2;
    int i = 1;
    for (int k = 0; k < s[0]; ++k) {
        if (i >= 16384)
            return 32770;
        const int n = s[i];
        bytes += 2 + 4 * n;
        i += 1 + 2 * n;
        if (bytes > 32769)
            return bytes;
    }
    return bytes;
}

void hwr_normalize(WORD *s)
{
    if (!s || s[0] == 0 || bufferBytes(s) > 32769)
        return;
    int minX = 0xFFFF, minY = 0xFFFF, maxX = 0, maxY = 0;
    int i = 1;
    for (int k = 0; k < s[0]; ++k) {
        const int n = s[i++];
        for (int p = 0; p < n; ++p, i += 2) {
            if (s[i] < minX) minX = s[i];
            if (s[i] > maxX) maxX = s[i];
            if (s[i + 1] < minY) minY = s[i + 1];
            if (s[i + 1] > maxY) maxY = s[i + 1];
        }
    }
    if (minX > maxX || (maxX < 1024 && maxY < 1024))
        return;
    const int ex = maxX - minX, ey = maxY - minY;
    int shift = 0;
    if (ex >= 1024 || ey >= 1024) {
        shift = 1;
        while (shift < 31 && ((ex >> shift) >= 1024 || (ey >> shift) >= 1024))
            ++shift;
    }
    i = 1;
    for (int k = 0; k < s[0]; ++k) {
        const int n = s[i++];
        for (int p = 0; p < n; ++p, i += 2) {
            s[i] = WORD((s[i] - minX) >> shift);
            s[i + 1] = WORD((s[i + 1] - minY) >> shift);
        }
    }
}

int hwr_reduce(WORD *s)
{
    if (!s)
        return 2;
    int bytes = bufferBytes(s);
    if (bytes < 2050)
        return 0;
    if (bytes > 32769)
        return 2;
    for (int threshold = 2; threshold <= 256; threshold *= 2) {
        int in = 1, out = 1;
        for (int k = 0; k < s[0]; ++k) {
            const int n = s[in++];
            const int countAt = out++;
            int kept = 0, kx = 0, ky = 0;
            for (int p = 0; p < n; ++p, in += 2) {
                const int x = int16_t(s[in]), y = int16_t(s[in + 1]);
                if (p > 0 && p < n - 1 && x - kx < threshold && y - ky < threshold)
                    continue;
                s[out++] = WORD(x);
                s[out++] = WORD(y);
                kx = x;
                ky = y;
                ++kept;
            }
            s[countAt] = WORD(kept);
        }
        bytes = 2 * out;
        if (bytes < 2050)
            return 0;
    }
    return 1;
}

int hwr_check_strokes(WORD *s)
{
    hwr_normalize(s);
    return hwr_reduce(s);
}

WORD hwr_recognize_strokes(uint8_t *work, WORD *strokes, WORD *result, WORD filter)
{
    if (result)
        result[0] = 0;
    if (!isReady || !hwr_set_workspace(work) || !strokes || hwr_check_strokes(strokes) != 0)
        return 0;
    return WORD(hwr_recognize(strokes, filter, 10, result));
}

int hwr_prepare(uint8_t *work)
{
    if (!rec.model || !work || !hwr_set_workspace(work))
        return 0;
    // The model (the built-in one lies in the program's read-only pages)
    // is mapped in at the first read of each page: read them all now, to
    // the end of its last block.
    int blocks = rec.model[H_LASTBLOCK] + 1;
    if (blocks > 206)
        blocks = 206;
    const uint8_t *lens = rec.model + rd32(rec.model + H_BLOCKLEN) + 2;
    uint32_t size = 0;
    for (int k = 1; k <= blocks; ++k)
        size += rd16(lens + 2 * (k - 1));
    volatile uint8_t sum = 0;
    for (uint32_t at = 0; at < size; at += 1024)
        sum = uint8_t(sum + rec.model[at]);
    (void)sum;
    rec.command = HWR_CMD_SELFTEST;
    return hwr_command();
}

void hwr_rank_by_use(WORD *result, int within, HwrUseWeight weight, HwrStrokeCount strokes)
{
    if (!result || !weight || !strokes)
        return;
    const int n = result[0];
    // Insertion by weight, stable.
    for (int k = 1; k < n; ++k) {
        const WORD code = result[1 + 2 * k], d = result[2 + 2 * k];
        const uint32_t w = weight(code);
        const int count = strokes(code);
        int at = k;
        while (at > 0 && w > 0 && count > 0) {
            const WORD before = result[1 + 2 * (at - 1)];
            if (d > result[2 + 2 * (at - 1)] + within || strokes(before) != count || weight(before) >= w)
                break;
            result[1 + 2 * at] = before;
            result[2 + 2 * at] = result[2 + 2 * (at - 1)];
            --at;
        }
        result[1 + 2 * at] = code;
        result[2 + 2 * at] = d;
    }
}
