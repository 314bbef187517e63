#include "code_page_detection.h"

#include <unicode/ucsdet.h>

#include <cstring>
#include <memory>
#include <optional>

namespace gildrake
{

namespace
{

// The game's editions write Windows pages; ICU names the ISO page when no byte of
// 0x80..0x9F occurs, and KOI8-R for some Cyrillic that is written in Windows-1251.
std::optional<CodePage> windowsPageOf(const char* name)
{
    struct Name {
        const char* icu;
        CodePage page;
    };
    static constexpr Name Names[] = {
        {"ISO-8859-1", CodePage::Windows1252},   {"windows-1252", CodePage::Windows1252},
        {"ISO-8859-2", CodePage::Windows1250},   {"windows-1250", CodePage::Windows1250},
        {"ISO-8859-5", CodePage::Windows1251},   {"KOI8-R", CodePage::Windows1251},
        {"windows-1251", CodePage::Windows1251}, {"ISO-8859-7", CodePage::Windows1253},
        {"windows-1253", CodePage::Windows1253}, {"ISO-8859-9", CodePage::Windows1254},
        {"windows-1254", CodePage::Windows1254},
    };
    for (const Name& n : Names) {
        if (std::strcmp(n.icu, name) == 0)
            return n.page;
    }
    return std::nullopt;
}

struct DetectorClose {
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

bool isSeparator(char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

} // namespace

QByteArray nonAsciiFields(QByteArrayView text, qsizetype limit)
{
    QByteArray sample;
    const char* d = text.data();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && sample.size() < limit) {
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
        while (begin > 0 && !isSeparator(d[begin - 1]))
            --begin;
        qsizetype end = i;
        while (end < n && !isSeparator(d[end]))
            ++end;
        if (sample.isEmpty())
            sample.reserve(limit);
        sample.append(d + begin, std::min(end - begin, limit - sample.size()));
        if (sample.size() < limit)
            sample.append('\n');
        i = end;
    }
    return sample;
}

CodePage detectSingleBytePage(QByteArrayView sample)
{
    if (sample.isEmpty())
        return CodePage::Windows1252;
    UErrorCode status = U_ZERO_ERROR;
    // Opened once: each opening builds all of ICU's recognizers anew.
    thread_local const std::unique_ptr<UCharsetDetector, DetectorClose> detector = [] {
        UErrorCode openStatus = U_ZERO_ERROR;
        UCharsetDetector* d = ucsdet_open(&openStatus);
        return std::unique_ptr<UCharsetDetector, DetectorClose>(U_SUCCESS(openStatus) ? d
                                                                                      : nullptr);
    }();
    if (!detector)
        return CodePage::Windows1252;
    ucsdet_setText(detector.get(), sample.data(), int(sample.size()), &status);
    int count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status))
        return CodePage::Windows1252;
    // Best first; multi-byte answers (Big5 for short Polish text, say) are passed over.
    for (int i = 0; i < count; ++i) {
        UErrorCode nameStatus = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &nameStatus);
        if (U_SUCCESS(nameStatus) && name) {
            if (const auto page = windowsPageOf(name))
                return *page;
        }
    }
    return CodePage::Windows1252;
}

} // namespace gildrake
