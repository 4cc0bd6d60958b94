// Text and map labels: glyph quads cut at the edges of the drawing area, and the labels of the
// map collected during the frame and placed at its end.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "efis/efis_map.h"
#include "efis/efis_render.h"
#include "efis/efis_render_internal.h"
#include "efis/efis_text.h"
#include "settings/settings_globals.h"

using namespace efis_internal;

efis_internal::AsciiGlyphs::AsciiGlyphs()
{
    for (auto& row : kern)
        for (float& k : row) k = std::numeric_limits<float>::quiet_NaN();
}

namespace {

unsigned char_size_of(float size)
{
    return static_cast<unsigned>(std::clamp(static_cast<int>(size), 1, 100));
}

AsciiGlyphs& ascii_glyphs(unsigned char_size)
{
    std::unique_ptr<AsciiGlyphs>& a = surface->ascii[std::min(char_size, 100u)];
    if (!a) a = std::make_unique<AsciiGlyphs>();
    return *a;
}

const sf::Glyph& glyph_of(AsciiGlyphs& a, char32_t cp, unsigned char_size)
{
    if (cp >= 128) return surface->font.getGlyph(cp, char_size, false);
    const sf::Glyph*& g = a.glyph[cp];
    if (!g) g = &surface->font.getGlyph(cp, char_size, false);
    return *g;
}

float kerning(AsciiGlyphs& a, std::uint32_t prev, std::uint32_t next, unsigned char_size)
{
    if (!prev) return 0;
    if (prev < 128 && next < 128) {
        float& k = a.kern[prev][next];
        if (std::isnan(k)) k = surface->font.getKerning(prev, next, char_size);
        return k;
    }
    const std::uint64_t key = (static_cast<std::uint64_t>(char_size) << 42) | (static_cast<std::uint64_t>(prev & 0x1FFFFF) << 21) |
                              (next & 0x1FFFFF);
    auto [it, fresh] = surface->kerning.try_emplace(key, 0.0f);
    if (fresh) it->second = surface->font.getKerning(prev, next, char_size);
    return it->second;
}

// Pen advance of a text at a character size (px), kerning included: its drawn width.
float text_advance(const std::u32string& text, unsigned char_size)
{
    AsciiGlyphs& a = ascii_glyphs(char_size);
    float w = 0;
    std::uint32_t prev = 0;
    for (char32_t cp : text) {
        w += kerning(a, prev, cp, char_size);
        prev = cp;
        w += glyph_of(a, cp, char_size).advance;
    }
    return w;
}

// The same for a text given as UTF-8: one wholly ASCII (nearly every label) measured from its
// bytes, without decoding it into a string of its own.
float utf8_advance(const char* text, unsigned char_size)
{
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return text_advance(efis_decode_text(text), char_size);
    AsciiGlyphs& a = ascii_glyphs(char_size);
    float w = 0;
    std::uint32_t prev = 0;
    for (const char* p = text; *p; ++p) {
        const std::uint32_t cp = static_cast<unsigned char>(*p);
        w += kerning(a, prev, cp, char_size);
        prev = cp;
        w += glyph_of(a, cp, char_size).advance;
    }
    return w;
}

// Cuts an axis-aligned textured quad (px, texture px) at the edges of the drawing area; one that
// ends up empty is left to add_quad's test to drop.
void clip_glyph(float& l, float& t, float& r, float& b, float& u0, float& v0, float& u1, float& v1)
{
    const float lo_x = EDGE_INSET_PX, lo_y = EDGE_INSET_PX;
    const float hi_x = static_cast<float>(renderpanelwidth) - EDGE_INSET_PX;
    const float hi_y = static_cast<float>(renderpanelheight) - EDGE_INSET_PX;
    if (r <= lo_x || l >= hi_x || b <= lo_y || t >= hi_y || r <= l || b <= t) return;
    const float du = (u1 - u0) / (r - l), dv = (v1 - v0) / (b - t);
    if (l < lo_x) u0 += (lo_x - l) * du, l = lo_x;
    if (r > hi_x) u1 -= (r - hi_x) * du, r = hi_x;
    if (t < lo_y) v0 += (lo_y - t) * dv, t = lo_y;
    if (b > hi_y) v1 -= (b - hi_y) * dv, b = hi_y;
}

// The glyph quads of a text with its top left at (x, y).
void emit_text(const std::u32string& text, float x, float y, unsigned char_size, sf::Color c)
{
    sf::VertexArray& va = batch.glyphs.try_emplace(char_size, sf::Quads).first->second;
    // Pen as sf::Text places it: the first baseline one character size below the top.
    float pen_x = px_clamp(x);
    const float base_y = px_clamp(y) + static_cast<float>(char_size);
    AsciiGlyphs& a = ascii_glyphs(char_size);
    std::uint32_t prev = 0;
    for (char32_t cp : text) {
        pen_x += kerning(a, prev, cp, char_size);
        prev = cp;
        const sf::Glyph& g = glyph_of(a, cp, char_size);
        if (g.bounds.width > 0 && g.bounds.height > 0) {
            float l = pen_x + g.bounds.left, t = base_y + g.bounds.top;
            float r = l + g.bounds.width, b = t + g.bounds.height;
            float u0 = static_cast<float>(g.textureRect.left), v0 = static_cast<float>(g.textureRect.top);
            float u1 = u0 + static_cast<float>(g.textureRect.width);
            float v1 = v0 + static_cast<float>(g.textureRect.height);
            clip_glyph(l, t, r, b, u0, v0, u1, v1);
            const sf::Vector2f p[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
            const sf::Vector2f tc[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            add_quad(va, p, c, tc);
        }
        pen_x += g.advance;
    }
}

// ---- map labels ---------------------------------------------------------------------------------
// The texts of the map are collected during the frame and placed at its end, in order of
// importance and, within one kind, nearest to the aircraft first. A label that would overlap one
// already placed stands mirrored about its point (left, above, or both) or, with all four places
// taken, is left out; the symbol stays, and stays clickable. With hundreds of entries in view
// overlapping labels are unreadable, and each glyph is a quad the software rasteriser pays for.
// The fixed texts (overlay, scale, route line, own aircraft) are always drawn where they are; the
// selected and queued targets' labels always too, in the first free of their four places. The
// own aircraft's symbol and the scale bar are kept free of the other labels (reserve_for_labels).

std::string number_text(NumberText kind, const double v[3])
{
    switch (kind) {
    case TEXT_FREQ: return efis_format("%3.1f", v[0]);
    case TEXT_TRAFFIC: return efis_format("%3.0f %3.0f %3.0f", v[0], v[1], v[2]);
    case TEXT_AS_GIVEN: break;
    }
    return {};
}

struct LabelText {
    std::string text;
    float x, y, size;
    std::int32_t color;
    NumberText kind = TEXT_AS_GIVEN;  // otherwise `text` is made from `values` when needed
    double values[3] = {0, 0, 0};
};
struct Label {
    LabelRank rank;
    float dist2;       // px^2 from the aircraft's pixel
    float ax, ay;      // px, the point it names
    int first, count;  // its texts in label_texts
};
std::vector<Label> labels;
std::vector<LabelText> label_texts;
std::vector<EfisRect> reserved;  // kept free of labels in the frame being composed
bool collecting = false;  // plot_txt calls join the open label

}  // namespace

namespace efis_internal {

std::vector<EfisLabelBox> placed_boxes;

void begin_label(LabelRank rank, double x, double y)
{
    collecting = true;
    const double dx = x - shipx, dy = y - shipy;
    const float dist2 = std::isfinite(dx * dx + dy * dy) ? static_cast<float>(dx * dx + dy * dy) : 1e30f;
    labels.push_back({rank, dist2, px_clamp(x), px_clamp(y), static_cast<int>(label_texts.size()), 0});
}

void reserve_for_labels(const EfisRect& r)
{
    if (!r.empty()) reserved.push_back(r);
}

void end_label()
{
    collecting = false;
    if (!labels.empty() && labels.back().count == 0) labels.pop_back();
}

}  // namespace efis_internal

namespace {

// Occupied cells of the drawing area, 4 px square.
constexpr int CELL_PX = 4;
struct Occupancy {
    int cols = 0, rows = 0;
    std::vector<std::uint8_t> cells;
    void reset(double w, double h)
    {
        cols = std::max(1, static_cast<int>(std::ceil(w / CELL_PX)));
        rows = std::max(1, static_cast<int>(std::ceil(h / CELL_PX)));
        cells.assign(static_cast<std::size_t>(cols) * rows, 0);
    }
    // Cells under the box, a pixel inside its edges so that labels that only touch do not clash;
    // false when none of it lies in the area.
    bool span(const EfisLabelBox& b, int& c0, int& r0, int& c1, int& r1) const
    {
        c0 = std::max(0, static_cast<int>(std::floor((b.left + 1) / CELL_PX)));
        r0 = std::max(0, static_cast<int>(std::floor((b.top + 1) / CELL_PX)));
        c1 = std::min(cols - 1, static_cast<int>(std::floor((b.right - 1) / CELL_PX)));
        r1 = std::min(rows - 1, static_cast<int>(std::floor((b.bottom - 1) / CELL_PX)));
        return c0 <= c1 && r0 <= r1;
    }
    bool free(const EfisLabelBox& b) const
    {
        int c0, r0, c1, r1;
        if (!span(b, c0, r0, c1, r1)) return true;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                if (cells[static_cast<std::size_t>(r) * cols + c]) return false;
        return true;
    }
    // True unless the pixel lies in a taken cell (outside the area: free).
    bool free_px(float x, float y) const
    {
        const int c = static_cast<int>(std::floor(x / CELL_PX)), r = static_cast<int>(std::floor(y / CELL_PX));
        return c < 0 || r < 0 || c >= cols || r >= rows || !cells[static_cast<std::size_t>(r) * cols + c];
    }
    void take(const EfisLabelBox& b)
    {
        int c0, r0, c1, r1;
        if (!span(b, c0, r0, c1, r1)) return;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) cells[static_cast<std::size_t>(r) * cols + c] = 1;
    }
};
Occupancy occupancy;

// Text extends about this many character sizes below its top (descenders included).
constexpr float TEXT_HEIGHT_EM = 1.2f;

}  // namespace

void efis_internal::place_labels()
{
    occupancy.reset(renderpanelwidth, renderpanelheight);
    for (const EfisRect& r : reserved) occupancy.take({r.left, r.top, r.right, r.bottom});
    reserved.clear();
    std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.dist2 < b.dist2;
    });
    // The texts of the label being placed: as given, or the numbers formatted into `numbers`
    // (kept from label to label so that their buffers are reused).
    std::vector<const char*> texts;
    std::vector<std::string> numbers;
    for (const Label& l : labels) {
        const bool always = l.rank <= LABEL_SELECTED || !efis_declutter;
        if (!always) {
            // Each of the four places has its corner nearest the point at a known pixel (the
            // top left of the text, and its mirrors); where all four are taken, no need to measure.
            float left = 1e30f, top = 1e30f;
            for (int k = 0; k < l.count; ++k) {
                left = std::min(left, label_texts[l.first + k].x);
                top = std::min(top, label_texts[l.first + k].y);
            }
            const float mx = 2 * l.ax - left, my = 2 * l.ay - top;
            if (!occupancy.free_px(left + 1, top + 1) && !occupancy.free_px(mx - 1, top + 1) &&
                !occupancy.free_px(left + 1, my - 1) && !occupancy.free_px(mx - 1, my - 1))
                continue;
        }
        texts.resize(static_cast<std::size_t>(l.count));
        if (numbers.size() < texts.size()) numbers.resize(texts.size());
        EfisLabelBox box{1e30f, 1e30f, -1e30f, -1e30f, always};
        for (int k = 0; k < l.count; ++k) {
            const LabelText& t = label_texts[l.first + k];
            if (t.kind == TEXT_AS_GIVEN) {
                texts[k] = t.text.c_str();
            } else {
                numbers[k] = number_text(t.kind, t.values);
                texts[k] = numbers[k].c_str();
            }
            const unsigned cs = char_size_of(t.size);
            const float width = utf8_advance(texts[k], cs);
            box.left = std::min(box.left, t.x);
            box.top = std::min(box.top, t.y);
            box.right = std::max(box.right, t.x + width);
            box.bottom = std::max(box.bottom, t.y + TEXT_HEIGHT_EM * static_cast<float>(cs));
        }
        // Where its own place (right of and below the point) is taken, the label may stand
        // mirrored about the point: left, above, or both. Otherwise it is left out; the selected
        // and queued targets' labels then stay in their own place, over what is there.
        //
        // A place label is never cut by an edge: a cut name reads as another name ("MOON BAY").
        // A place wholly inside the area comes first; then one of the same places moved back
        // inside, as far as it would be cut, but only for a point the area shows: the label of a
        // point beyond the edge would stand away from its symbol, and is left out.
        float dx = 0, dy = 0;
        if (l.rank != LABEL_FIXED) {
            const bool point_shown = l.ax >= 0 && l.ax <= renderpanelwidth && l.ay >= 0 && l.ay <= renderpanelheight;
            const float mirror_x = 2 * l.ax - box.left - box.right, mirror_y = 2 * l.ay - box.top - box.bottom;
            const float mirrors[4][2] = {{0, 0}, {mirror_x, 0}, {0, mirror_y}, {mirror_x, mirror_y}};
            // Without decluttering only the label's own place counts, free or not.
            const int places = efis_declutter ? 4 : 1;
            bool found = false;
            for (int pass = 0; pass < 2 && !found; ++pass) {
                if (pass == 1 && !point_shown) break;
                for (int k = 0; k < places && !found; ++k) {
                    EfisLabelBox b{box.left + mirrors[k][0], box.top + mirrors[k][1], box.right + mirrors[k][0],
                                   box.bottom + mirrors[k][1]};
                    if (off_area(b.left, b.top, b.right, b.bottom)) continue;
                    if (pass == 1) b = efis_label_moved_inside(b, renderpanelwidth, renderpanelheight);
                    if (!efis_label_inside(b, renderpanelwidth, renderpanelheight)) continue;
                    if (efis_declutter && !occupancy.free(b)) continue;
                    dx = b.left - box.left;
                    dy = b.top - box.top;
                    found = true;
                }
            }
            if (!found) {
                if (!always || !point_shown) continue;
                // Selected or queued, and every place taken: its own place, over what is there.
                const EfisLabelBox b = efis_label_moved_inside(box, renderpanelwidth, renderpanelheight);
                dx = b.left - box.left;
                dy = b.top - box.top;
            }
            box = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy, always};
        }
        if (off_area(box.left, box.top, box.right, box.bottom)) continue;  // nothing of it shows
        occupancy.take(box);
        placed_boxes.push_back(box);
        for (int k = 0; k < l.count; ++k) {
            const LabelText& t = label_texts[l.first + k];
            emit_text(efis_decode_text(texts[k]), t.x + dx, t.y + dy, char_size_of(t.size), to_sf(t.color));
        }
    }
    labels.clear();
    label_texts.clear();
}

bool efis_declutter = true;

bool efis_label_inside(const EfisLabelBox& b, double width, double height)
{
    return b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height;
}

EfisLabelBox efis_label_moved_inside(const EfisLabelBox& b, double width, double height)
{
    const EfisRect r = efis_rect_moved_inside({b.left, b.top, b.right, b.bottom}, width, height);
    return {r.left, r.top, r.right, r.bottom, b.always};
}

const std::vector<EfisLabelBox>& efis_label_boxes()
{
    return placed_boxes;
}

float efis_internal::text_width(const char* text, float size)
{
    if (!surface || !surface->font_ok || !text || !std::isfinite(size)) return 0;
    return utf8_advance(text, char_size_of(size));
}

float efis_internal::text_height(float size)
{
    if (!std::isfinite(size)) return 0;
    return TEXT_HEIGHT_EM * static_cast<float>(char_size_of(size));
}

bool plot_txt(const char* buf, float x, float y, float size, std::int32_t color)
{
    if (!surface || !surface->font_ok || !buf || !std::isfinite(size)) return true;
    const unsigned char_size = char_size_of(size);
    if (!finite2(x, y)) return true;
    if (collecting) {  // placed at the end of the map, where a mirrored place may show it
        label_texts.push_back({buf, px_clamp(x), px_clamp(y), static_cast<float>(char_size), color});
        ++labels.back().count;
        return true;
    }
    // Text runs right and down from (x, y): one starting past the area, or ending above it,
    // cannot show.
    if (off_area(x, y, renderpanelwidth, y + 2.0 * char_size)) return true;
    emit_text(efis_decode_text(buf), x, y, char_size, to_sf(color));
    return true;
}

void efis_internal::plot_numbers(NumberText kind, double v0, double v1, double v2, float x, float y, float size, std::int32_t color)
{
    if (!surface || !surface->font_ok || !std::isfinite(size) || !finite2(x, y)) return;
    const double v[3] = {v0, v1, v2};
    if (!collecting) {
        plot_txt(number_text(kind, v).c_str(), x, y, size, color);
        return;
    }
    LabelText t{{}, px_clamp(x), px_clamp(y), static_cast<float>(char_size_of(size)), color, kind, {v0, v1, v2}};
    label_texts.push_back(std::move(t));
    ++labels.back().count;
}
