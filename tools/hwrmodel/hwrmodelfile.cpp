/*
 * Builds the model as one byte image and, apart from that, runs the recognizer on a model to copy
 * out a sample's features. The layout first sorts and groups the templates, then fixes the block
 * lengths and their starts, and only then writes, since locators and copies depend on those
 * starts. Block 0 holds the header and small tables at fixed offsets; projection, codes and packed
 * template bytes follow in blocks of their own. Blocks are referred to by numbers counting from 1.
 */
#include "hwrmodelfile.h"

#include <algorithm>
#include <cstring>

namespace {

void put16(std::vector<uint8_t> &m, size_t at, unsigned v)
{
    // Low byte first, keeping the low 16 bits: 0x1234 is stored as 0x34, 0x12.
    m[at] = uint8_t(v);
    m[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t> &m, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m[at + i] = uint8_t(v >> (8 * i));
}

int maskOrder(int mask)
{
    switch (mask) {
    case 0x01: return 0;
    case 0x02: return 1;
    case 0x80: return 2;
    case 0x20: return 3;
    case 0x10: return 4;
    default: return 5;
    }
}

// Block 0 layout.
enum {
    // The offsets are byte positions in block 0: Weights comes to 7168, Fine to 12288 and Groups
    // to 14336. The length table has room for 56 entries before ProjLoc, and each code locator
    // table for 128 chunks, that is 32,768 templates.
    BlockLengths = 400,
    ProjLoc = 512,
    CodeLoc = 768,
    Nibbles = 1024,
    Weights = Nibbles + 48 * 128,
    Fine = Weights + 10 * 512,
    Groups = Fine + 512 + 48 * 32
};

// Page numbers are stored in one byte and block lengths in 16 bits: 60 dimensions end at page 239
// and take 61,440 bytes, while 64 would need 65,536.
const int DimsPerBlock = 60;          // 4 pages each
const int CodeChunksPerBlock = 120;   // 256 codes, 2 pages each

alignas(16) uint8_t work[36864];

} // namespace

// Sorts the caller's templates in place, so afterwards their order matches the template numbers in
// the image.
std::vector<uint8_t> layoutModel(ModelParts &parts)
{
    QVector<ModelTemplate> &t = parts.templates;
    std::stable_sort(t.begin(), t.end(), [](const ModelTemplate &a, const ModelTemplate &b) {
        if (maskOrder(a.mask) != maskOrder(b.mask))
            return maskOrder(a.mask) < maskOrder(b.mask);
        return a.strokes < b.strokes;
    });
    struct Group { int mask, first, count, strokes; };
    QVector<Group> groups;
    for (int i = 0; i < t.size(); ++i) {
        // Groups are runs of equal mask and stroke count, which the sort has made contiguous. A
        // run is cut at 200, so the count fits its byte: 450 alike give groups of 200, 200 and 50.
        if (!groups.isEmpty() && groups.last().mask == t[i].mask && groups.last().strokes == t[i].strokes
            && groups.last().count < 200)
            ++groups.last().count;
        else
            groups.append({t[i].mask, i, 1, t[i].strokes});
    }
    const int T = t.size();
    const int chunks = (T + 255) / 256;
    // Without templates there is still one code block and one template page, so the block
    // numbering holds.
    const int codeBlocks = std::max(1, (chunks + CodeChunksPerBlock - 1) / CodeChunksPerBlock);
    const int templatePages = std::max(1, (T + 255) / 256);
    // Rounded up to a 256-byte page: 3 groups end at 14360, so the record starts at 14592.
    const size_t selfTest = (Groups + 8 * groups.size() + 255) & ~size_t(255);
    const size_t block0 = selfTest + 36 + 2 * parts.selfTestStrokes.size();

    std::vector<size_t> lengths;
    // The order of these entries is the block numbering used below: 0 header, 1 and 2 projection,
    // from 3 codes, then 48 template blocks.
    lengths.push_back(block0);
    lengths.push_back(DimsPerBlock * 1024);
    lengths.push_back((96 - DimsPerBlock) * 1024);
    for (int b = 0; b < codeBlocks; ++b) {
        const int n = std::min(CodeChunksPerBlock, chunks - b * CodeChunksPerBlock);
        lengths.push_back(std::max(1, n) * 512);
    }
    for (int i = 0; i < 48; ++i)
        lengths.push_back(size_t(templatePages) * 256);
    std::vector<size_t> starts;
    size_t total = 0;
    for (size_t len : lengths) {
        starts.push_back(total);
        total += len;
    }
    std::vector<uint8_t> m(total, 0);

    // Header.
    m[6] = 'P';
    m[7] = 0;
    put16(m, 8, 10054);
    put16(m, 10, 29022);
    m[18] = 96;
    m[19] = 1;
    m[20] = 4; m[21] = 4; m[22] = 8; m[23] = 8;
    put16(m, 24, 2048); put16(m, 26, 512); put16(m, 28, 128); put16(m, 30, 32);
    put16(m, 36, Weights);
    put16(m, 38, Nibbles);
    put16(m, 40, Groups);
    put16(m, 42, Fine);
    put16(m, 44, ProjLoc);
    put16(m, 46, CodeLoc);
    put16(m, 48, unsigned(selfTest));
    m[52] = 1; m[53] = 1; m[54] = 1;
    m[55] = parts.selfTestByte;
    m[89] = 1; m[90] = 1; m[91] = 1;
    // Two bytes before the table, so that adding twice a reference counted from 1 gives its entry:
    // 398 + 2 is 400.
    put32(m, 92, BlockLengths - 2);
    static const unsigned buckets[16] = {0, 512, 1024, 1280, 1536, 1792, 2048, 2304,
                                         2560, 2816, 3072, 3328, 3584, 3840, 3968, 4032};
    for (int b = 0; b < 16; ++b)
        put16(m, 96 + 2 * b, buckets[b]);
    m[209] = uint8_t(lengths.size() - 1);
    m[221] = 1;
    put16(m, 222, 200);
    put16(m, 224, 1024);
    put16(m, 226, unsigned(groups.size()));
    // The evaluator's sweep patches this byte and the next in a copy of the model, so their
    // offsets must agree with it.
    m[228] = parts.extraStroke;
    m[229] = parts.join;
    const int firstTemplateBlock = 3 + codeBlocks;
    for (int i = 0; i < 48; ++i) {
        m[256 + i] = uint8_t(firstTemplateBlock + i + 1);   // references count from 1
        m[320 + i] = 0;
    }
    for (size_t k = 0; k < lengths.size(); ++k)
        put16(m, BlockLengths + 2 * k, unsigned(lengths[k]));

    // Projection: locators and index bytes.
    for (int j = 0; j < 96; ++j) {
        // Dimension 61, for example, lies in block 2 at page 4, and its locator holds reference 3.
        const int blk = j < DimsPerBlock ? 1 : 2;
        const int page = 4 * (j < DimsPerBlock ? j : j - DimsPerBlock);
        m[ProjLoc + j] = uint8_t(blk + 1);
        m[ProjLoc + 128 + j] = uint8_t(page);
        std::memcpy(&m[starts[blk] + 256 * page], &parts.projIndex[size_t(j) * 1024], 1024);
    }
    for (int v = 0; v < 10; ++v)
        for (int k = 0; k < 256; ++k)
            put16(m, Weights + 512 * v + 2 * k, uint16_t(parts.weights[v][k]));
    for (int i = 0; i < 48; ++i)
        std::memcpy(&m[Nibbles + 128 * i], parts.nibble[i], 128);
    for (int d = 0; d < 256; ++d)
        put16(m, Fine + 2 * d, parts.fineWeight[d]);
    for (int i = 0; i < 48; ++i)
        std::memcpy(&m[Fine + 512 + 32 * i], parts.values[i], 32);
    for (int g = 0; g < groups.size(); ++g) {
        const size_t at = Groups + 8 * size_t(g);
        put16(m, at, unsigned(groups[g].mask));
        put16(m, at + 2, unsigned(groups[g].first));
        m[at + 4] = uint8_t(groups[g].count);
        m[at + 5] = uint8_t(groups[g].strokes);
        m[at + 6] = 0;
        m[at + 7] = 15;
    }
    // Codes, 256 a chunk.
    for (int c = 0; c < chunks; ++c) {
        const int blk = 3 + c / CodeChunksPerBlock;
        const int page = 2 * (c % CodeChunksPerBlock);
        m[CodeLoc + c] = uint8_t(blk + 1);
        m[CodeLoc + 128 + c] = uint8_t(page);
        // Template 700 is entry 188 of chunk 2. The last chunk may be partly filled; its rest
        // stays zero.
        for (int k = 0; k < 256 && 256 * c + k < T; ++k)
            put16(m, starts[blk] + 256 * page + 2 * k, t[256 * c + k].code);
    }
    // Each block holds one packed byte of every template, at the same index as the template's
    // code.
    for (int i = 0; i < 48; ++i)
        for (int k = 0; k < T; ++k)
            m[starts[firstTemplateBlock + i] + k] = t[k].packed[i];
    // Self-test record and its strokes.
    m[selfTest] = HWR_CMD_RECOGNIZE;
    m[selfTest + 1] = HWR_FLAG_CHECKSUM;
    put16(m, selfTest + 2, 755);
    put16(m, selfTest + 24, 10);
    put16(m, selfTest + 28, parts.selfTestCode);
    for (int i = 0; i < parts.selfTestStrokes.size(); ++i)
        put16(m, selfTest + 36 + 2 * i, parts.selfTestStrokes[i]);
    return m;
}

// The strokes come by value because the engine gets a writable pointer to them. On failure out is
// left untouched; the engine stays bound to this model and work area once both calls below
// succeed.
bool sampleFeatures(const uint8_t *model, QVector<WORD> strokes, SampleFeatures *out)
{
    WORD result[1 + 2 * 10];
    if (hwr_init(model) == 0 || !hwr_set_workspace(work))
        return false;
    if (hwr_check_strokes(strokes.data()) != 0)
        return false;
    HwrCommandRecord *r = hwr_record();
    r->flags = 0;
    r->strokes = strokes.data();
    r->filter = 755;
    r->count = 0;
    r->result = result;
    r->command = HWR_CMD_RECOGNIZE;
    const int v = hwr_command();
    if (v < 256 || v == 0xFFFC)
        return false;
    // These offsets are the engine's own work area layout and must change with it. The copies are
    // taken at once, as the next call uses the same area.
    std::memcpy(out->raw, work + 7168, 1024);
    std::memcpy(out->projected, work + 832, 96);
    std::memcpy(out->packed, work + 960, 48);
    out->strokes = work[828];
    out->complexity = work[829];
    return true;
}
