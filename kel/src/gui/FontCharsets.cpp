// The characters a glyph atlas renders for each language, in rendering order.
#include "gui/Font.h"

#include <algorithm>

namespace kel {
namespace GUI {

namespace {

// Builds the ordered character lists from which Glyphs makes its atlas. CharacterSetsFor starts
// with Latin letters and symbols for the font's own face, then adds either a Japanese or Korean
// set for a second face or more letters for the first. The helpers append to the list they are
// given, and the position in that list decides the glyph index, so reordering calls changes which
// glyph comes first.
void AddRange(std::vector<char16_t>& set, char16_t first, char16_t last)
{
    // Both ends are included. The counter is wider than char16_t so that a range ending at 0xFFFF
    // would still stop.
    for (uint32_t c = first; c <= last; ++c)
        set.push_back(static_cast<char16_t>(c));
}

void AddLatin(std::vector<char16_t>& set)
{
    // Must stay first: 'A' becomes glyph 0, the one shown for codes that have no glyph.
    AddRange(set, u'A', u'Z');
    AddRange(set, u'a', u'z');
}

void AddSymbols(std::vector<char16_t>& set)
{
    AddRange(set, 0x00A1, 0x00A9);
    for (char16_t c : {0x00AB, 0x00AD, 0x00AE, 0x00B0, 0x00B4, 0x00B5, 0x00B7, 0x00B8, 0x00BA, 0x00BB, 0x00BF, 0x2013,
                       0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2022, 0x2026, 0x2039, 0x203A, 0x20AC,
                       0x2116, 0x2122})
        set.push_back(c);
    // These three runs step around the letters AddLatin has added; with the space they complete
    // printable ASCII without duplicates. The digits come from the first run.
    AddRange(set, 0x0021, 0x0040);
    AddRange(set, 0x005B, 0x0060);
    AddRange(set, 0x007B, 0x007E);
    set.push_back(0x0020);
}

void AddCyrillic(std::vector<char16_t>& set) { AddRange(set, 0x0410, 0x044F); }

void AddLatinExtended(std::vector<char16_t>& set)
{
    AddRange(set, 0x00C0, 0x00FF);
    const char16_t ranges[][2] = {{0x0100, 0x0107}, {0x010C, 0x0113}, {0x0116, 0x011B}, {0x011E, 0x011F},
                                  {0x0122, 0x0123}, {0x012A, 0x012B}, {0x012E, 0x0133}, {0x0136, 0x0137},
                                  {0x0139, 0x013E}, {0x0141, 0x0148}, {0x014C, 0x014D}, {0x0150, 0x015B},
                                  {0x015E, 0x0165}, {0x016A, 0x016B}, {0x016E, 0x0173}, {0x0178, 0x017E}};
    for (const auto& r : ranges)
        AddRange(set, r[0], r[1]);
    // Cyrillic letters outside the run AddCyrillic adds, such as 0x0401 and 0x0451, so Russian
    // needs both helpers.
    for (char16_t c : {0x0401, 0x0404, 0x0406, 0x0407, 0x0451, 0x0454, 0x0456, 0x0457, 0x0490, 0x0491})
        set.push_back(c);
}

// The kanji of the first school grades, topped up from the start of the unified block to 544.
std::vector<char16_t> Kanji()
{
    const char16_t* common =
        u"一右雨円王音下火花貝学気九休玉金空月犬見五口校左三山子四糸字耳七車手十出女小上森人水正生青夕石赤千川先早草足村大男"
        u"竹中虫町天田土二日入年白八百文木本名目立力林六引羽雲園遠何科夏家歌画回会海絵外角楽活間丸岩顔汽記帰弓牛魚京強教近兄"
        u"形計元言原戸古午後語工公広交光考行高黄合谷国黒今才細作算止市矢姉思紙寺自時室社弱首秋週春書少場色食心新親図数西声星"
        u"晴切雪船線前組走多太体台地池知茶昼長鳥朝直通弟店点電刀冬当東答頭同道読内南肉馬売買麦半番父風分聞米歩母方北毎妹万明"
        u"鳴毛門夜野友用曜来里理話農牧場畑鶏卵豚羊熊井戸粉乳肉屋工房倉庫販売収入支出金貨値段商品荷物車輪飛行機港店舗町村";
    std::vector<char16_t> kanji;
    for (const char16_t* p = common; *p && kanji.size() < 544; ++p)
        if (std::find(kanji.begin(), kanji.end(), *p) == kanji.end())
            kanji.push_back(*p);
    // Starts at 0x4E00, which the list above already holds, so the search skips it and goes on to
    // 0x4E01. The result has exactly 544 distinct characters.
    for (uint32_t c = 0x4E00; kanji.size() < 544; ++c)
        if (std::find(kanji.begin(), kanji.end(), static_cast<char16_t>(c)) == kanji.end())
            kanji.push_back(static_cast<char16_t>(c));
    return kanji;
}

void AddJapanese(std::vector<char16_t>& set)
{
    for (char16_t c : {0x3001, 0x3002, 0x3005, 0x300C, 0x300D})
        set.push_back(c);
    AddRange(set, 0x3041, 0x3096); // 86 hiragana
    AddRange(set, 0x3099, 0x309F); // and their 7 marks
    AddRange(set, 0x30A1, 0x30EE); // 78 katakana
    for (char16_t c : Kanji())
        set.push_back(c);
    for (char16_t c : {0xFF01, 0xFF1F, 0xFF02, 0xFF1A})
        set.push_back(c);
}

// Unicode orders syllables by initial (0 to 18), vowel (0 to 20) and final (0 to 27, 0 meaning
// none). Hangul(18, 20, 16) is 0xAC00 + 398 * 28 + 16 = 0xD798.
char16_t Hangul(int initial, int vowel, int final)
{
    return static_cast<char16_t>(0xAC00 + (initial * 21 + vowel) * 28 + final);
}

// Every open syllable; the six plain vowels closed by ㄴ and by ㄹ; ㅏ closed by ㅇ; a few closed by ㅁ.
void AddKorean(std::vector<char16_t>& set)
{
    // The symbols contain this code too; being added later, the second face's ellipsis is the one
    // looked up.
    set.push_back(0x2026);
    std::vector<char16_t> syllables;
    for (int i = 0; i < 19; ++i) {
        for (int v = 0; v < 21; ++v)
            syllables.push_back(Hangul(i, v, 0));
        for (int v : {0, 4, 8, 13, 18, 20}) {
            syllables.push_back(Hangul(i, v, 4));
            syllables.push_back(Hangul(i, v, 8));
        }
        syllables.push_back(Hangul(i, 0, 21));
    }
    for (int i : {0, 2, 3, 6, 9, 12, 18})
        syllables.push_back(Hangul(i, 20, 16));
    // Each initial gives 21 + 12 + 1 = 34 syllables, so 19 initials and the 7 extras make 653, all
    // distinct. Sorting puts them in code order after the ellipsis.
    std::sort(syllables.begin(), syllables.end());
    set.insert(set.end(), syllables.begin(), syllables.end());
}

} // namespace

// The name must match exactly, and any other name, even an empty one, gets the Cyrillic and
// extended Latin letters. A secondary set needs its face path set as well, because Glyphs checks
// only the path before using it.
CharacterSets CharacterSetsFor(const std::string& languageName)
{
    CharacterSets sets;
    AddLatin(sets.primary);
    AddSymbols(sets.primary);
    if (languageName == "japanese") {
        AddJapanese(sets.secondary);
        sets.secondaryFace = "store/fonts/ume.ttf";
    } else if (languageName == "korean") {
        AddKorean(sets.secondary);
        sets.secondaryFace = "store/fonts/nanum.ttf";
    } else {
        AddCyrillic(sets.primary);
        AddLatinExtended(sets.primary);
    }
    return sets;
}

} // namespace GUI
} // namespace kel
