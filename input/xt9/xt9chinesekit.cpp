/*
 * Turns keypad, letter and Zhuyin key presses into Chinese phrases, using the Google Pinyin
 * decoder, OpenCC and a stroke table. startContext attaches a symbol area, the keyboard and mode
 * calls set how keys are read, and processKey or addTone add a symbol only if the whole input
 * still makes a spelling. Such a change marks the lists stale, and buildSelectionList must run
 * before readSpelling or readPhrase give results again. Zhuyin is first rewritten as Pinyin and
 * its phrases converted to traditional characters. The decoder is one per process, shared by the
 * kits, while each kit holds its own converter.
 */
#include "input/xt9/xt9chinesekit.h"

#include "device/vela.h"
#include "input/velainputmodes.h"
#include "input/xt9/xt9stroketable.h"
#include "input/xt9/xt9tonetable.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSettings>

#include <opencc.h>
#include <pinyinime.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#ifndef VELA_PINYIN_DICTIONARY
// The build may define another path. It must be a string literal, since the constructor wraps it
// in QStringLiteral.
#define VELA_PINYIN_DICTIONARY "/usr/lib/x86_64-linux-gnu/googlepinyin/data/dict_pinyin.dat"
#endif
#ifndef VELA_OPENCC_DATA
// Also a string literal: the constructor joins it with the name of the configuration file at
// compile time.
#define VELA_OPENCC_DATA "/usr/share/opencc"
#endif

namespace {

const int maxPhrases = 51;        // the wrapper reads one past its fifty
// The most decoder candidates looked at for one list. It is well above maxPhrases because some
// candidates are dropped as duplicates or traditional forms, and because typed tones may lift a
// late candidate to the front.
const int maxDecoderCandidates = 400;

// Zhuyin syllable, Pinyin syllable as the decoder spells it (ü as "v").
struct ZhuyinRow
{
    const char16_t *zhuyin;
    const char *pinyin;
};

// No row is longer than three symbols, and zhuyinToPinyin tries no longer piece, so a row of four
// would not be found. ㄇ and ㄋ alone are rows too and so count as whole syllables, unlike ㄅ, which
// is only an initial.
const ZhuyinRow zhuyinRows[] = {
    {u"ㄅㄚ", "ba"},
    {u"ㄅㄛ", "bo"},
    {u"ㄅㄞ", "bai"},
    {u"ㄅㄟ", "bei"},
    {u"ㄅㄠ", "bao"},
    {u"ㄅㄢ", "ban"},
    {u"ㄅㄣ", "ben"},
    {u"ㄅㄤ", "bang"},
    {u"ㄅㄥ", "beng"},
    {u"ㄅㄧ", "bi"},
    {u"ㄅㄧㄝ", "bie"},
    {u"ㄅㄧㄠ", "biao"},
    {u"ㄅㄧㄢ", "bian"},
    {u"ㄅㄧㄣ", "bin"},
    {u"ㄅㄧㄥ", "bing"},
    {u"ㄅㄨ", "bu"},
    {u"ㄆㄚ", "pa"},
    {u"ㄆㄛ", "po"},
    {u"ㄆㄞ", "pai"},
    {u"ㄆㄟ", "pei"},
    {u"ㄆㄠ", "pao"},
    {u"ㄆㄡ", "pou"},
    {u"ㄆㄢ", "pan"},
    {u"ㄆㄣ", "pen"},
    {u"ㄆㄤ", "pang"},
    {u"ㄆㄥ", "peng"},
    {u"ㄆㄧ", "pi"},
    {u"ㄆㄧㄝ", "pie"},
    {u"ㄆㄧㄠ", "piao"},
    {u"ㄆㄧㄢ", "pian"},
    {u"ㄆㄧㄣ", "pin"},
    {u"ㄆㄧㄥ", "ping"},
    {u"ㄆㄨ", "pu"},
    {u"ㄇ", "m"},
    {u"ㄇㄚ", "ma"},
    {u"ㄇㄛ", "mo"},
    {u"ㄇㄜ", "me"},
    {u"ㄇㄞ", "mai"},
    {u"ㄇㄟ", "mei"},
    {u"ㄇㄠ", "mao"},
    {u"ㄇㄡ", "mou"},
    {u"ㄇㄢ", "man"},
    {u"ㄇㄣ", "men"},
    {u"ㄇㄤ", "mang"},
    {u"ㄇㄥ", "meng"},
    {u"ㄇㄧ", "mi"},
    {u"ㄇㄧㄝ", "mie"},
    {u"ㄇㄧㄠ", "miao"},
    {u"ㄇㄧㄡ", "miu"},
    {u"ㄇㄧㄢ", "mian"},
    {u"ㄇㄧㄣ", "min"},
    {u"ㄇㄧㄥ", "ming"},
    {u"ㄇㄨ", "mu"},
    {u"ㄈㄚ", "fa"},
    {u"ㄈㄛ", "fo"},
    {u"ㄈㄟ", "fei"},
    {u"ㄈㄡ", "fou"},
    {u"ㄈㄢ", "fan"},
    {u"ㄈㄣ", "fen"},
    {u"ㄈㄤ", "fang"},
    {u"ㄈㄥ", "feng"},
    {u"ㄈㄧㄠ", "fiao"},
    {u"ㄈㄨ", "fu"},
    {u"ㄉㄚ", "da"},
    {u"ㄉㄜ", "de"},
    {u"ㄉㄞ", "dai"},
    {u"ㄉㄟ", "dei"},
    {u"ㄉㄠ", "dao"},
    {u"ㄉㄡ", "dou"},
    {u"ㄉㄢ", "dan"},
    {u"ㄉㄣ", "den"},
    {u"ㄉㄤ", "dang"},
    {u"ㄉㄥ", "deng"},
    {u"ㄉㄧ", "di"},
    {u"ㄉㄧㄚ", "dia"},
    {u"ㄉㄧㄝ", "die"},
    {u"ㄉㄧㄠ", "diao"},
    {u"ㄉㄧㄡ", "diu"},
    {u"ㄉㄧㄢ", "dian"},
    {u"ㄉㄧㄥ", "ding"},
    {u"ㄉㄨ", "du"},
    {u"ㄉㄨㄛ", "duo"},
    {u"ㄉㄨㄟ", "dui"},
    {u"ㄉㄨㄢ", "duan"},
    {u"ㄉㄨㄣ", "dun"},
    {u"ㄉㄨㄥ", "dong"},
    {u"ㄊㄚ", "ta"},
    {u"ㄊㄜ", "te"},
    {u"ㄊㄞ", "tai"},
    {u"ㄊㄟ", "tei"},
    {u"ㄊㄠ", "tao"},
    {u"ㄊㄡ", "tou"},
    {u"ㄊㄢ", "tan"},
    {u"ㄊㄤ", "tang"},
    {u"ㄊㄥ", "teng"},
    {u"ㄊㄧ", "ti"},
    {u"ㄊㄧㄝ", "tie"},
    {u"ㄊㄧㄠ", "tiao"},
    {u"ㄊㄧㄢ", "tian"},
    {u"ㄊㄧㄥ", "ting"},
    {u"ㄊㄨ", "tu"},
    {u"ㄊㄨㄛ", "tuo"},
    {u"ㄊㄨㄟ", "tui"},
    {u"ㄊㄨㄢ", "tuan"},
    {u"ㄊㄨㄣ", "tun"},
    {u"ㄊㄨㄥ", "tong"},
    {u"ㄋ", "n"},
    {u"ㄋㄚ", "na"},
    {u"ㄋㄜ", "ne"},
    {u"ㄋㄞ", "nai"},
    {u"ㄋㄟ", "nei"},
    {u"ㄋㄠ", "nao"},
    {u"ㄋㄡ", "nou"},
    {u"ㄋㄢ", "nan"},
    {u"ㄋㄣ", "nen"},
    {u"ㄋㄤ", "nang"},
    {u"ㄋㄥ", "neng"},
    {u"ㄋㄧ", "ni"},
    {u"ㄋㄧㄝ", "nie"},
    {u"ㄋㄧㄠ", "niao"},
    {u"ㄋㄧㄡ", "niu"},
    {u"ㄋㄧㄢ", "nian"},
    {u"ㄋㄧㄣ", "nin"},
    {u"ㄋㄧㄤ", "niang"},
    {u"ㄋㄧㄥ", "ning"},
    {u"ㄋㄨ", "nu"},
    {u"ㄋㄨㄛ", "nuo"},
    {u"ㄋㄨㄢ", "nuan"},
    {u"ㄋㄨㄥ", "nong"},
    {u"ㄋㄩ", "nv"},
    {u"ㄋㄩㄝ", "nue"},
    {u"ㄌㄚ", "la"},
    {u"ㄌㄛ", "lo"},
    {u"ㄌㄜ", "le"},
    {u"ㄌㄞ", "lai"},
    {u"ㄌㄟ", "lei"},
    {u"ㄌㄠ", "lao"},
    {u"ㄌㄡ", "lou"},
    {u"ㄌㄢ", "lan"},
    {u"ㄌㄤ", "lang"},
    {u"ㄌㄥ", "leng"},
    {u"ㄌㄧ", "li"},
    {u"ㄌㄧㄚ", "lia"},
    {u"ㄌㄧㄝ", "lie"},
    {u"ㄌㄧㄠ", "liao"},
    {u"ㄌㄧㄡ", "liu"},
    {u"ㄌㄧㄢ", "lian"},
    {u"ㄌㄧㄣ", "lin"},
    {u"ㄌㄧㄤ", "liang"},
    {u"ㄌㄧㄥ", "ling"},
    {u"ㄌㄨ", "lu"},
    {u"ㄌㄨㄛ", "luo"},
    {u"ㄌㄨㄢ", "luan"},
    {u"ㄌㄨㄣ", "lun"},
    {u"ㄌㄨㄥ", "long"},
    {u"ㄌㄩ", "lv"},
    {u"ㄌㄩㄝ", "lue"},
    {u"ㄍㄚ", "ga"},
    {u"ㄍㄜ", "ge"},
    {u"ㄍㄞ", "gai"},
    {u"ㄍㄟ", "gei"},
    {u"ㄍㄠ", "gao"},
    {u"ㄍㄡ", "gou"},
    {u"ㄍㄢ", "gan"},
    {u"ㄍㄣ", "gen"},
    {u"ㄍㄤ", "gang"},
    {u"ㄍㄥ", "geng"},
    {u"ㄍㄨ", "gu"},
    {u"ㄍㄨㄚ", "gua"},
    {u"ㄍㄨㄛ", "guo"},
    {u"ㄍㄨㄞ", "guai"},
    {u"ㄍㄨㄟ", "gui"},
    {u"ㄍㄨㄢ", "guan"},
    {u"ㄍㄨㄣ", "gun"},
    {u"ㄍㄨㄤ", "guang"},
    {u"ㄍㄨㄥ", "gong"},
    {u"ㄎㄚ", "ka"},
    {u"ㄎㄜ", "ke"},
    {u"ㄎㄞ", "kai"},
    {u"ㄎㄟ", "kei"},
    {u"ㄎㄠ", "kao"},
    {u"ㄎㄡ", "kou"},
    {u"ㄎㄢ", "kan"},
    {u"ㄎㄣ", "ken"},
    {u"ㄎㄤ", "kang"},
    {u"ㄎㄥ", "keng"},
    {u"ㄎㄨ", "ku"},
    {u"ㄎㄨㄚ", "kua"},
    {u"ㄎㄨㄛ", "kuo"},
    {u"ㄎㄨㄞ", "kuai"},
    {u"ㄎㄨㄟ", "kui"},
    {u"ㄎㄨㄢ", "kuan"},
    {u"ㄎㄨㄣ", "kun"},
    {u"ㄎㄨㄤ", "kuang"},
    {u"ㄎㄨㄥ", "kong"},
    {u"ㄏㄚ", "ha"},
    {u"ㄏㄜ", "he"},
    {u"ㄏㄞ", "hai"},
    {u"ㄏㄟ", "hei"},
    {u"ㄏㄠ", "hao"},
    {u"ㄏㄡ", "hou"},
    {u"ㄏㄢ", "han"},
    {u"ㄏㄣ", "hen"},
    {u"ㄏㄤ", "hang"},
    {u"ㄏㄥ", "heng"},
    {u"ㄏㄨ", "hu"},
    {u"ㄏㄨㄚ", "hua"},
    {u"ㄏㄨㄛ", "huo"},
    {u"ㄏㄨㄞ", "huai"},
    {u"ㄏㄨㄟ", "hui"},
    {u"ㄏㄨㄢ", "huan"},
    {u"ㄏㄨㄣ", "hun"},
    {u"ㄏㄨㄤ", "huang"},
    {u"ㄏㄨㄥ", "hong"},
    {u"ㄐㄧ", "ji"},
    {u"ㄐㄧㄚ", "jia"},
    {u"ㄐㄧㄝ", "jie"},
    {u"ㄐㄧㄠ", "jiao"},
    {u"ㄐㄧㄡ", "jiu"},
    {u"ㄐㄧㄢ", "jian"},
    {u"ㄐㄧㄣ", "jin"},
    {u"ㄐㄧㄤ", "jiang"},
    {u"ㄐㄧㄥ", "jing"},
    {u"ㄐㄩ", "ju"},
    {u"ㄐㄩㄝ", "jue"},
    {u"ㄐㄩㄢ", "juan"},
    {u"ㄐㄩㄣ", "jun"},
    {u"ㄐㄩㄥ", "jiong"},
    {u"ㄑㄧ", "qi"},
    {u"ㄑㄧㄚ", "qia"},
    {u"ㄑㄧㄝ", "qie"},
    {u"ㄑㄧㄠ", "qiao"},
    {u"ㄑㄧㄡ", "qiu"},
    {u"ㄑㄧㄢ", "qian"},
    {u"ㄑㄧㄣ", "qin"},
    {u"ㄑㄧㄤ", "qiang"},
    {u"ㄑㄧㄥ", "qing"},
    {u"ㄑㄩ", "qu"},
    {u"ㄑㄩㄝ", "que"},
    {u"ㄑㄩㄢ", "quan"},
    {u"ㄑㄩㄣ", "qun"},
    {u"ㄑㄩㄥ", "qiong"},
    {u"ㄒㄧ", "xi"},
    {u"ㄒㄧㄚ", "xia"},
    {u"ㄒㄧㄝ", "xie"},
    {u"ㄒㄧㄠ", "xiao"},
    {u"ㄒㄧㄡ", "xiu"},
    {u"ㄒㄧㄢ", "xian"},
    {u"ㄒㄧㄣ", "xin"},
    {u"ㄒㄧㄤ", "xiang"},
    {u"ㄒㄧㄥ", "xing"},
    {u"ㄒㄩ", "xu"},
    {u"ㄒㄩㄝ", "xue"},
    {u"ㄒㄩㄢ", "xuan"},
    {u"ㄒㄩㄣ", "xun"},
    {u"ㄒㄩㄥ", "xiong"},
    {u"ㄓ", "zhi"},
    {u"ㄓㄚ", "zha"},
    {u"ㄓㄜ", "zhe"},
    {u"ㄓㄞ", "zhai"},
    {u"ㄓㄟ", "zhei"},
    {u"ㄓㄠ", "zhao"},
    {u"ㄓㄡ", "zhou"},
    {u"ㄓㄢ", "zhan"},
    {u"ㄓㄣ", "zhen"},
    {u"ㄓㄤ", "zhang"},
    {u"ㄓㄥ", "zheng"},
    {u"ㄓㄨ", "zhu"},
    {u"ㄓㄨㄚ", "zhua"},
    {u"ㄓㄨㄛ", "zhuo"},
    {u"ㄓㄨㄞ", "zhuai"},
    {u"ㄓㄨㄟ", "zhui"},
    {u"ㄓㄨㄢ", "zhuan"},
    {u"ㄓㄨㄣ", "zhun"},
    {u"ㄓㄨㄤ", "zhuang"},
    {u"ㄓㄨㄥ", "zhong"},
    {u"ㄔ", "chi"},
    {u"ㄔㄚ", "cha"},
    {u"ㄔㄜ", "che"},
    {u"ㄔㄞ", "chai"},
    {u"ㄔㄠ", "chao"},
    {u"ㄔㄡ", "chou"},
    {u"ㄔㄢ", "chan"},
    {u"ㄔㄣ", "chen"},
    {u"ㄔㄤ", "chang"},
    {u"ㄔㄥ", "cheng"},
    {u"ㄔㄨ", "chu"},
    {u"ㄔㄨㄚ", "chua"},
    {u"ㄔㄨㄛ", "chuo"},
    {u"ㄔㄨㄞ", "chuai"},
    {u"ㄔㄨㄟ", "chui"},
    {u"ㄔㄨㄢ", "chuan"},
    {u"ㄔㄨㄣ", "chun"},
    {u"ㄔㄨㄤ", "chuang"},
    {u"ㄔㄨㄥ", "chong"},
    {u"ㄕ", "shi"},
    {u"ㄕㄚ", "sha"},
    {u"ㄕㄜ", "she"},
    {u"ㄕㄞ", "shai"},
    {u"ㄕㄟ", "shei"},
    {u"ㄕㄠ", "shao"},
    {u"ㄕㄡ", "shou"},
    {u"ㄕㄢ", "shan"},
    {u"ㄕㄣ", "shen"},
    {u"ㄕㄤ", "shang"},
    {u"ㄕㄥ", "sheng"},
    {u"ㄕㄨ", "shu"},
    {u"ㄕㄨㄚ", "shua"},
    {u"ㄕㄨㄛ", "shuo"},
    {u"ㄕㄨㄞ", "shuai"},
    {u"ㄕㄨㄟ", "shui"},
    {u"ㄕㄨㄢ", "shuan"},
    {u"ㄕㄨㄣ", "shun"},
    {u"ㄕㄨㄤ", "shuang"},
    {u"ㄖ", "ri"},
    {u"ㄖㄜ", "re"},
    {u"ㄖㄠ", "rao"},
    {u"ㄖㄡ", "rou"},
    {u"ㄖㄢ", "ran"},
    {u"ㄖㄣ", "ren"},
    {u"ㄖㄤ", "rang"},
    {u"ㄖㄥ", "reng"},
    {u"ㄖㄨ", "ru"},
    {u"ㄖㄨㄛ", "ruo"},
    {u"ㄖㄨㄟ", "rui"},
    {u"ㄖㄨㄢ", "ruan"},
    {u"ㄖㄨㄣ", "run"},
    {u"ㄖㄨㄥ", "rong"},
    {u"ㄗ", "zi"},
    {u"ㄗㄚ", "za"},
    {u"ㄗㄜ", "ze"},
    {u"ㄗㄞ", "zai"},
    {u"ㄗㄟ", "zei"},
    {u"ㄗㄠ", "zao"},
    {u"ㄗㄡ", "zou"},
    {u"ㄗㄢ", "zan"},
    {u"ㄗㄣ", "zen"},
    {u"ㄗㄤ", "zang"},
    {u"ㄗㄥ", "zeng"},
    {u"ㄗㄨ", "zu"},
    {u"ㄗㄨㄛ", "zuo"},
    {u"ㄗㄨㄟ", "zui"},
    {u"ㄗㄨㄢ", "zuan"},
    {u"ㄗㄨㄣ", "zun"},
    {u"ㄗㄨㄥ", "zong"},
    {u"ㄘ", "ci"},
    {u"ㄘㄚ", "ca"},
    {u"ㄘㄜ", "ce"},
    {u"ㄘㄞ", "cai"},
    {u"ㄘㄠ", "cao"},
    {u"ㄘㄡ", "cou"},
    {u"ㄘㄢ", "can"},
    {u"ㄘㄣ", "cen"},
    {u"ㄘㄤ", "cang"},
    {u"ㄘㄥ", "ceng"},
    {u"ㄘㄨ", "cu"},
    {u"ㄘㄨㄛ", "cuo"},
    {u"ㄘㄨㄟ", "cui"},
    {u"ㄘㄨㄢ", "cuan"},
    {u"ㄘㄨㄣ", "cun"},
    {u"ㄘㄨㄥ", "cong"},
    {u"ㄙ", "si"},
    {u"ㄙㄚ", "sa"},
    {u"ㄙㄜ", "se"},
    {u"ㄙㄞ", "sai"},
    {u"ㄙㄠ", "sao"},
    {u"ㄙㄡ", "sou"},
    {u"ㄙㄢ", "san"},
    {u"ㄙㄣ", "sen"},
    {u"ㄙㄤ", "sang"},
    {u"ㄙㄥ", "seng"},
    {u"ㄙㄨ", "su"},
    {u"ㄙㄨㄛ", "suo"},
    {u"ㄙㄨㄟ", "sui"},
    {u"ㄙㄨㄢ", "suan"},
    {u"ㄙㄨㄣ", "sun"},
    {u"ㄙㄨㄥ", "song"},
    {u"ㄚ", "a"},
    {u"ㄛ", "o"},
    {u"ㄜ", "e"},
    {u"ㄞ", "ai"},
    {u"ㄟ", "ei"},
    {u"ㄠ", "ao"},
    {u"ㄡ", "ou"},
    {u"ㄢ", "an"},
    {u"ㄣ", "en"},
    {u"ㄤ", "ang"},
    {u"ㄥ", "eng"},
    {u"ㄦ", "er"},
    {u"ㄧ", "yi"},
    {u"ㄧㄚ", "ya"},
    {u"ㄧㄛ", "yo"},
    {u"ㄧㄝ", "ye"},
    {u"ㄧㄠ", "yao"},
    {u"ㄧㄡ", "you"},
    {u"ㄧㄢ", "yan"},
    {u"ㄧㄣ", "yin"},
    {u"ㄧㄤ", "yang"},
    {u"ㄧㄥ", "ying"},
    {u"ㄨ", "wu"},
    {u"ㄨㄚ", "wa"},
    {u"ㄨㄛ", "wo"},
    {u"ㄨㄞ", "wai"},
    {u"ㄨㄟ", "wei"},
    {u"ㄨㄢ", "wan"},
    {u"ㄨㄣ", "wen"},
    {u"ㄨㄤ", "wang"},
    {u"ㄨㄥ", "weng"},
    {u"ㄩ", "yu"},
    {u"ㄩㄝ", "yue"},
    {u"ㄩㄢ", "yuan"},
    {u"ㄩㄣ", "yun"},
    {u"ㄩㄥ", "yong"},
};

// Looks up a Zhuyin syllable's Pinyin. The hash is filled from the rows on first use and then
// kept; a missing key yields an empty string, which callers take as "no such syllable".
const QHash<QString, QString> &zhuyinHash()
{
    static const QHash<QString, QString> hash = [] {
        QHash<QString, QString> h;
        for (const ZhuyinRow &row : zhuyinRows)
            h.insert(QString::fromUtf16(row.zhuyin), QLatin1String(row.pinyin));
        return h;
    }();
    return hash;
}

// The initials, which begin a syllable not yet complete.
QString zhuyinInitial(quint16 c)
{
    // Indexed by code point from 0x3105, so the order must stay that of the Unicode block. ㄓ is
    // 0x3113, index 14, hence "zh".
    static const char *const initials[] = {
        "b", "p", "m", "f", "d", "t", "n", "l", "g", "k", "h",
        "j", "q", "x", "zh", "ch", "sh", "r", "z", "c", "s"};
    if (c >= 0x3105 && c <= 0x3119)
        return QLatin1String(initials[c - 0x3105]);
    return QString();
}

// Tones travel in the same symbol string as the letters, as the values 27 to 31. zhuyinToPinyin
// takes 26 off, which makes them tones 1 to 5; 0 is left to mean that no tone was typed.
bool isTone(quint16 s)
{
    return s >= 27 && s <= 31;
}

// The 37 letters from ㄅ to ㄩ, the same range that the Bopomofo keys produce in processKey.
bool isZhuyin(quint16 s)
{
    return s >= 0x3105 && s <= 0x3129;
}

// Copies decoder text up to its terminating zero, or max units if there is none.
QString fromUnits(const ime_pinyin::char16 *units, int max)
{
    QString s;
    for (int i = 0; i < max && units[i]; ++i)
        s.append(QChar(units[i]));
    return s;
}

// How well the shown phrase fits the typed tones, on its own characters'
// readings: 2 when each character that stands for a syllable typed with a
// tone is read so in the main (at least mainShare of its use), 1 when each
// is read so at all, 0 when one is not.
const int mainShare = 30;

// Character k is held against syllable k, and the shortest of the three lists ends the comparison.
// Shares of 80 and 10 give 1, since the second is below mainShare; a single share of 0 gives 0
// whatever the others are.
int toneFit(const QString &shown, const QStringList &syllables, const QVector<int> &tones)
{
    int fit = 2;
    for (int k = 0; k < tones.size() && k < syllables.size() && k < shown.size(); ++k) {
        // A syllable typed without a tone accepts any reading.
        if (tones.at(k) == 0)
            continue;
        const int share = xt9ReadingShare(shown.at(k).unicode(), syllables.at(k).toLatin1(), tones.at(k));
        if (share == 0)
            return 0;
        if (share < mainShare)
            fit = 1;
    }
    return fit;
}

// Whether the device is set to traditional Chinese, whose stroke input
// prefers the traditional forms.
bool traditionalScript()
{
    // Read anew at each call, so a change of language shows in the next list built. Without
    // settings the answer is simplified.
    QSettings *settings = Vela::settings();
    return settings && settings->value(QStringLiteral("setting/language")).toString() == QLatin1String("zh_TW");
}

// Whether the text holds a character written so only in traditional script.
bool hasTraditionalOnly(const QString &text)
{
    for (QChar c : text) {
        if (xt9StrokeScriptOf(c.unicode()) == XT9StrokeTraditional)
            return true;
    }
    return false;
}

// The letter keyboard's keys in their order.
const char qwerty[] = "qwertyuiopasdfghjklzxcvbnm";

// The decoder's functions take no handle, so its state belongs to the process and not to a kit.
// These two record whether it is open and with which system dictionary, so that a kit using
// another dictionary knows to reopen it.
bool g_decoderOpen = false;
QString g_decoderDictionary;

} // namespace

XT9::Kit::~Kit() = default;

// Only stores the paths, with defaults for empty ones. The dictionary and the converter are opened
// on first need by decoderReady and converterReady, and an empty user dictionary path is filled in
// there too.
XT9ChineseKit::XT9ChineseKit(const QString &systemDictionary, const QString &userDictionary,
                             const QString &traditionalConfig)
    : m_systemDictionary(systemDictionary.isEmpty() ? QStringLiteral(VELA_PINYIN_DICTIONARY) : systemDictionary)
    , m_userDictionary(userDictionary)
    , m_traditionalConfig(traditionalConfig.isEmpty()
                              ? QStringLiteral(VELA_OPENCC_DATA "/s2tw.json")
                              : traditionalConfig)
{
}

// Closes only the converter, which this kit owns. The decoder stays open, as other kits may be
// using it.
XT9ChineseKit::~XT9ChineseKit()
{
    if (m_converter)
        opencc_close(static_cast<opencc_t>(m_converter));
}

// Gives the rows in the order of the table, which the hash would not keep.
QVector<QPair<QString, QString>> XT9ChineseKit::zhuyinTable()
{
    QVector<QPair<QString, QString>> rows;
    for (const ZhuyinRow &row : zhuyinRows)
        rows.append(qMakePair(QString::fromUtf16(row.zhuyin), QString::fromLatin1(row.pinyin)));
    return rows;
}

QString XT9ChineseKit::zhuyinSyllable(const QString &zhuyin)
{
    return zhuyinHash().value(zhuyin);
}

// Splits the symbols into syllables and joins their Pinyin with apostrophes, with one entry in
// tones for each syllable. ㄅㄚㄇㄚ followed by symbol 30 gives "ba'ma" and the tones 0, 4. The
// outputs may be null and are written only on success. No symbols at all succeed with an empty
// spelling that is not complete.
bool XT9ChineseKit::zhuyinToPinyin(const QVector<quint16> &symbols, QString *pinyin, bool *complete,
                                   QVector<int> *tones)
{
    QStringList syllables;
    QVector<int> toneOf;
    bool lastComplete = false;
    QString group;
    // Cuts the collected letters into syllables from the left, longest match first. For ㄅㄚㄇㄚ the
    // piece ㄅㄚㄇ is no row, so ㄅㄚ is taken, and then ㄇㄚ.
    auto flush = [&](bool atTone) -> bool {
        int p = 0;
        while (p < group.size()) {
            int k = qMin(3, group.size() - p);
            for (; k > 0; --k) {
                const QString s = zhuyinHash().value(group.mid(p, k));
                if (!s.isEmpty()) {
                    syllables.append(s);
                    toneOf.append(0);
                    lastComplete = true;
                    break;
                }
            }
            // No row begins here, so the letter can only be a bare initial: ㄅㄇㄚ becomes "b'ma". A
            // letter such as ㄓ never gets this far, being a row of its own.
            if (k == 0) {
                const QString initial = zhuyinInitial(group.at(p).unicode());
                if (initial.isEmpty() || atTone)
                    return false;   // a tone closes only a whole syllable
                syllables.append(initial);
                toneOf.append(0);
                lastComplete = false;
                k = 1;
            }
            p += k;
        }
        group.clear();
        return true;
    };
    for (int i = 0; i < symbols.size(); ++i) {
        const quint16 s = symbols.at(i);
        if (isTone(s)) {
            // This refuses a leading tone as well as two tones in a row, because flush leaves the
            // group empty after each tone. It also ensures that toneOf has an entry for the tone
            // set below.
            if (group.isEmpty())
                return false;   // a tone follows a letter
            if (!flush(true))
                return false;
            // The tone belongs to the syllable just before it; earlier syllables of the same group
            // keep 0.
            toneOf.last() = s - 26;
        } else if (isZhuyin(s)) {
            group.append(QChar(s));
        } else {
            return false;
        }
    }
    // Letters after the last tone are still being typed, so here a bare initial is allowed.
    if (!flush(false))
        return false;
    if (pinyin)
        *pinyin = syllables.join(QLatin1Char('\''));
    if (complete)
        *complete = lastComplete;
    if (tones)
        *tones = toneOf;
    return true;
}

// Opens the shared decoder with this kit's dictionary, or keeps it if that one is already open.
// Must have succeeded before any search, since decodes and buildPinyin call the decoder without
// checking.
bool XT9ChineseKit::decoderReady()
{
    if (g_decoderOpen && g_decoderDictionary == m_systemDictionary)
        return true;
    // Checked before the open decoder is closed, so a missing file does not take a working decoder
    // away from another kit.
    if (!QFileInfo(m_systemDictionary).isFile()) {
        qWarning() << "Chinese input: no Pinyin dictionary at" << m_systemDictionary;
        return false;
    }
    if (g_decoderOpen)
        ime_pinyin::im_close_decoder();
    // Cleared before the attempt: if opening fails, the next call starts over rather than
    // believing that the old dictionary is still there.
    g_decoderOpen = false;
    QString user = m_userDictionary;
    if (user.isEmpty()) {
        const QString folder = Vela::dataPath() + QStringLiteral("/.pinyin");
        // The folder is made only inside an existing data path; the data path itself is not
        // created here.
        if (QDir(Vela::dataPath()).exists())
            QDir().mkpath(folder);
        user = folder + QStringLiteral("/user_dict.dat");
    }
    if (!ime_pinyin::im_open_decoder(QFile::encodeName(m_systemDictionary).constData(),
                                     QFile::encodeName(user).constData())) {
        qWarning() << "Chinese input: the Pinyin decoder did not open" << m_systemDictionary;
        return false;
    }
    g_decoderOpen = true;
    g_decoderDictionary = m_systemDictionary;
    return true;
}

// Opens the OpenCC converter once. A failure is remembered in m_converterTried, so later calls
// answer false without touching the disk or repeating the warning for the rest of the kit's life.
bool XT9ChineseKit::converterReady()
{
    if (m_converter)
        return true;
    if (m_converterTried)
        return false;
    m_converterTried = true;
    if (!QFileInfo(m_traditionalConfig).isFile()) {
        qWarning() << "Chinese input: no traditional-character conversion at" << m_traditionalConfig;
        return false;
    }
    opencc_t od = opencc_open(QFile::encodeName(m_traditionalConfig).constData());
    // opencc_open reports failure as -1 and not as null. That value must not reach m_converter,
    // where any non-null pointer counts as an open converter and is closed by the destructor.
    if (od == reinterpret_cast<opencc_t>(-1)) {
        qWarning() << "Chinese input: the traditional-character conversion did not open:" << opencc_error();
        return false;
    }
    m_converter = od;
    return true;
}

// Falls back to the text as given when there is no converter or the conversion fails, so a phrase
// is never lost here.
QString XT9ChineseKit::toTraditional(const QString &text)
{
    if (!converterReady())
        return text;
    const QByteArray in = text.toUtf8();
    char *out = opencc_convert_utf8(static_cast<opencc_t>(m_converter), in.constData(), size_t(in.size()));
    if (!out)
        return text;
    const QString result = QString::fromUtf8(out);
    // The buffer was allocated by OpenCC and must go back through its own function, after the text
    // has been copied into result.
    opencc_convert_utf8_free(out);
    return result;
}

// Starts afresh on the given area, which the caller owns and must keep alive while the kit uses
// it. The area is zeroed and the mode goes back to 0, so setInputMode has to come after this call.
// A null area is accepted and reads as no symbols. If the decoder is not ready, nothing is
// changed.
int XT9ChineseKit::startContext(XT9::SymbolArea *area, int)
{
    if (!decoderReady())
        return XT9::StatusNoDatabase;
    m_area = area;
    if (m_area)
        std::memset(m_area, 0, sizeof *m_area);
    m_mode = 0;
    m_flag = false;
    m_stale = true;
    m_active = 0;
    m_spellings.clear();
    m_phrases.clear();
    return 0;
}

int XT9ChineseKit::enableFeature(int)
{
    return 0;
}

// Both languages need the decoder, and 224 needs the converter as well. Readiness is tested before
// the loaded flag, so a repeated call reports a missing database first and StatusAlreadyLoaded
// only when everything is in place.
int XT9ChineseKit::loadLanguage(int language)
{
    if (language != 224 && language != 225)
        return XT9::StatusInvalidLanguage;
    if (!decoderReady())
        return XT9::StatusNoDatabase;
    bool &loaded = language == 224 ? m_loaded224 : m_loaded225;
    if (language == 224 && !converterReady())
        return XT9::StatusNoDatabase;
    if (loaded)
        return XT9::StatusAlreadyLoaded;
    loaded = true;
    return 0;
}

// Symbols already in the area are kept; only the lists become stale and must be rebuilt under the
// new mode.
int XT9ChineseKit::setInputMode(int mode)
{
    if (mode < 0 || mode > 4)
        return XT9::StatusError;
    m_mode = mode;
    m_stale = true;
    return 0;
}

// The first of two steps: it records the database in the slot, while keys are read by it only
// after selectKeyboard.
int XT9ChineseKit::loadKeyboard(XT9::KeyboardSlot *slot, int database)
{
    if (!slot)
        return XT9::StatusError;
    if (database != XT9::StrokeKeypad && database != XT9::LetterKeyboard && database != XT9::BopomofoKeyboard)
        return XT9::StatusUnknownDatabase;
    slot->loaded = quint16(database);
    return 0;
}

// Accepts only the database last loaded into this slot. The page id is its high byte with the low
// byte cleared, so 0x1234 would give 0x1200.
int XT9ChineseKit::selectKeyboard(XT9::KeyboardSlot *slot, int database)
{
    if (!slot || slot->loaded != database)
        return XT9::StatusUnknownDatabase;
    slot->database = quint16(database);
    slot->pageId = quint16(database & 0xFF00);
    return 0;
}

int XT9ChineseKit::setSlotOption(XT9::KeyboardSlot *slot, int flag, int, XT9::SymbolArea *)
{
    if (!slot)
        return XT9::StatusError;
    slot->option = quint8(flag);
    return 0;
}

int XT9ChineseKit::pageId(XT9::KeyboardSlot *slot, quint16 *pageId, int)
{
    if (!slot || !pageId)
        return XT9::StatusError;
    *pageId = slot->pageId;
    return 0;
}

// Translates a key index into a symbol by the slot's selected keyboard and passes it to addSymbol,
// whose status it returns. out is written only if the symbol was accepted. A slot with no known
// keyboard selected yields StatusNoKey.
int XT9ChineseKit::processKey(XT9::KeyboardSlot *slot, XT9::SymbolArea *area, int keyIndex, int, quint16 *out)
{
    if (!slot)
        return XT9::StatusError;
    quint16 symbol = 0;
    switch (slot->database) {
    case XT9::StrokeKeypad:
        // Keys 0 to 5 become the characters '1' to '6', the alphabet that takes accepts for
        // strokes.
        if (keyIndex >= 0 && keyIndex <= 5)
            symbol = quint16('1' + keyIndex);
        break;
    case XT9::LetterKeyboard:
        if (keyIndex >= 0 && keyIndex < 26)
            symbol = quint16(qwerty[keyIndex]);
        break;
    case XT9::BopomofoKeyboard: {
        // Position i holds the key index of the letter 0x3105 + i. Key 6 stands first and gives ㄅ;
        // key 1 stands fourth and gives ㄈ. The list must keep its 37 entries in code point order.
        static const quint16 bopomofo[] = {
            6, 16, 26, 1, 7, 17, 27, 8, 18, 28, 9, 19, 29, 2, 10, 20, 30, 11, 21,
            31, 3, 13, 23, 33, 4, 14, 24, 34, 5, 15, 25, 35, 36, 12, 22, 32, 128};
        for (int i = 0; i < int(sizeof bopomofo / sizeof bopomofo[0]); ++i) {
            if (bopomofo[i] == keyIndex)
                symbol = quint16(0x3105 + i);
        }
        break;
    }
    default:
        break;
    }
    // Zero is no valid symbol, so it marks a key that the keyboard does not have.
    if (symbol == 0)
        return XT9::StatusNoKey;
    const int status = addSymbol(area, symbol, 0, 255);
    if (status == 0 && out)
        *out = symbol;
    return status;
}

// A copy of the symbols in the current area, empty without one. The callers that change an area
// set m_area first, so that this reads the area they were given.
QVector<quint16> XT9ChineseKit::entered() const
{
    QVector<quint16> s;
    if (m_area) {
        for (int i = 0; i < m_area->count && i < XT9::MaxSymbols; ++i)
            s.append(m_area->symbols[i]);
    }
    return s;
}

// Whether the decoder can use the spelling to its last character, separators included: "ni'hao"
// must come back as 6. This replaces the decoder's current search, which is why buildPinyin always
// runs its own.
bool XT9ChineseKit::decodes(const QString &pinyin)
{
    const QByteArray spelling = pinyin.toLatin1();
    ime_pinyin::im_reset_search();
    ime_pinyin::im_search(spelling.constData(), size_t(spelling.size()));
    size_t decoded = 0;
    ime_pinyin::im_get_sps_str(&decoded);
    return int(decoded) == spelling.size();
}

// Whether the kit's input mode makes a spelling of these symbols.
bool XT9ChineseKit::takes(const QVector<quint16> &symbols)
{
    switch (m_mode) {
    case VelaInput::KitPinyin: {
        QString pinyin;
        for (quint16 s : symbols) {
            if (s < 'a' || s > 'z')
                return false;
            pinyin.append(QChar(s));
        }
        // The order matters: decodes may run only on an open decoder.
        return decoderReady() && decodes(pinyin);
    }
    case VelaInput::KitZhuyin: {
        QString pinyin;
        bool complete = false;
        return zhuyinToPinyin(symbols, &pinyin, &complete) && decoderReady() && decodes(pinyin);
    }
    case VelaInput::KitStrokes: {
        QByteArray pattern;
        for (quint16 s : symbols) {
            if (s < '1' || s > '6')
                return false;
            pattern.append(char(s));
        }
        // One match is enough to know that the strokes lead somewhere, so the count stops at 1.
        return xt9StrokeMatchCount(pattern.constData(), 1) > 0;
    }
    default:
        return false;
    }
}

// Adds the symbol only if the whole sequence with it is still a spelling in the current mode. The
// test runs on a copy, so a refused symbol leaves the area and the lists untouched.
int XT9ChineseKit::addSymbol(XT9::SymbolArea *area, quint16 symbol, int, int)
{
    if (!area)
        return XT9::StatusError;
    m_area = area;
    if (area->count >= XT9::MaxSymbols)
        return XT9::StatusFull;
    // Only lower-case letters pass takes, so capitals are folded first, 'A' to 'a'.
    if (m_mode == VelaInput::KitPinyin && symbol >= 'A' && symbol <= 'Z')
        symbol = quint16(symbol + ('a' - 'A'));
    QVector<quint16> next = entered();
    next.append(symbol);
    if (!takes(next))
        return XT9::StatusNoMatch;   // the selection list stays as it was
    area->symbols[area->count] = symbol;
    area->flags[area->count] = 0;
    ++area->count;
    m_stale = true;
    return 0;
}

// Sets the tone of the last syllable, in Zhuyin mode only. zhuyinToPinyin, reached through takes,
// refuses it after a bare initial. With the area full, a tone can still replace a tone, as the
// length does not grow.
int XT9ChineseKit::addTone(XT9::SymbolArea *area, XT9::Spelling *, quint16 tone)
{
    if (!area || m_mode != VelaInput::KitZhuyin || !isTone(tone) || area->count == 0)
        return XT9::StatusError;
    m_area = area;
    QVector<quint16> next = entered();
    if (isTone(next.last()))
        next.last() = tone;           // a second tone takes the first one's place
    else if (area->count >= XT9::MaxSymbols)
        return XT9::StatusFull;
    else
        next.append(tone);
    if (!takes(next))
        return XT9::StatusNoMatch;
    // Right for both cases: after ㄅㄚ the count goes from 2 to 3, and for a replaced tone it stays
    // at 3. The tone is the last symbol either way.
    area->count = quint16(next.size());
    area->symbols[area->count - 1] = tone;
    m_stale = true;
    return 0;
}

// Takes back one symbol, a tone counting as one, so ㄅㄚ with a tone first loses the tone. The freed
// place is zeroed again.
int XT9ChineseKit::removeLastSymbol(XT9::SymbolArea *area)
{
    if (!area || area->count == 0)
        return XT9::StatusError;
    m_area = area;
    --area->count;
    area->symbols[area->count] = 0;
    area->flags[area->count] = 0;
    m_stale = true;
    return 0;
}

int XT9ChineseKit::clearSymbols(XT9::SymbolArea *area)
{
    if (!area)
        return XT9::StatusError;
    m_area = area;
    std::memset(area, 0, sizeof *area);
    m_stale = true;
    return 0;
}

// Writes a counted string: unit 0 is the length, unit 1 is zero, and the symbols follow from unit
// 2, so three symbols fill units 2 to 4. The length is cut to the room left after those two, and
// no terminator is added.
int XT9ChineseKit::symbols(XT9::SymbolArea *area, quint16 *symbolString, int, int)
{
    if (!area || !symbolString)
        return XT9::StatusError;
    const int n = qMin<int>(area->count, XT9::SymbolStringUnits - 2);
    symbolString[0] = quint16(n);
    symbolString[1] = 0;
    for (int i = 0; i < n; ++i)
        symbolString[i + 2] = area->symbols[i];
    return 0;
}

// Keeps the first of equal phrases, and so the decoder's order. Different simplified phrases can
// turn into the same traditional one, which would otherwise be listed twice.
void XT9ChineseKit::addPhrase(const QString &text)
{
    if (!text.isEmpty() && m_phrases.size() < maxPhrases && !m_phrases.contains(text))
        m_phrases.append(text);
}

// Appends one spelling record and fills m_phrases from a fresh decoder search. The caller has
// cleared both lists and made sure of the decoder. tones is empty for typed Pinyin; for Zhuyin it
// has one entry for each syllable of the spelling.
void XT9ChineseKit::buildPinyin(const QString &pinyin, bool traditional, const QVector<int> &tones)
{
    const QByteArray spelling = pinyin.toLatin1();
    ime_pinyin::im_reset_search();
    const size_t count = ime_pinyin::im_search(spelling.constData(), size_t(spelling.size()));

    // The decoder's spelling, its syllables apart.
    size_t decoded = 0;
    const char *letters = ime_pinyin::im_get_sps_str(&decoded);
    const ime_pinyin::uint16 *starts = nullptr;
    const size_t syllables = ime_pinyin::im_get_spl_start_pos(starts);
    QString segmented;
    for (size_t i = 0; i < syllables && starts; ++i) {
        if (i > 0)
            segmented.append(QLatin1Char('\''));
        for (size_t k = starts[i + 1]; k < starts[i + 2] && k < decoded; ++k) {
            if (letters[k] != '\'')
                segmented.append(QLatin1Char(letters[k]));
        }
    }
    XT9::Spelling record;
    std::memset(&record, 0, sizeof record);
    const int n = qMin(segmented.size(), int(XT9::SpellingUnits));
    for (int i = 0; i < n; ++i)
        record.units[i] = segmented.at(i).unicode();
    record.length = quint8(n);
    m_spellings.append(record);

    // With typed tones the decoder's candidates (which know no tones) are
    // all read, and those whose characters carry the typed tones go first.
    const QStringList typed = pinyin.split(QLatin1Char('\''));
    const bool toned = std::any_of(tones.begin(), tones.end(), [](int t) { return t != 0; });
    // Without tones the decoder's order stands and the loop can stop at 51 phrases. With tones it
    // reads on, since a phrase that fits may come late.
    const int wanted = toned ? maxDecoderCandidates : maxPhrases;
    QVector<QString> byFit[3];
    const bool simplifiedOnly = !traditionalScript();
    ime_pinyin::char16 buffer[64];
    for (size_t i = 0; i < count && int(i) < maxDecoderCandidates && m_phrases.size() < wanted; ++i) {
        // Room for 63 units and a zero after them, so that fromUnits always finds an end.
        std::memset(buffer, 0, sizeof buffer);
        if (!ime_pinyin::im_get_candidate(i, buffer, 63))
            continue;
        const QString phrase = fromUnits(buffer, 63);
        // Applies to typed Pinyin on a device not set to zh_TW. Zhuyin results are converted
        // anyway.
        if (!traditional && simplifiedOnly && hasTraditionalOnly(phrase))
            continue;   // a traditional form the decoder also knows
        const QString shown = traditional ? toTraditional(phrase) : phrase;
        // While tones are sorted, m_phrases serves only as the record of phrases already seen; the
        // list itself is put together from byFit at the end. A phrase seen before falls through to
        // addPhrase, which refuses it.
        if (toned && !m_phrases.contains(shown)) {
            byFit[toneFit(shown, typed, tones)].append(shown);
            m_phrases.append(shown);
            continue;
        }
        addPhrase(shown);
    }
    if (toned && typed.size() == 1) {
        // One syllable: the characters read in the typed tone by how much
        // each is used in that reading, whatever share of its use that is
        // (一 is read yi4 before 億 in a great many words).
        QVector<QString> read = byFit[2] + byFit[1];
        const QByteArray syllable = typed.first().toLatin1();
        const int tone = tones.first();
        QVector<quint32> use;
        for (const QString &c : qAsConst(read))
            use.append(c.size() == 1 ? xt9ReadingUse(c.at(0).unicode(), syllable, tone) : 0);
        QVector<int> order(read.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorts positions rather than texts, and stably, so equal use keeps the earlier order:
        // uses of 5, 90 and 5 give the order 1, 0, 2. Anything that is not a single unit counts as
        // 0 and goes last.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return use.at(a) > use.at(b); });
        byFit[2].clear();
        byFit[1].clear();
        for (int k : qAsConst(order))
            byFit[2].append(read.at(k));
    }
    // Phrases that do not fit the tones are kept, but behind the others, so a tone reorders the
    // list without emptying it. Only now is the list cut to 51.
    if (toned) {
        m_phrases = byFit[2] + byFit[1] + byFit[0];
        m_phrases.resize(qMin(int(m_phrases.size()), maxPhrases));
    }
}

// The strokes are at once the spelling and the search pattern. Each phrase is a single character,
// and the device's script decides which forms are preferred.
void XT9ChineseKit::buildStrokes(const QVector<quint16> &symbols)
{
    QByteArray pattern;
    XT9::Spelling record;
    std::memset(&record, 0, sizeof record);
    for (quint16 s : symbols) {
        pattern.append(char(s));
        record.units[record.length++] = s;
    }
    m_spellings.append(record);
    quint16 found[maxPhrases];
    const int n = xt9StrokeLookup(pattern.constData(), found, maxPhrases, traditionalScript());
    for (int i = 0; i < n; ++i)
        m_phrases.append(QString(QChar(found[i])));
}

// Rebuilds spelling and phrases from the entered symbols and ends the stale state that blocks the
// read calls. With no symbols it succeeds with empty lists. On an error the lists are left empty,
// and neither count nor the stale mark is touched.
int XT9ChineseKit::buildSelectionList(quint16 *count)
{
    m_spellings.clear();
    m_phrases.clear();
    m_active = 0;
    m_kind = 3;
    const QVector<quint16> symbols = entered();
    if (!symbols.isEmpty()) {
        if (m_mode == VelaInput::KitPinyin) {
            QString pinyin;
            for (quint16 s : symbols)
                pinyin.append(QChar(s));
            if (!decoderReady())
                return XT9::StatusNoDatabase;
            buildPinyin(pinyin, false);
        } else if (m_mode == VelaInput::KitZhuyin) {
            QString pinyin;
            bool complete = false;
            QVector<int> tones;
            if (!zhuyinToPinyin(symbols, &pinyin, &complete, &tones))
                return XT9::StatusNoMatch;
            if (!decoderReady())
                return XT9::StatusNoDatabase;
            buildPinyin(pinyin, true, tones);
            // Kind 2 is a syllable closed by a tone, 1 a whole syllable without one, 3 an
            // unfinished one: ㄅㄚ with a tone gives 2, ㄅㄚ gives 1 and ㄅ gives 3. Pinyin and strokes
            // keep the 3 set above.
            m_kind = isTone(symbols.last()) ? 2 : complete ? 1 : 3;
        } else if (m_mode == VelaInput::KitStrokes) {
            buildStrokes(symbols);
        }
    }
    m_stale = false;
    if (count)
        *count = quint16(m_phrases.size());
    return 0;
}

// Moves only the active index back; the lists stay valid.
int XT9ChineseKit::resetSelection(int, int)
{
    m_active = 0;
    return 0;
}

// Staleness is tested before the index, so a caller learns that it must rebuild rather than that
// the entry is gone. A build makes one spelling at most, so 0 is the only index that can be found.
int XT9ChineseKit::readSpelling(int index, XT9::Spelling *spelling)
{
    if (m_stale)
        return XT9::StatusRebuild;
    if (index < 0 || index >= m_spellings.size() || !spelling)
        return XT9::StatusNotFound;
    *spelling = m_spellings.at(index);
    return 0;
}

// Returns 0 for a stale list or a bad index, which differs from the real kinds 1 to 3.
int XT9ChineseKit::spellingKind(int index)
{
    if (m_stale || index < 0 || index >= m_spellings.size())
        return 0;
    return m_kind;
}

int XT9ChineseKit::activeSpelling(quint8 *index)
{
    if (index)
        *index = quint8(m_active);
    return 0;
}

// Only records the choice for activeSpelling; the phrases are not rebuilt.
int XT9ChineseKit::selectSpelling(int index)
{
    if (m_stale)
        return XT9::StatusRebuild;
    if (index < 0 || index >= m_spellings.size())
        return XT9::StatusNotFound;
    m_active = index;
    return 0;
}

// Copies a phrase with a terminating zero. The text is cut to PhraseUnits - 1, so a buffer of
// PhraseUnits units is always enough.
int XT9ChineseKit::readPhrase(int index, quint16 *phrase)
{
    if (m_stale)
        return XT9::StatusRebuild;
    if (index < 0 || index >= m_phrases.size() || !phrase)
        return XT9::StatusNotFound;
    const QString &text = m_phrases.at(index);
    const int n = qMin(text.size(), XT9::PhraseUnits - 1);
    for (int i = 0; i < n; ++i)
        phrase[i] = text.at(i).unicode();
    phrase[n] = 0;
    return 0;
}
