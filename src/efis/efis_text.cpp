#include "efis/efis_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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
// fontconfig's best match for `pattern`, through fc-match: the file, and its family in `family`.
// Run as a separate process so that fontconfig's caches stay out of this one.
std::string match(const char* pattern, std::string& family)
{
    std::string cmd = "fc-match -f '%{file}\n%{family[0]}\n' '";
    cmd += pattern;
    cmd += "' 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    char file[1024] = "", fam[256] = "";
    if (std::fgets(file, sizeof file, p) && std::fgets(fam, sizeof fam, p)) {
        file[std::strcspn(file, "\n")] = 0;
        fam[std::strcspn(fam, "\n")] = 0;
    }
    pclose(p);
    family = fam;
    return file;
}
}  // namespace

std::string efis_find_font_file()
{
    std::string family;
    std::string file = match("Liberation Sans:style=Regular", family);
    if (!file.empty() && family == "Liberation Sans") return file;
    file = match("sans-serif:style=Regular", family);
    if (!file.empty()) {
        char line[1400];
        std::snprintf(line, sizeof line, "EFIS map font: Liberation Sans not found, using %s (%s)", family.c_str(),
                      file.c_str());
        add_dbgfile(line);
    }
    return file;
}
