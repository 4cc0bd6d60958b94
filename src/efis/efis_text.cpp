#include "efis/efis_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <fontconfig/fontconfig.h>

#include "ui/session_log.h"

std::string efis_format(const char* fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return efis_cut_utf8(buf);
}

std::string efis_cut_utf8(const std::string& text, std::size_t max_bytes)
{
    if (text.size() <= max_bytes) return text;
    std::size_t end = max_bytes;
    // Step back over continuation bytes to the start of the sequence that would be split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::u32string efis_decode_text(const char* text)
{
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char c = *p;
        int extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
        if (c >= 0x80 && extra > 0) {
            char32_t cp = c & (0x3F >> extra);
            bool ok = true;
            for (int k = 1; k <= extra; ++k) {
                if ((p[k] & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (p[k] & 0x3F);
            }
            if (ok) {
                out.push_back(cp);
                p += extra + 1;
                continue;
            }
        }
        out.push_back(c);  // ASCII, or a stray byte read as Latin-1
        ++p;
    }
    return out;
}

namespace {
std::string match(FcConfig* config, const char* pattern_text, std::string& family)
{
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
    if (!pattern) return file;
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    if (found) {
        FcChar8* f = nullptr;
        FcChar8* fam = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &f) == FcResultMatch && f) file = reinterpret_cast<char*>(f);
        if (FcPatternGetString(found, FC_FAMILY, 0, &fam) == FcResultMatch && fam) family = reinterpret_cast<char*>(fam);
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    return file;
}
}  // namespace

std::string efis_find_font_file()
{
    if (!FcInit()) return {};
    FcConfig* config = FcConfigGetCurrent();
    std::string family;
    std::string file = match(config, "Liberation Sans:style=Regular", family);
    if (!file.empty() && family == "Liberation Sans") return file;
    file = match(config, "sans-serif:style=Regular", family);
    if (!file.empty()) {
        char line[768];
        std::snprintf(line, sizeof line, "EFIS map font: Liberation Sans not found, using %s (%s)", family.c_str(),
                      file.c_str());
        add_dbgfile(line);
    }
    return file;
}
