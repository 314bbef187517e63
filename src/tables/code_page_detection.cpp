#include "code_page_detection.h"

#include <uchardet/uchardet.h>

#include "text_codec.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

namespace gildrake
{

namespace
{

struct DetectorDelete {
    void operator()(uchardet_t d) const { uchardet_delete(d); }
};

// Up to this many fields, a sample is too short for the detector's statistics alone.
constexpr qsizetype FewFields = 3;

// Words holding non-ASCII bytes are read, repeats included, up to this many times the bound
// of the sample: a table whose words repeat has shown them by then.
constexpr qsizetype ReadPerSampled = 3;

bool isNonAsciiLetterIn(CodePage page, unsigned char b)
{
    const char byte = char(b);
    const QString s = codec::decode(page, &byte, 1);
    return s.size() == 1 && s[0].isLetter();
}

// What the detector answers for a few fields, checked against what the program knows:
// - One Western name alone often reads as central European to uchardet (IBM852 for a
//   Spanish "Á", say). When every non-ASCII byte is a letter that Windows-1250 and -1252
//   read alike, the western page shows it just as well and is the likelier edition.
// - Names are letters: a page that reads a few fields as symbols (stray bytes of broken
//   UTF-8, say) was a guess, and the western page is the program's answer to a guess.
CodePage checkedShortAnswer(QByteArrayView sample, CodePage answer)
{
    struct Letters {
        std::array<bool, 256> common{};
        std::array<std::array<bool, 256>, ChoosableCodePages.size()> in{};
    };
    static const Letters letters = [] {
        Letters l;
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = char(b);
            l.common[size_t(b)] = isNonAsciiLetterIn(CodePage::Windows1252, uchar(b)) &&
                                  codec::decode(CodePage::Windows1250, &byte, 1) ==
                                      codec::decode(CodePage::Windows1252, &byte, 1);
            for (size_t p = 0; p < ChoosableCodePages.size(); ++p) {
                if (ChoosableCodePages[p] != CodePage::Utf8)
                    l.in[p][size_t(b)] = isNonAsciiLetterIn(ChoosableCodePages[p], uchar(b));
            }
        }
        return l;
    }();
    const size_t p =
        size_t(std::find(ChoosableCodePages.begin(), ChoosableCodePages.end(), answer) -
               ChoosableCodePages.begin());
    bool allCommon = true;
    for (char ch : sample) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            continue;
        if (!letters.in[p][b])
            return CodePage::Windows1252;
        allCommon = allCommon && letters.common[b];
    }
    return answer == CodePage::Windows1250 && allCommon ? CodePage::Windows1252 : answer;
}

bool isSeparator(char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

// Letters and digits of ASCII and every byte above: what the detector reads as a word. It
// passes over the words of ASCII alone and treats the rest as spaces.
constexpr std::array<bool, 256> WordBytes = [] {
    std::array<bool, 256> w{};
    for (int b = 0; b < 256; ++b)
        w[size_t(b)] =
            b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    return w;
}();

bool isWordByte(char c)
{
    return WordBytes[static_cast<unsigned char>(c)];
}

// The words already taken, by their hashes: a table repeats its names and its descriptions'
// words, and a repeat tells the detector nothing new for the time it costs. A word mistaken
// for another by its hash is left out, which costs the sample one word.
class WordSet
{
public:
    // False when the word was in already.
    bool insert(QByteArrayView word)
    {
        quint64 hash = 0xcbf29ce484222325ull; // FNV-1a: words are short
        for (char c : word)
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        hash |= 1; // 0 marks an empty slot
        for (size_t k = hash % m_slots.size();; k = (k + 1) % m_slots.size()) {
            if (m_slots[k] == hash)
                return false;
            if (m_slots[k] == 0) {
                if (m_count < m_slots.size() / 2) {
                    m_slots[k] = hash;
                    ++m_count;
                }
                return true;
            }
        }
    }

private:
    std::array<quint64, 512> m_slots{}; // a sample holds at most half as many words
    size_t m_count = 0;
};

} // namespace

QByteArray nonAsciiFields(QByteArrayView text, qsizetype limit)
{
    QByteArray sample;
    const char* d = text.data();
    const qsizetype n = text.size();
    WordSet seen;
    qsizetype readLeft = ReadPerSampled * limit;
    qsizetype fieldEnd = -1; // of the field the last word came from
    bool fieldTaken = false; // whether that field gave the sample a word
    qsizetype lines = 0;
    // Each field taken ends its line, and so does each other one while they are few: how sure
    // the detector can be depends on how many fields it reads.
    const auto endField = [&] {
        if ((fieldTaken || lines <= FewFields) && sample.size() < limit) {
            sample.append('\n');
            ++lines;
        }
    };
    qsizetype i = 0;
    while (i < n && sample.size() < limit && readLeft > 0) {
        // Whole words of ASCII are passed over eight bytes at a time.
        quint64 word;
        if (i + 8 <= n && (std::memcpy(&word, d + i, 8), !(word & 0x8080808080808080ull))) {
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(d[i]) < 0x80) {
            ++i;
            continue;
        }
        qsizetype begin = i;
        while (begin > 0 && isWordByte(d[begin - 1]))
            --begin;
        qsizetype end = i;
        while (end < n && isWordByte(d[end]))
            ++end;
        readLeft -= end - begin;
        if (begin >= fieldEnd) {
            if (fieldEnd >= 0)
                endField();
            fieldEnd = end;
            while (fieldEnd < n && !isSeparator(d[fieldEnd]))
                ++fieldEnd;
            fieldTaken = false;
        }
        const QByteArrayView taken(d + begin, end - begin);
        if (seen.insert(taken)) {
            if (sample.isEmpty())
                sample.reserve(limit);
            if (fieldTaken)
                sample.append(' ');
            sample.append(taken.first(std::min(taken.size(), limit - sample.size())));
            fieldTaken = true;
        }
        i = end;
    }
    if (fieldEnd >= 0)
        endField();
    return sample;
}

CodePage pageOfDetectorName(const char* name)
{
    // The game's editions are written in Windows pages; uchardet also answers the ISO, DOS
    // and Mac pages of the same alphabets, which short texts cannot tell apart from them.
    struct Name {
        const char* detector;
        CodePage page;
    };
    static constexpr Name Names[] = {
        {"WINDOWS-1250", CodePage::Windows1250}, {"ISO-8859-2", CodePage::Windows1250},
        {"IBM852", CodePage::Windows1250},       {"MAC-CENTRALEUROPE", CodePage::Windows1250},
        {"ISO-8859-16", CodePage::Windows1250},  {"WINDOWS-1251", CodePage::Windows1251},
        {"ISO-8859-5", CodePage::Windows1251},   {"KOI8-R", CodePage::Windows1251},
        {"IBM866", CodePage::Windows1251},       {"IBM855", CodePage::Windows1251},
        {"MAC-CYRILLIC", CodePage::Windows1251}, {"WINDOWS-1252", CodePage::Windows1252},
        {"ISO-8859-1", CodePage::Windows1252},   {"ISO-8859-15", CodePage::Windows1252},
        {"WINDOWS-1253", CodePage::Windows1253}, {"ISO-8859-7", CodePage::Windows1253},
        {"WINDOWS-1254", CodePage::Windows1254}, {"ISO-8859-9", CodePage::Windows1254},
        {"WINDOWS-1257", CodePage::Windows1257}, {"ISO-8859-13", CodePage::Windows1257},
        {"ISO-8859-4", CodePage::Windows1257},
    };
    if (name) {
        const QByteArrayView given(name, qsizetype(std::strlen(name)));
        for (const Name& n : Names) {
            if (given.compare(QByteArrayView(n.detector), Qt::CaseInsensitive) == 0)
                return n.page;
        }
    }
    return CodePage::Windows1252;
}

CodePage detectSingleBytePage(QByteArrayView sample)
{
    if (sample.isEmpty())
        return CodePage::Windows1252;
    // Made once and reset for each table: making one builds every language model anew. One
    // for the process, not one per thread: MinGW's runtime can hang at exit over the
    // destructors of thread-local objects.
    static const std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDelete> detector(
        uchardet_new());
    static std::mutex detectorInUse;
    const std::lock_guard lock(detectorInUse);
    if (!detector)
        return CodePage::Windows1252;
    uchardet_reset(detector.get());
    if (uchardet_handle_data(detector.get(), sample.data(), size_t(sample.size())) != 0)
        return CodePage::Windows1252;
    uchardet_data_end(detector.get());
    const CodePage answer = pageOfDetectorName(uchardet_get_charset(detector.get()));
    // A sample the bound cut is no short one, however few fields it took: long descriptions
    // fill it, and their quotes and dashes are no letters.
    const bool few = sample.count('\n') <= FewFields && sample.size() < MaxDetectionSample;
    return few ? checkedShortAnswer(sample, answer) : answer;
}

} // namespace gildrake
