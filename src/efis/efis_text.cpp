#include "efis/efis_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/session_log.h"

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
std::string fc_match(const char* pattern, std::string& family)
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

// Where distributions install Liberation Sans. Reading one of these first spares the start of an
// fc-match process (about 15 ms, more on a busy machine); fontconfig is asked when none is there.
const std::vector<std::string>& installed_liberation_sans()
{
    static const std::vector<std::string> files = {
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",  // Debian, Ubuntu
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",   // Debian, Ubuntu (older package)
        "/usr/share/fonts/liberation-sans/LiberationSans-Regular.ttf",       // Fedora
        "/usr/share/fonts/liberation/LiberationSans-Regular.ttf",            // Arch
        "/usr/share/fonts/TTF/LiberationSans-Regular.ttf",
    };
    return files;
}
}  // namespace

bool efis_is_font_file(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char head[4] = {};
    const bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    if (!read) return false;
    // TrueType (0x00010000 or "true"), OpenType with CFF outlines ("OTTO"), a collection ("ttcf").
    static const unsigned char tags[][4] = {{0, 1, 0, 0}, {'t', 'r', 'u', 'e'}, {'O', 'T', 'T', 'O'}, {'t', 't', 'c', 'f'}};
    for (const auto& tag : tags)
        if (std::memcmp(head, tag, sizeof head) == 0) return true;
    return false;
}

std::string efis_find_font_file(const std::vector<std::string>& liberation_files, const EfisFontMatcher& match,
                                std::string* note)
{
    for (const std::string& file : liberation_files)
        if (efis_is_font_file(file)) return file;
    std::string family;
    std::string file = match ? match("Liberation Sans:style=Regular", family) : std::string();
    if (!file.empty() && family == "Liberation Sans") return file;
    file = match ? match("sans-serif:style=Regular", family) : std::string();
    if (file.empty()) return {};
    char line[1400];
    std::snprintf(line, sizeof line, "EFIS map font: Liberation Sans not found, using %s (%s)", family.c_str(),
                  file.c_str());
    if (note)
        *note = line;
    else
        add_dbgfile(line);
    return file;
}

std::string efis_find_font_file(std::string* note)
{
    return efis_find_font_file(installed_liberation_sans(), fc_match, note);
}
